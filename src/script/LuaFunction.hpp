#pragma once
// A script function held by C++: a registry reference, callable with any arguments, alive until
// the state closes. Lua errors inside the call come back as ScriptError.
#include <initializer_list>
#include <span>
#include <vector>

#include "src/script/LuaValue.hpp"
#include "src/script/ScriptError.hpp"

namespace script {

class LuaFunction {
  public:
    LuaFunction() = default;
    /// Keeps the reference only if it holds a function.
    explicit LuaFunction(LuaRef ref);
    static LuaFunction FromStack(lua_State* L, int idx);

    bool IsValid() const { return ref_.IsValid(); }
    explicit operator bool() const { return IsValid(); }
    const LuaRef& Ref() const { return ref_; }
    bool operator==(const LuaFunction& other) const { return ref_ == other.ref_; }

    /// The first result, nil when it returned nothing. Calling a dead function returns nil.
    LuaValue Call(std::span<const LuaValue> args) const;
    LuaValue Call(std::initializer_list<LuaValue> args = {}) const {
        return Call(std::span<const LuaValue>(args.begin(), args.size()));
    }
    std::vector<LuaValue> CallAll(std::span<const LuaValue> args) const;
    /// The fast path for hot callers: `push` pushes the `nargs` arguments itself; results are
    /// dropped. Errors come back as ScriptError, as with Call.
    using ArgumentPusher = void (*)(lua_State* L, const void* context);
    void CallRaw(int nargs, ArgumentPusher push, const void* context) const;
    /// CallRaw keeping the first result (nil when there is none).
    LuaValue CallRawFirst(int nargs, ArgumentPusher push, const void* context) const;
    template <class... A>
    LuaValue operator()(A&&... args) const {
        return Call({LuaValue(std::forward<A>(args))...});
    }

  private:
    LuaValue CallPushed(int nargs, ArgumentPusher push, const void* context, int nresults) const;

    LuaRef ref_;
};

inline LuaValue::LuaValue(const LuaFunction& f) : v_(f.Ref()) {}

}  // namespace script
