#pragma once
// A clean platform layer per test: the test world, a data folder, an open settings store, the
// deployment settings pointing at a local server, a script state whose LoginModule and result
// functions write what they were called with into `log`, the SDK on the host object, and an
// empty phone stand-in.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/GameObject.hpp"
#include "engine/core/Settings.hpp"
#include "engine/device/Application.hpp"
#include "engine/device/Phone.hpp"
#include "engine/device/PhoneStandIn.hpp"
#include "engine/device/SystemInfo.hpp"
#include "engine/storage/Prefs.hpp"
#include "engine/web/WebRequest.hpp"
#include "src/platform/GameLuaAPI.hpp"
#include "src/platform/PlatformServices.hpp"
#include "src/platform/SDK.hpp"
#include "src/platform/VoiceSDK.hpp"
#include "src/script/LuaManager.hpp"
#include "support/TempDir.hpp"
#include "support/TestHttpServer.hpp"
#include "support/TestWorld.hpp"

namespace test {

inline constexpr const char* kRecorderScript = R"lua(
log = {}
local function rec(name)
  return function(...)
    local parts = {}
    for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    log[#log + 1] = name .. "(" .. table.concat(parts, "|") .. ")"
  end
end
LoginModule = { LoginOK = rec("LoginOK"), Logout = rec("Logout"), Exit = rec("Exit"),
                GetSdkStr = rec("GetSdkStr"), GetSdkTwoStr = rec("GetSdkTwoStr") }
OnImage = rec("OnImage")
Refresh = rec("Refresh")
Main_SendVoiceInfoEvent = rec("Main_SendVoiceInfoEvent")
Main_OnPlayRecordFileComplete = rec("Main_OnPlayRecordFileComplete")
Main_OnJoinVoiceRoomComplete = rec("Main_OnJoinVoiceRoomComplete")
Main_OnQuitVoiceRoomComplete = rec("Main_OnQuitVoiceRoomComplete")
)lua";

class PlatformTest : public ::testing::Test {
  protected:
    PlatformTest() {
        static bool registered = false;
        if (!registered) {
            platform::RegisterPlatformTypes();
            LuaManager::AddRegistrar(&RegisterPlatformBindings);
            registered = true;
        }
        eng::Application::dataDir = dir.path();
        eng::Prefs::Open(dir / "prefs.sqlite");
        eng::Settings& s = eng::Settings::Instance();
        s.Clear();
        s.Set("channel", 507);
        s.Set("aggregator_host", server.BaseUrl());
        s.Set("collector_host", server.BaseUrl());
        s.Set("token_check_channel", "a1b2c3d4e5f60718");
        s.Set("token_prefix", "TST");
        s.Set("token_app_id", 20171234);
        s.Set("token_app_secret", "Sx8kQ2pw");
        s.Set("voice_app_id", "1234567890");
        s.Set("voice_app_key", "0123456789abcdef0123456789abcdef");
        s.Set("voice_host", server.BaseUrl());
        server.Serve("/collector/StepRecord", "ok", "text/plain");
        server.Serve("/login/check.html", "1", "text/plain");
        phone = &eng::Phone::UseEmptyStandIn();
        phone->SetAnswer("getUUID", {.result = std::string("phone-uuid-1")});
        LuaManager::Instance().Create();
        LuaManager::Instance().DoString(kRecorderScript, "=recorder");
        host = eng::GameObject::Create("GameManager");
        sdk = static_cast<SDK*>(host->AddComponent("SDK"));
    }
    ~PlatformTest() override {
        eng::WebRequest::Shutdown();
        VoiceSDK::DestroyInstance();
        LuaManager::DestroyInstance();
        eng::Phone::Reset();
        eng::Phone::SetReceiver("SDK");
        SDK::ResetState();
        GameLuaAPI::ResetState();
        eng::Settings::Instance().Clear();
        eng::Prefs::Close();
    }

    /// What the scripts were called with, in order: "LoginOK(text)", "Logout()", ...
    std::vector<std::string> ScriptLog() {
        auto r = LuaManager::Instance().DoString("return table.concat(log, '\\n')", "=log");
        std::vector<std::string> out;
        std::istringstream in(r.empty() ? std::string() : r[0].ToString());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    void ClearScriptLog() { LuaManager::Instance().DoString("log = {}", "=log"); }
    /// Sends a phone message and runs the frame that delivers it.
    void Message(const std::string& method, const std::string& content) {
        eng::Phone::Send(method, content);
        world.Step();
    }
    /// Frames until the server saw `count` requests to path and their answers were handled.
    bool AwaitRequests(TestHttpServer& on, std::size_t count, std::string_view path) {
        bool seen = StepUntilAnswered([&] { return on.RequestCount(path) >= count; });
        StepUntilAnswered([] { return eng::WebRequest::InFlightCount() == 0; });
        world.Step();
        return seen;
    }
    /// Frames until the condition holds; web transfers take real time (curl may wait a second
    /// before sending a large body), so this waits up to 10 s of it.
    template <class Pred>
    bool StepUntilAnswered(Pred&& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    TestWorld world{0.1};
    TempDir dir{"vorplatform"};
    TestHttpServer server;
    eng::PhoneStandIn* phone = nullptr;
    eng::GameObject* host = nullptr;
    SDK* sdk = nullptr;
};

}  // namespace test
