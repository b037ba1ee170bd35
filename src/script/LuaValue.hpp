#pragma once
// Values that cross between C++ and Lua without the Lua headers: registry references that die with
// their state, and LuaValue, the argument and result type of script calls made by name.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "engine/core/Object.hpp"
#include "engine/math/Math.hpp"

struct lua_State;

namespace script {

/// Identifies a C++ type to the binding kit without RTTI.
using TypeKey = const void*;
template <class T>
TypeKey KeyOf() noexcept {
    static const char key = 0;
    return &key;
}

namespace bind {
/// Marks a bound class that is no scene object as a service, made before the script state and
/// ended after it, so the kit may carry plain pointers to it. Say it with VOR_SCRIPT_SERVICE(T).
template <class T>
inline constexpr bool kLivesWithState = false;
}  // namespace bind
#define VOR_SCRIPT_SERVICE(T) \
    template <>               \
    inline constexpr bool script::bind::kLivesWithState<T> = true

/// A Lua value held in the registry. Copies share the one reference. When the state closes the
/// reference dies: it pushes nil and reports itself invalid.
class LuaRef {
  public:
    LuaRef() = default;
    /// References the value at idx; nil (or none) gives an empty reference.
    static LuaRef FromStack(lua_State* L, int idx);

    bool IsValid() const;
    explicit operator bool() const { return IsValid(); }
    /// Pushes the value, or nil when empty or dead.
    void Push(lua_State* L) const;
    /// The state's main thread while the reference lives, else null.
    lua_State* State() const;
    /// The Lua type (LUA_TNIL.. ) of the value, or -1 when empty or dead.
    int Type() const;
    /// Same referenced value (raw equality).
    bool operator==(const LuaRef& other) const;

  private:
    struct Holder;
    std::shared_ptr<Holder> holder_;
};

class LuaFunction;

/// A scene object passed to a script (crosses as a weak handle).
struct ObjectArg {
    eng::Object* object = nullptr;
    eng::ObjectHandle handle;
};
/// A C++ object of a bound class that is not a scene object, with what keeps it alive.
struct BoxedArg {
    void* pointer = nullptr;
    TypeKey type = nullptr;
    std::shared_ptr<void> keep;  // shares ownership of the object (or what holds it)
    eng::ObjectHandle owner;     // the scene object it is part of, when it is one
};

class LuaValue {
  public:
    using Storage = std::variant<std::monostate, bool, double, std::string, eng::Vector2, eng::Vector3,
                                 eng::Quaternion, eng::Color, ObjectArg, BoxedArg, LuaRef>;

    LuaValue() = default;
    LuaValue(std::nullptr_t) {}
    LuaValue(bool b) : v_(b) {}
    template <class N>
    requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>) || std::is_enum_v<N> LuaValue(N n)
        : v_(static_cast<double>(n)) {}
    LuaValue(const char* s) : v_(std::string(s ? s : "")) {}
    LuaValue(std::string s) : v_(std::move(s)) {}
    LuaValue(std::string_view s) : v_(std::string(s)) {}
    LuaValue(eng::Vector2 v) : v_(v) {}
    LuaValue(eng::Vector3 v) : v_(v) {}
    LuaValue(eng::Quaternion q) : v_(q) {}
    LuaValue(eng::Color c) : v_(c) {}
    LuaValue(eng::Object* o) : v_(o ? ObjectArg{o, o->GetHandle()} : ObjectArg{}) {}
    LuaValue(LuaRef r) : v_(std::move(r)) {}
    LuaValue(const LuaFunction& f);
    /// A byte array: crosses as a Lua string (the script byte buffer).
    static LuaValue Bytes(std::span<const std::uint8_t> bytes) {
        return LuaValue(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    /// A service object of a bound class (one that outlives the script state).
    template <class T>
    static LuaValue Boxed(T* object) {
        using U = std::remove_cv_t<T>;
        static_assert(bind::kLivesWithState<U>,
                      "pass a plain object with its owner: Boxed(std::shared_ptr<T>)");
        LuaValue v;
        if (object) v.v_ = BoxedArg{const_cast<U*>(object), KeyOf<U>(), nullptr, {}};
        return v;
    }
    /// An object of a bound class, kept alive while Lua holds it.
    template <class T>
    static LuaValue Boxed(std::shared_ptr<T> object) {
        using U = std::remove_cv_t<T>;
        LuaValue v;
        U* p = const_cast<U*>(object.get());
        if (p) v.v_ = BoxedArg{p, KeyOf<U>(), std::const_pointer_cast<U>(std::move(object)), {}};
        return v;
    }

    static LuaValue FromStack(lua_State* L, int idx);
    void Push(lua_State* L) const;

    bool IsNil() const;
    bool IsNumber() const { return std::holds_alternative<double>(v_); }
    bool IsString() const { return std::holds_alternative<std::string>(v_); }
    bool IsBool() const { return std::holds_alternative<bool>(v_); }
    /// Lua truth: everything but nil and false.
    bool ToBool() const;
    double ToNumber(double fallback = 0) const {
        // Numbers, the common result, without a call.
        if (const double* d = std::get_if<double>(&v_)) return *d;
        return TextToNumber(fallback);
    }
    /// Truncated toward zero as Lua does; 0 for non-numbers.
    std::int32_t ToInt() const;
    /// Strings as they are, numbers as Lua writes them, empty for the rest.
    std::string ToString() const;
    const eng::Vector3* AsVector3() const { return std::get_if<eng::Vector3>(&v_); }
    const LuaRef* AsRef() const { return std::get_if<LuaRef>(&v_); }
    /// A function value as a callable (invalid if this is no function).
    LuaFunction ToFunction() const;
    /// The scene object this value refers to; null for destroyed objects and other values.
    eng::Object* ToEngineObject() const;
    template <class T>
    T* ToObject() const {
        if constexpr (std::is_base_of_v<eng::Object, T>)
            return dynamic_cast<T*>(ToEngineObject());
        else
            return static_cast<T*>(ToBoxed(KeyOf<std::remove_cv_t<T>>()));
    }
    void* ToBoxed(TypeKey type) const;

    const Storage& Get() const { return v_; }

  private:
    double TextToNumber(double fallback) const;

    Storage v_;
};

}  // namespace script
