#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/device/VoiceStandIn.hpp"
#include "tests/platform/PlatformFixture.hpp"

namespace {

class VoiceSDKTest : public test::PlatformTest {
  protected:
    VoiceSDKTest() {
        server.Route("POST", "/voice/upload", [this](const test::RecordedRequest& r) {
            std::lock_guard lock(mutex);
            if (r.parts.empty()) return test::HttpReply{400, "no file"};
            // Ids follow the number of stored files: the first upload into an empty map is "v1",
            // the next "v2". A test that puts in a file of its own shifts the numbering.
            std::string id = "v" + std::to_string(files.size() + 1);
            files[id] = r.parts[0].content;
            return test::HttpReply{200, nlohmann::json{{"fileid", id}}.dump(), "application/json"};
        });
        server.Route("GET", "/voice/download", [this](const test::RecordedRequest& r) {
            std::lock_guard lock(mutex);
            auto it = files.find(r.Param("fileid"));
            // An unknown id gets a 404, which the test with the clip 'missing' relies on.
            return it == files.end() ? test::HttpReply{404, ""} : test::HttpReply{200, it->second};
        });
        server.Route("GET", "/voice/stt", [](const test::RecordedRequest&) {
            return test::HttpReply{200, R"({"text":"出发"})", "application/json"};
        });
    }
    VoiceSDK& Voice() { return VoiceSDK::GetInstance(); }
    // Needs VoiceInitSDK first, because it dereferences the engine pointer. The cast to a
    // reference throws std::bad_cast if the engine is of another type.
    eng::VoiceStandIn& Engine() { return dynamic_cast<eng::VoiceStandIn&>(*Voice().m_voiceengine); }
    void Lua(const std::string& code) { LuaManager::Instance().DoString(code, "=test"); }
    /// Frames (each with a pool call, as the scripts make) until the voice engine's requests are in.
    void Pump(int frames = 3) {
        // One round is not enough for a voice message: the answer to the upload leads to a
        // transcription request, which needs a wait and a pool call of its own.
        for (int i = 0; i < frames; ++i) {
            StepUntilAnswered([&] { return Engine().RequestsInFlight() == 0; });
            Lua("GameLuaAPI.VoiceRecivePoolRequst()");
            world.Step();
        }
    }

    std::mutex mutex;
    std::map<std::string, std::string> files;
};

TEST_F(VoiceSDKTest, BeforeInitialisationOperationsFailAndPoolingOnlyLogs) {
    Lua("GameLuaAPI.VoiceRecivePoolRequst()");
    EXPECT_TRUE(world.Logs().Contains("m_voiceengine is null"));
    std::string error;
    try {
        Lua("GameLuaAPI.VoiceStartRecord()");
    } catch (const script::ScriptError& e) {
        // If nothing is thrown, `error` stays empty and the search below fails, so a missing
        // exception is noticed too.
        error = e.what();
    }
    EXPECT_NE(error.find("not started"), std::string::npos) << error;
    // Room calls catch what goes wrong and log it.
    Lua("GameLuaAPI.VoiceJoinTeamRoom('t1')");
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, "加入小队实时语音房间出错:"));
}

TEST_F(VoiceSDKTest, InitialisesOnceWithTheSettingsAndTheFirstRole) {
    Lua("GameLuaAPI.VoiceInitSDK('role-1')");
    // The second call must change nothing: the open id checked below is still 'role-1'.
    Lua("GameLuaAPI.VoiceInitSDK('role-2')");
    EXPECT_TRUE(Voice().isAlreadyInit);
    EXPECT_EQ(Engine().AppId(), "1234567890");
    EXPECT_EQ(Engine().OpenId(), "role-1");
    EXPECT_TRUE(Engine().IsInitialised());
    EXPECT_EQ(Engine().Mode(), eng::VoiceMode::Translation);
    EXPECT_EQ(Voice().m_recordpath, dir.path().string() + "/RecordFile.data");
    EXPECT_FALSE(world.Logs().Contains("0123456789abcdef0123456789abcdef"));

    // Translation is already the mode after initialisation, so the test moves to real time first.
    // Otherwise the unknown value 7 falling back to Translation would not show.
    Lua("GameLuaAPI.VoiceSetModel(0)");
    EXPECT_EQ(Engine().Mode(), eng::VoiceMode::RealTime);
    Lua("GameLuaAPI.VoiceSetModel(7)");
    EXPECT_EQ(Engine().Mode(), eng::VoiceMode::Translation);
    EXPECT_EQ(Voice().m_voiceengineMode, eng::VoiceMode::Translation);
    Lua("GameLuaAPI.VoiceSetVoiceLenth(8000)");
    EXPECT_EQ(Engine().MaxMessageLengthMs(), 8000);
}

