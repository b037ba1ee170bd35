/*
 * Connects the window's inspector to the client by filling its shared hook table with callbacks
 * for a console, the script memory and the connection state. The callbacks hold no pointers: they
 * look up the script manager or the game core at each call, so a script state made later is found
 * too.
 */
#include "app/Inspection.hpp"

#include <fmt/format.h>

#include "engine/render/gl/Inspector.hpp"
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

// A line is first tried as an expression, so that "Time.time" shows its value.
std::string RunLine(const std::string& line) {
    if (!LuaManager::HasInstance() || !LuaManager::Instance().LuaState_) return "no script state";
    LuaManager& lua = LuaManager::Instance();
    try {
        // "Time.time" runs as "return Time.time" and shows its value, while "x = 1" becomes
        // "return x = 1", whose compile error contains "expected" and leads to the second try
        // below.
        return Results(lua.DoString("return " + line, "console"));
    } catch (const std::exception& e) {
        const std::string what = e.what();
        if (what.find("expected") == std::string::npos && what.find("unexpected") == std::string::npos &&
            what.find("syntax") == std::string::npos)
            return what;
    }
    try {
        return Results(lua.DoString(line, "console"));
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace

void ConnectInspector() {
    auto& hooks = eng::gl::Inspector::Hooks();
    hooks.runLua = RunLine;
    hooks.luaMemoryKb = [] {
        if (!LuaManager::HasInstance() || !LuaManager::Instance().LuaState_) return 0.0;
        try {
            // collectgarbage('count') already answers in kilobytes, the unit of the hook.
            auto v = LuaManager::Instance().DoString("return collectgarbage('count')", "inspector");
            return v.empty() ? 0.0 : v.front().ToNumber();
        } catch (const std::exception&) {
            return 0.0;
        }
    };
    hooks.networkState = [] {
        Network& net = Premier::Instance().GetNetwork();
        return fmt::format("{0}, {1} packets waiting, last result {2}", net.IsConnected() ? "connected" : "not connected",
                           net.GetRecvMsgLength(), static_cast<int>(net.GetNetWorkResult()));
    };
}

}  // namespace app
