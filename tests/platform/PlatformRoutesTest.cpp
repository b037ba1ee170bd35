// The development server's platform endpoints, driven by the client's own SDK and voice code.
#ifdef VOR_HAVE_VORDEV_PLATFORM
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/device/VoiceStandIn.hpp"
#include "src/script/LuaLooper.hpp"
#include "tests/platform/PlatformFixture.hpp"
#include "tools/vordev/platform/PlatformRoutes.hpp"

namespace {

class PlatformRoutesTest : public test::PlatformTest {
  protected:
    // Call it before the login or voice code reads the hosts. The port is bound before the thread
    // starts, so the base address is known here without waiting. A failed ASSERT_GT leaves only
    // this function, not the test.
    void StartDev(vordev::PlatformOptions options) {
        // The server calls this from its own threads while the test reads devLog, hence the lock.
        // The view is copied because it need not outlive the call.
        options.log = [this](std::string_view line) {
            std::lock_guard lock(logMutex);
            devLog.emplace_back(line);
        };
        vordev::MountPlatformRoutes(dev, options);
        port = dev.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { dev.listen_after_bind(); });
        const std::string base = "http://127.0.0.1:" + std::to_string(port);
        eng::Settings::Instance().Set("aggregator_host", base);
        eng::Settings::Instance().Set("token_check_hosts", base);
        eng::Settings::Instance().Set("voice_host", base);
    }
    // The thread has to be joined here, since destroying a joinable std::thread ends the process.
    // joinable() is false when StartDev failed to bind or was not called.
    ~PlatformRoutesTest() override {
        eng::WebRequest::Shutdown();  // closes kept-alive connections, which would hold stop() up
        dev.stop();
        if (thread.joinable()) thread.join();
    }
    std::vector<std::string> DevLog() {
        std::lock_guard lock(logMutex);
        return devLog;
    }
    // Waits for no particular request, unlike AwaitRequests: with nothing in flight it just runs
    // one frame. That last frame lets code waiting on a finished answer go on.
    void Settle() {
        StepUntilAnswered([] { return eng::WebRequest::InFlightCount() == 0; });
        world.Step();
    }

    httplib::Server dev;
    int port = 0;
    std::thread thread;
    std::mutex logMutex;
    std::vector<std::string> devLog;
};

TEST_F(PlatformRoutesTest, LoginCheckAcceptsTheKnownSessionAndTheLogHidesIt) {
    StartDev({.sessions = {{"cu-1", "tok/1 x"}}, .tokenAppId = 20171234, .tokenAppSecret = "Sx8kQ2pw"});
    auto login = [&](const std::string& uid, const std::string& token) {
        eng::Phone::Send("OmbrelLoginResult", nlohmann::json{{"result", "1"},
                                                             {"userinfo",
                                                              {{"channeluserid", uid},
                                                               {"token", token},
                                                               {"channelid", "a1b2c3d4e5f60718"},
                                                               {"productcode", "p"}}}}
                                                  .dump());
        world.Step();
        Settle();
    };
    login("cu-1", "tok/1 x");
    EXPECT_TRUE(world.Logs().Contains("Post text:1"));
    EXPECT_EQ(SDK::SdkUserID, "cu-1");
    login("cu-1", "wrong");
    EXPECT_TRUE(world.Logs().Contains("Post text:0"));
    auto log = ScriptLog();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[1], "LoginOK()");
    EXPECT_EQ(log[3], "Logout()");
    EXPECT_EQ(log[4], "LoginOK()");
    auto lines = DevLog();
    ASSERT_GE(lines.size(), 4u);
    int accepted = 0, refused = 0;
    for (const auto& l : lines) {
        EXPECT_EQ(l.find("tok/1"), std::string::npos) << l;
        EXPECT_EQ(l.find("Sx8kQ2pw"), std::string::npos) << l;
        accepted += l.find("token check appid=20171234 umid=cu-1: ok") != std::string::npos;
        refused += l.find(": 0") != std::string::npos;
    }
    EXPECT_EQ(accepted, 2);  // the client's signature checks out on both logins
    EXPECT_EQ(refused, 1);
}

