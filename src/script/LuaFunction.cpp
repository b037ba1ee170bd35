/*
 * Calls Lua functions held as registry references and converts their results to LuaValue. Each
 * call first asks the reference for its state and gives nil or an empty list when there is none.
 * StackRestore then puts the stack back on return and on a throw alike, so results are converted
 * before it goes out of scope. Call and the raw variants place the traceback handler below the
 * function themselves, while CallAll leaves error handling to ProtectedCall.
 */
#include "src/script/LuaFunction.hpp"

#include "src/script/bind/Kit.hpp"
#include "src/script/bind/State.hpp"

namespace script {

LuaFunction::LuaFunction(LuaRef ref) {
    // Any other type leaves the reference empty, so the object tests false.
    if (ref.Type() == LUA_TFUNCTION) ref_ = std::move(ref);
}

LuaFunction LuaFunction::FromStack(lua_State* L, int idx) {
    if (!lua_isfunction(L, idx)) return {};
    LuaFunction f;
    f.ref_ = LuaRef::FromStack(L, idx);
    return f;
}

LuaValue LuaFunction::Call(std::span<const LuaValue> args) const {
    lua_State* L = ref_.State();
    if (!L) return {};
    bind::StackRestore restore(L);
    bind::PushTraceback(L);
    ref_.Push(L);
    // LUA_MINSTACK slots are always there; only long argument lists need more.
    if (args.size() > 16 && !lua_checkstack(L, static_cast<int>(args.size()) + 4))
        throw ScriptError("too many arguments for a Lua call", "too many arguments for a Lua call");
    for (const LuaValue& a : args) bind::PushArgument(L, a);
    // The handler is the first value pushed: with 3 values on entry it sits at 4, the function at
    // 5 and the arguments from 6.
    bind::CallWithHandler(L, static_cast<int>(args.size()), 1, restore.Top() + 1);
    return bind::ResultAt(L, -1);
}

void LuaFunction::CallRaw(int nargs, ArgumentPusher push, const void* context) const {
    CallPushed(nargs, push, context, 0);
}

LuaValue LuaFunction::CallRawFirst(int nargs, ArgumentPusher push, const void* context) const {
    return CallPushed(nargs, push, context, 1);
}

LuaValue LuaFunction::CallPushed(int nargs, ArgumentPusher push, const void* context, int nresults) const {
    lua_State* L = ref_.State();
    if (!L) return {};
    bind::StackRestore restore(L);
    bind::PushTraceback(L);
    ref_.Push(L);
    // `push` must leave exactly `nargs` values, since the call finds the function by counting down
    // from the top.
    push(L, context);
    bind::CallWithHandler(L, nargs, nresults, restore.Top() + 1);
    return nresults > 0 ? bind::ResultAt(L, -1) : LuaValue();
}

std::vector<LuaValue> LuaFunction::CallAll(std::span<const LuaValue> args) const {
    std::vector<LuaValue> out;
    lua_State* L = ref_.State();
    if (!L) return out;
    bind::StackRestore restore(L);
    ref_.Push(L);
    // LUA_MINSTACK slots are always there; only long argument lists need more.
    if (args.size() > 16 && !lua_checkstack(L, static_cast<int>(args.size()) + 4))
        throw ScriptError("too many arguments for a Lua call", "too many arguments for a Lua call");
    for (const LuaValue& a : args) a.Push(L);
    bind::ProtectedCall(L, static_cast<int>(args.size()), LUA_MULTRET);
    const int top = lua_gettop(L);
    // Everything above the old top is a result: an old top of 3 and a new one of 5 give slots 4
    // and 5.
    for (int i = restore.Top() + 1; i <= top; ++i) out.push_back(LuaValue::FromStack(L, i));
    return out;
}

}  // namespace script
