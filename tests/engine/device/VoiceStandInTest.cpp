#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/device/VoiceStandIn.hpp"
#include "support/TempDir.hpp"
#include "support/TestHttpServer.hpp"
#include "support/TestWorld.hpp"

namespace {

using eng::VoiceCompletion;
using eng::VoiceStatus;

// The voice endpoint as the development server offers it, small enough to see at a glance.
struct VoiceEndpoint {
    test::TestHttpServer server;
    // Guards files, which the upload and download routes both touch.
    std::mutex mutex;
    std::map<std::string, std::string> files;
    VoiceEndpoint() {
        server.Route("POST", "/voice/upload", [this](const test::RecordedRequest& r) {
            std::lock_guard lock(mutex);
            if (r.parts.empty()) return test::HttpReply{400, "no file"};
            // The id comes from the map's size, so the first upload is "f1" and the second "f2".
            // This stays unique because nothing is ever erased from files.
            std::string id = "f" + std::to_string(files.size() + 1);
            files[id] = r.parts[0].content;
            return test::HttpReply{200, nlohmann::json{{"fileid", id}}.dump(), "application/json"};
        });
        server.Route("GET", "/voice/download", [this](const test::RecordedRequest& r) {
            std::lock_guard lock(mutex);
            auto it = files.find(r.Param("fileid"));
            // An unknown id gives 404 with an empty body, which the transfer test sees as download
            // code 51.
            return it == files.end() ? test::HttpReply{404, ""} : test::HttpReply{200, it->second};
        });
        // Answers with the same text whatever id is asked for, and takes no lock because it reads
        // no shared state.
        server.Route("GET", "/voice/stt", [](const test::RecordedRequest&) {
            return test::HttpReply{200, R"({"text":"集合"})", "application/json"};
        });
    }
};

class VoiceStandInTest : public ::testing::Test {
  protected:
    void SetUp() override {
        voice = std::make_unique<eng::VoiceStandIn>(
            eng::VoiceStandIn::Options{.serverUrl = endpoint.server.BaseUrl()});
        eng::VoiceEngine::Handlers h;
        h.onUploadFile = [this](VoiceCompletion c, const std::string&, const std::string& id) {
            Note("upload", c, id);
        };
        h.onDownloadFile = [this](VoiceCompletion c, const std::string&, const std::string& id) {
            Note("download", c, id);
        };
        h.onPlayRecordedFile = [this](VoiceCompletion c, const std::string&) { Note("play", c, ""); };
        h.onSpeechToText = [this](VoiceCompletion c, const std::string& id, const std::string& t) {
            Note("stt", c, id + ":" + t);
        };
        h.onJoinRoom = [this](VoiceCompletion c, const std::string& room, int) { Note("join", c, room); };
        h.onQuitRoom = [this](VoiceCompletion c, const std::string& room, int) { Note("quit", c, room); };
        voice->SetHandlers(h);
    }
    // Writes "what code detail" with the code as a number. An empty detail still leaves the space
    // before it, hence expected strings such as "play 70 " and "upload 41 ".
    void Note(const char* what, VoiceCompletion c, const std::string& detail) {
        seen.push_back(std::string(what) + " " + std::to_string(static_cast<int>(c)) + " " + detail);
    }
    void Start() {
        // The app info has to come before Init, which otherwise answers NotInitialised.
        ASSERT_EQ(voice->SetAppInfo("1234567890", "0123456789abcdef0123456789abcdef", "role-1"),
                  VoiceStatus::Ok);
        ASSERT_EQ(voice->Init(), VoiceStatus::Ok);
    }
    // Frames until the web answers are in, then one Poll.
    void Settle() {
        ASSERT_TRUE(AwaitAnswers());
        voice->Poll();
    }
    // Transfers take real time (curl may hold a large body for a second), so up to 10 s of it.
    bool AwaitAnswers() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Each pass steps one game frame and then sleeps, so the transfer gets real time. The
        // limit uses the steady clock because game time moves 0.05 s per pass however long the
        // pass took. How many frames go by is therefore not fixed, and tests that count frames do
        // so outside this wait.
        while (voice->RequestsInFlight() > 0) {
            if (std::chrono::steady_clock::now() > limit) return false;
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::string Record(double seconds) {
        std::string path = (dir / "RecordFile.data").string();
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
        // void.
        EXPECT_EQ(voice->StartRecording(path), VoiceStatus::Ok);
        // Adding 0.5 rounds to the nearest frame: 1.5 s / 0.05 s is 30 frames, and a quotient a
        // hair under 30 would otherwise be cut to 29.
        world.Step(static_cast<int>(seconds / world.Dt() + 0.5));
        EXPECT_EQ(voice->StopRecording(), VoiceStatus::Ok);
        return path;
    }

    test::TestWorld world{0.05};
    test::TempDir dir;
    VoiceEndpoint endpoint;
    // Declared after endpoint, so it is destroyed while the server it talks to still exists.
    std::unique_ptr<eng::VoiceStandIn> voice;
    std::vector<std::string> seen;
};

TEST_F(VoiceStandInTest, NothingWorksBeforeInitialisation) {
    EXPECT_EQ(voice->StartRecording((dir / "r").string()), VoiceStatus::NotInitialised);
    EXPECT_EQ(voice->JoinTeamRoom("team1", 15000), VoiceStatus::NotInitialised);
    EXPECT_EQ(voice->Init(), VoiceStatus::NotInitialised);  // no app info yet
    EXPECT_EQ(voice->SetAppInfo("", "k", "r"), VoiceStatus::BadArgument);
    EXPECT_EQ(voice->Poll(), 0);
}

TEST_F(VoiceStandInTest, RecordingLastsAsLongAsItRanUpToTheLongestMessage) {
    Start();
    std::uint32_t bytes = 0;
    float seconds = 0;
    std::string path = Record(1.5);
    ASSERT_EQ(voice->GetFileParam(path, bytes, seconds), VoiceStatus::Ok);
    EXPECT_NEAR(seconds, 1.5, 1e-3);
    // 24044 bytes; 12000 over 1.5 s makes 8000 two-byte units for each second recorded.
    EXPECT_EQ(bytes, 44u + 2u * 12000u);

    // The limit is in milliseconds: of the 3 s recorded next, 1.0 s is kept. StopRecording inside
    // Record still answers Ok although the limit passed long before.
    ASSERT_EQ(voice->SetMaxMessageLength(1000), VoiceStatus::Ok);
    path = Record(3);
    ASSERT_EQ(voice->GetFileParam(path, bytes, seconds), VoiceStatus::Ok);
    EXPECT_NEAR(seconds, 1.0, 1e-3);

    // Record has already stopped the recording, so a second stop is refused.
    EXPECT_EQ(voice->StopRecording(), VoiceStatus::NotRecording);
    EXPECT_EQ(voice->GetFileParam((dir / "none").string(), bytes, seconds), VoiceStatus::FileError);
}

TEST_F(VoiceStandInTest, UploadTranscribeDownloadAndPlayDeliverOnlyFromPoll) {
    Start();
    std::string path = Record(1.0);
    ASSERT_EQ(voice->UploadRecordedFile(path, 15000), VoiceStatus::Ok);
    // AwaitAnswers alone, not Settle, because Settle would also Poll and the list must be seen
    // empty before that.
    ASSERT_TRUE(AwaitAnswers());
    EXPECT_TRUE(seen.empty());  // the answer waits for Poll
    voice->Poll();
    ASSERT_EQ(seen, std::vector<std::string>{"upload 40 f1"});
    ASSERT_EQ(endpoint.server.RequestsTo("/voice/upload").size(), 1u);
    EXPECT_EQ(endpoint.server.RequestsTo("/voice/upload")[0].Header("X-Voice-App"), "1234567890");
    for (const auto& r : endpoint.server.Requests())  // the app key stays on the device
        for (const auto& [name, value] : r.headers)
            EXPECT_EQ(value.find("0123456789abcdef0123"), std::string::npos);

    ASSERT_EQ(voice->SpeechToText("f1", 0, 15000), VoiceStatus::Ok);
    Settle();
    EXPECT_EQ(seen.back(), "stt 60 f1:集合");

    std::string copy = (dir / "copy.data").string();
    ASSERT_EQ(voice->DownloadRecordedFile("f1", copy, 15000), VoiceStatus::Ok);
    Settle();
    EXPECT_EQ(seen.back(), "download 50 f1");
    ASSERT_EQ(voice->PlayRecordedFile(copy), VoiceStatus::Ok);
    world.Step(18);  // 0.9 s of the 1 s clip
    voice->Poll();
    EXPECT_TRUE(voice->IsPlaying());
    // 18 + 3 frames are 1.05 s, just past the end of the 1 s clip, so the next Poll reports the
    // end of playback.
    world.Step(3);
    voice->Poll();
    EXPECT_FALSE(voice->IsPlaying());
    EXPECT_EQ(seen.back(), "play 70 ");

    // Asking for an unknown id is accepted as a call; the failure shows only in the completion.
    ASSERT_EQ(voice->DownloadRecordedFile("nope", copy, 15000), VoiceStatus::Ok);
    Settle();
    EXPECT_EQ(seen.back(), "download 51 nope");
}

TEST_F(VoiceStandInTest, FailedUploadsReportFailure) {
    Start();
    std::string path = Record(0.5);
    // The server's 500 does not change the status of the upload call, which is still Ok. It
    // arrives as code 41 with an empty id. A missing file, by contrast, is refused by the call
    // itself.
    endpoint.server.FailWithStatus("/voice/upload", 500);
    ASSERT_EQ(voice->UploadRecordedFile(path, 15000), VoiceStatus::Ok);
    Settle();
    EXPECT_EQ(seen, std::vector<std::string>{"upload 41 "});
    EXPECT_EQ(voice->UploadRecordedFile((dir / "missing").string(), 15000), VoiceStatus::FileError);
}

TEST_F(VoiceStandInTest, RoomsJoinAndLeaveWithCompletionCodes) {
    Start();
    ASSERT_EQ(voice->JoinTeamRoom("team_7", 15000), VoiceStatus::Ok);
    ASSERT_EQ(voice->JoinNationalRoom("nation.1", eng::kVoiceRoleAudience, 15000), VoiceStatus::Ok);
    // A refused role leaves no completion behind: the list checked after Poll holds just the two
    // accepted joins.
    EXPECT_EQ(voice->JoinNationalRoom("nation.2", 3, 15000), VoiceStatus::BadArgument);
    voice->Poll();
    EXPECT_EQ(seen, (std::vector<std::string>{"join 10 team_7", "join 10 nation.1"}));
    EXPECT_EQ(voice->ChangeRole(eng::kVoiceRoleAnchor, "nation.1"), VoiceStatus::Ok);
    EXPECT_EQ(voice->Rooms().at("nation.1"), eng::kVoiceRoleAnchor);
    // team_7 is joined at this point, yet it was entered without a role, and ChangeRole answers
    // NotInRoom for it.
    EXPECT_EQ(voice->ChangeRole(eng::kVoiceRoleAnchor, "team_7"), VoiceStatus::NotInRoom);
    ASSERT_EQ(voice->QuitRoom("team_7", 5000), VoiceStatus::Ok);
    voice->Poll();
    EXPECT_EQ(seen.back(), "quit 20 team_7");
    // Leaving a room twice and malformed room names throw, unlike the bad role above, which comes
    // back as a status.
    EXPECT_THROW(voice->QuitRoom("team_7", 5000), std::invalid_argument);
    EXPECT_THROW(voice->JoinTeamRoom("", 15000), std::invalid_argument);
    EXPECT_THROW(voice->JoinTeamRoom("bad room", 15000), std::invalid_argument);
}

}  // namespace