TEST_F(VoiceSDKTest, AVoiceMessageIsUploadedAndItsTranscriptionReported) {
    Lua("GameLuaAPI.VoiceInitSDK('role-1')");
    Lua("GameLuaAPI.VoiceStartRecord()");
    EXPECT_TRUE(world.Logs().Contains("开始录音"));
    world.Step(20);  // 2 s
    Lua("GameLuaAPI.VoiceStopRecord()");
    EXPECT_TRUE(dir.Exists("RecordFile.data"));
    EXPECT_NEAR(LuaManager::Instance().DoString("return GameLuaAPI.VoiceGetFileParam()")[0].ToNumber(), 2.0,
                1e-3);

    Lua("GameLuaAPI.VoiceUploadFile()");
    Pump();
    EXPECT_TRUE(world.Logs().Contains("上传成功"));
    EXPECT_EQ(Voice().fildID, "v1");
    EXPECT_EQ(Voice().voiceTime, "2");
    EXPECT_EQ(ScriptLog(), std::vector<std::string>{"Main_SendVoiceInfoEvent(v1-2-出发)"});
}

TEST_F(VoiceSDKTest, AFailedUploadReportsWithoutAskingForATranscription) {
    server.FailWithStatus("/voice/upload", 503);
    Lua("GameLuaAPI.VoiceInitSDK('role-1')");
    Lua("GameLuaAPI.VoiceStartRecord()");
    world.Step(5);
    Lua("GameLuaAPI.VoiceStopRecord(); GameLuaAPI.VoiceUploadFile()");
    Pump();
    EXPECT_TRUE(world.Logs().Contains("上传失败"));
    // The scripts still get their event after a failure, with 0 for the id, 0 for the length and a
    // single space as the text.
    EXPECT_EQ(ScriptLog(), std::vector<std::string>{"Main_SendVoiceInfoEvent(0-0- )"});
    EXPECT_EQ(server.RequestCount("/voice/stt"), 0u);
}

TEST_F(VoiceSDKTest, PlayingDownloadsThenCompletesAfterTheClip) {
    eng::VoiceStandIn::WriteRecording((dir / "clip.wav").string(), 1.0, 8000);
    files["v9"] = dir.Read("clip.wav");
    Lua("GameLuaAPI.VoiceInitSDK('role-1')");
    Lua("GameLuaAPI.VoicePlayReocrdFile('v9')");
    EXPECT_TRUE(world.Logs().Contains("v9路径:" + Voice().m_recordpath));
    Pump(2);
    EXPECT_TRUE(Engine().IsPlaying());
    EXPECT_TRUE(ScriptLog().empty());
    Pump(10);
    EXPECT_EQ(ScriptLog(),
              std::vector<std::string>{"Main_OnPlayRecordFileComplete(" +
                                       std::to_string(int(eng::VoiceCompletion::PlayDone)) + ")"});

    ClearScriptLog();
    Lua("GameLuaAPI.VoicePlayReocrdFile('missing')");
    Pump();
    EXPECT_EQ(ScriptLog(),
              std::vector<std::string>{"Main_OnPlayRecordFileComplete(" +
                                       std::to_string(int(eng::VoiceCompletion::DownloadFailed)) + ")"});
}

TEST_F(VoiceSDKTest, RoomsReportTheirCompletionCodes) {
    Lua("GameLuaAPI.VoiceInitSDK('role-1')");
    Lua("GameLuaAPI.VoiceJoinTeamRoom('team1'); GameLuaAPI.VoiceJoinNationalRoom('war1', 1)");
    Pump(1);
    const std::string joined =
        "Main_OnJoinVoiceRoomComplete(" + std::to_string(int(eng::VoiceCompletion::JoinRoomDone)) + ")";
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{joined, joined}));
    EXPECT_EQ(Engine().Rooms().at("war1"), eng::kVoiceRoleAnchor);

    auto calls = Engine().CallLog().size();
    EXPECT_EQ(
        LuaManager::Instance().DoString("return GameLuaAPI.ChangeRoleInNationalRoom(3, 'war1')")[0].ToInt(),
        -1);
    EXPECT_EQ(Engine().CallLog().size(), calls);  // no call for a role that does not exist
    EXPECT_EQ(
        LuaManager::Instance().DoString("return GameLuaAPI.ChangeRoleInNationalRoom(2, 'war1')")[0].ToInt(),
        0);
    EXPECT_EQ(Engine().Rooms().at("war1"), eng::kVoiceRoleAudience);

    Lua("GameLuaAPI.VoiceOpenMic(); GameLuaAPI.VoiceOpenSpeaker()");
    EXPECT_TRUE(Engine().IsMicOpen());
    EXPECT_TRUE(Engine().IsSpeakerOpen());
    Lua("GameLuaAPI.VoiceCloseMic(); GameLuaAPI.VoiceCloseSpeaker()");
    EXPECT_FALSE(Engine().IsMicOpen());

    ClearScriptLog();
    Lua("GameLuaAPI.VoiceQuitRoom('team1'); GameLuaAPI.VoiceQuitNationalRoom('war1')");
    Pump(1);
    const std::string left =
        "Main_OnQuitVoiceRoomComplete(" + std::to_string(int(eng::VoiceCompletion::QuitRoomDone)) + ")";
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{left, left}));

    Lua("GameLuaAPI.VoiceQuitRoom('team1'); GameLuaAPI.VoiceQuitNationalRoom('war1')");
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, "退出小队实时语音房间出错:"));
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, "退出国战语音房间出错："));
}

}  // namespace