TEST_F(PlatformRoutesTest, TokenCheckRefusesABadSignature) {
    StartDev({.tokenAppId = 20171234, .tokenAppSecret = "Sx8kQ2pw"});
    httplib::Client client("127.0.0.1", port);
    auto good = client.Get(("/api/cp/checkToken?appid=20171234&umid=u&token=t&sig=" +
                            vordev::TokenSignature(20171234, "Sx8kQ2pw", "t", "u"))
                               .c_str());
    ASSERT_TRUE(good);
    EXPECT_EQ(nlohmann::json::parse(good->body)["code"], 0);
    auto bad = client.Get("/api/cp/checkToken?appid=20171234&umid=u&token=t&sig=00");
    ASSERT_TRUE(bad);
    EXPECT_EQ(nlohmann::json::parse(bad->body)["code"], 1);
}

TEST_F(PlatformRoutesTest, AVoiceMessageGoesUpComesBackAndIsTranscribed) {
    StartDev({.transcription = "守住城门"});
    LuaManager::Instance().DoString("GameLuaAPI.VoiceInitSDK('r1'); GameLuaAPI.VoiceStartRecord()");
    world.Step(10);
    LuaManager::Instance().DoString("GameLuaAPI.VoiceStopRecord(); GameLuaAPI.VoiceUploadFile()");
    // Each pass finishes the transfers in flight and then polls for their results, so a request
    // started by one poll is settled in the next pass. Exactly one log entry afterwards shows that
    // repeated polling does not repeat the event.
    for (int i = 0; i < 6; ++i) {
        Settle();
        LuaManager::Instance().DoString("GameLuaAPI.VoiceRecivePoolRequst()");
    }
    auto log = ScriptLog();
    ASSERT_EQ(log.size(), 1u);
    const std::string id = VoiceSDK::GetInstance().fildID;
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(log[0], "Main_SendVoiceInfoEvent(" + id + "-1-守住城门)");

    // With the local recording gone, the file can exist again only if playback downloads it from
    // the server by its id.
    std::filesystem::remove(dir / "RecordFile.data");
    LuaManager::Instance().DoString("GameLuaAPI.VoicePlayReocrdFile('" + id + "')");
    for (int i = 0; i < 20; ++i) {
        Settle();
        LuaManager::Instance().DoString("GameLuaAPI.VoiceRecivePoolRequst()");
    }
    EXPECT_TRUE(dir.Exists("RecordFile.data"));
    EXPECT_EQ(ScriptLog().back(),
              "Main_OnPlayRecordFileComplete(" + std::to_string(int(eng::VoiceCompletion::PlayDone)) + ")");

    httplib::Client client("127.0.0.1", port);
    EXPECT_EQ(client.Get("/voice/download?fileid=ffff")->status, 404);
    EXPECT_EQ(client.Get("/voice/stt?fileid=ffff")->status, 404);
}

TEST_F(PlatformRoutesTest, TheDemoLoginAndVoiceMessageRunThroughTheStandIns) {
    const char* source = std::getenv("VOR_SOURCE_DIR");
    const std::filesystem::path root =
        source ? std::filesystem::path(source)
               : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    StartDev({.sessions = {{"demo-user-1", "demo-token-7c1f"}}});
    eng::Phone::UseStandIn(root / "content/demo/phone.json");
    host->AddComponent<LuaLooper>();
    std::ifstream in(root / "content/demo/lua/LoginModule.lua");
    std::string code{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(code.empty());
    LuaManager& lua = LuaManager::Instance();
    lua.DoString(code, "@LoginModule.lua");
    lua.DoString(
        "local f = Main_OnPlayRecordFileComplete; Main_OnPlayRecordFileComplete = function(c) f(c); played = "
        "true end");
    ::testing::internal::CaptureStdout();
    lua.DoString("LoginModule.Start()");
    bool done = StepUntilAnswered([&] {
        lua.DoString("LoginModule.Update()");
        return lua.DoString("return played == true")[0].ToBool();
    });
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(done) << out;
    EXPECT_NE(out.find("login confirmed by the aggregator: demo-user-1"), std::string::npos) << out;
    EXPECT_NE(out.find("大家集合，准备出发"), std::string::npos) << out;
    EXPECT_NE(out.find("voice playback finished"), std::string::npos) << out;
    EXPECT_EQ(out.find("demo-token-7c1f"), std::string::npos) << out;
    for (const auto& e : world.Logs().Entries())
        EXPECT_EQ(e.message.find("demo-token-7c1f"), std::string::npos) << e.message;
}

}  // namespace
#endif
