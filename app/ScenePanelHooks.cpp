#include "app/ScenePanelHooks.hpp"

#include <fmt/format.h>

#include <lua.hpp>

#include "engine/render/gl/ScenePanel.hpp"
#include "src/core/Premier.hpp"
#include "src/network/Network.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/bind/State.hpp"

namespace app {

namespace {

// What print writes while a console line runs: each call as one line, the values as tostring
// gives them separated by tabs, as print does. It still reaches standard output too.
int ConsolePrint(lua_State* L) {
    auto* lines = static_cast<std::string*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int n = lua_gettop(L);
    std::string line;
    for (int i = 1; i <= n; ++i) {
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        const char* text = lua_tostring(L, -1);
        if (!text) return luaL_error(L, "'tostring' must return a string to 'print'");
        line += (i > 1 ? "\t" : "") + std::string(text);
        lua_pop(L, 1);
    }
    *lines += line + "\n";
    lua_pushvalue(L, lua_upvalueindex(2));  // the print the scripts have
    lua_insert(L, 1);
    lua_call(L, n, 0);
    return 0;
}

// The results of a line as tostring shows each, separated by tabs, as the Lua prompt prints them.
int ShowResults(lua_State* L) {
    const int n = lua_gettop(L);
    std::string line;
    for (int i = 1; i <= n; ++i) {
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        const char* text = lua_tostring(L, -1);
        line += (i > 1 ? "\t" : "") + std::string(text ? text : "?");
        lua_pop(L, 1);
    }
    lua_pushlstring(L, line.data(), line.size());
    return 1;
}

// Runs one line as the Lua prompt does: as an expression when it reads as one (so that
// "Time.time" shows its value), else as a statement; only compiling decides, so a statement
// never runs twice. An expression is evaluated as the arguments of the function that shows the
// results, inside the line's own chunk, so that an error in it says "console:1:" as it would at
// the prompt. The answer is what print wrote, then the results, or the error.
std::string RunLine(const std::string& line) {
    if (!LuaManager::HasInstance() || !LuaManager::Instance().LuaState_) return "no script state";
    lua_State* L = LuaManager::Instance().LuaState_;
    script::bind::StackRestore restore(L);
    const std::string expression = "local show = ... return show(" + line + "\n)";
    const bool isExpression = luaL_loadbuffer(L, expression.data(), expression.size(), "=console") == 0;
    if (!isExpression) {
        lua_pop(L, 1);
        if (luaL_loadbuffer(L, line.data(), line.size(), "=console") != 0) return lua_tostring(L, -1);
    }
    const int chunk = lua_gettop(L);
    std::string printed;
    lua_getglobal(L, "print");
    const int scriptsPrint = lua_gettop(L);
    lua_pushlightuserdata(L, &printed);
    lua_pushvalue(L, scriptsPrint);
    lua_pushcclosure(L, &ConsolePrint, 2);
    lua_setglobal(L, "print");
    std::string answer;
    try {
        lua_pushvalue(L, chunk);
        if (isExpression) lua_pushcfunction(L, &ShowResults);
        script::bind::ProtectedCall(L, isExpression ? 1 : 0, LUA_MULTRET);
        const int results = lua_gettop(L) - scriptsPrint;
        if (!isExpression && results > 0) {
            lua_pushcfunction(L, &ShowResults);
            lua_insert(L, scriptsPrint + 1);
            script::bind::ProtectedCall(L, results, 1);
        }
        if (lua_gettop(L) > scriptsPrint) answer = lua_tostring(L, -1);
    } catch (const std::exception& e) {
        answer = e.what();
    }
    // The line may have replaced print itself; only the console's own stand-in is taken back.
    lua_getglobal(L, "print");
    if (lua_tocfunction(L, -1) == &ConsolePrint) {
        lua_pushvalue(L, scriptsPrint);
        lua_setglobal(L, "print");
    }
    if (!printed.empty() && !answer.empty()) return printed + answer;
    if (!printed.empty()) printed.pop_back();  // the last line's end
    return printed + answer;
}

}  // namespace

void ConnectScenePanel() {
    auto& hooks = eng::gl::ScenePanel::Hooks();
    hooks.runLua = RunLine;
    hooks.luaMemoryKb = [] {
        if (!LuaManager::HasInstance() || !LuaManager::Instance().LuaState_) return 0.0;
        lua_State* L = LuaManager::Instance().LuaState_;
        return lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0;
    };
    hooks.networkState = [] {
        Network& net = Premier::Instance().GetNetwork();
        return fmt::format("{0}, {1} packets waiting, last result {2}",
                           net.IsConnected() ? "connected" : "not connected", net.GetRecvMsgLength(),
                           static_cast<int>(net.GetNetWorkResult()));
    };
}

}  // namespace app
