/*
 * Sends script log calls to the engine's log, turning the first argument into text on the way.
 */
#include "engine/core/Log.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineWraps.hpp"

namespace script::engine_wraps {
namespace {

// Scripts log any value, as tostring shows it.
std::string Text(lua_State* L, int idx) {
    // A string is copied by its length, so zero bytes inside it survive.
    if (lua_type(L, idx) == LUA_TSTRING) {
        size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        return std::string(s, n);
    }
    lua_getglobal(L, "tostring");
    // idx must be absolute, as the 1 passed below is: with tostring already pushed, a negative
    // index would point elsewhere.
    lua_pushvalue(L, idx);
    lua_call(L, 1, 1);
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    std::string out = s ? std::string(s, n) : std::string();
    // The pop comes after the copy, since Lua may collect the string once it leaves the stack.
    lua_pop(L, 1);
    return out;
}

void Log(lua_State* L, LuaValue) {
    eng::Debug::Log(Text(L, 1));
}
void LogWarning(lua_State* L, LuaValue) {
    eng::Debug::LogWarning(Text(L, 1));
}
void LogError(lua_State* L, LuaValue) {
    eng::Debug::LogError(Text(L, 1));
}

}  // namespace

void RegisterDebug(lua_State* L) {
    struct DebugClass {};
    bind::Class<DebugClass>(L, "Debug")
        .Static<&Log>("Log")
        .Static<&LogWarning>("LogWarning")
        .Static<&LogError>("LogError");
    bind::Enum(L, "LogType", {{"Error", 0}, {"Assert", 1}, {"Warning", 2}, {"Log", 3}, {"Exception", 4}});
}

}  // namespace script::engine_wraps
