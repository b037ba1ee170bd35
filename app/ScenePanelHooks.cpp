#include "app/ScenePanelHooks.hpp"

#include <fmt/format.h>

#include <lua.hpp>

#include "engine/render/gl/ScenePanel.hpp"
#include "src/core/Premier.hpp"
#include "src/network/Network.hpp"
#include "src/script/LuaManager.hpp"

namespace app {

namespace {

std::string Results(const std::vector<script::LuaValue>& values) {
    if (values.empty()) return "ok";
    std::string out;
    for (const auto& v : values) out += (out.empty() ? "" : "\t") + v.ToString();
    return out;
}

// A line that reads as an expression is run as one, so that "Time.time" shows its value; only
// compiling decides, so a statement never runs twice.
std::string RunLine(const std::string& line) {
    if (!LuaManager::HasInstance() || !LuaManager::Instance().LuaState_) return "no script state";
    LuaManager& lua = LuaManager::Instance();
    lua_State* L = lua.LuaState_;
    const std::string expression = "return " + line;
    const bool isExpression = luaL_loadbuffer(L, expression.data(), expression.size(), "console") == 0;
    lua_pop(L, 1);  // the compiled chunk or the message
    try {
        return Results(lua.DoString(isExpression ? expression : line, "console"));
    } catch (const std::exception& e) {
        return e.what();
    }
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
