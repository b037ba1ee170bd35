#include "network/GMMessage.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

#include "engine/core/Engine.hpp"
#include "support/TestWorld.hpp"
#include "LoopbackPeer.hpp"

namespace {

class GMMessageTest : public ::testing::Test {
protected:
    GMMessageTest() {
        GMMessage::ClearHead();
        // The frame loop moves web requests on.
        eng::Engine::Instance().AddSystem(eng::FramePhase::FrameStart, [] { eng::WebRequest::PollAll(); });
    }
    ~GMMessageTest() override {
        GMMessage::ClearHead();
        eng::WebRequest::Shutdown();
    }
    template <class Pred>
    bool WaitFor(Pred&& pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    test::TestWorld world;
};

TEST_F(GMMessageTest, AHeaderNameCanBeAddedOnceUntilCleared) {
    GMMessage::AddHead("Authorization", "a");
    EXPECT_THROW(GMMessage::AddHead("Authorization", "b"), std::invalid_argument);
    EXPECT_EQ(GMMessage::AuthDic().at("Authorization"), "a");
    GMMessage::ClearHead();
    EXPECT_NO_THROW(GMMessage::AddHead("Authorization", "b"));
    EXPECT_EQ(GMMessage::AuthDic().at("Authorization"), "b");
}

TEST_F(GMMessageTest, AnUnreachableHostCallsBackOnceWithAnError) {
    int calls = 0;
    std::string error;
    eng::WebForm form;
    form.AddField("a", "1");
    GMMessage::SendWWWPost(fmt::format("http://127.0.0.1:{0}/gm", test::UnusedPort()), form,
                           [&](eng::WebRequest& request) {
                               ++calls;
                               error = request.error();
                           });
    ASSERT_TRUE(WaitFor([&] { return calls > 0; }));
    world.Step(3);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(error.empty());
}

TEST_F(GMMessageTest, PostsCarryTheFormOrTheAuthHeadersTakenAtTheStart) {
    struct Seen {
        std::string auth, contentType, body, file;
    };
    httplib::Server server;
    std::mutex mutex;
    std::vector<Seen> seen;
    server.Post("/gm", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        // A multipart body is taken apart by the server; anything else stays as it came.
        Seen s{req.get_header_value("X-Auth"), req.get_header_value("Content-Type"), req.body,
               req.has_file("file") ? req.get_file_value("file").content : std::string()};
        seen.push_back(s);
        res.set_content("ok", "text/plain");
    });
    server.set_keep_alive_max_count(1);  // so that stop() does not wait out a kept connection
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    // Bound and listening already: requests wait in the backlog until it serves.

    eng::WebForm form;
    form.AddField("name", "a b");
    form.AddBinaryData("file", std::string_view("xyz"), "f.bin");
    const std::string url = fmt::format("http://127.0.0.1:{0}/gm", port);
    std::vector<std::string> answers;
    GMMessage::AddHead("X-Auth", "token-1");
    GMMessage::SendWWWPostHead(url, form, [&](eng::WebRequest& r) { answers.emplace_back(r.text()); });
    GMMessage::ClearHead();  // the request took its headers already
    GMMessage::SendWWWPost(url, form, [&](eng::WebRequest& r) { answers.emplace_back(r.text()); });
    ASSERT_TRUE(WaitFor([&] { return answers.size() == 2; }));
    server.stop();
    serving.join();

    ASSERT_EQ(seen.size(), 2u);
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.auth < b.auth; });
    // The plain post: the form's own headers, no auth header.
    EXPECT_EQ(seen[0].auth, "");
    EXPECT_EQ(seen[0].contentType, form.ContentType());
    EXPECT_EQ(seen[0].file, "xyz");
    // With AuthDic: the form's bytes, the auth header, not the form's content type.
    EXPECT_EQ(seen[1].auth, "token-1");
    EXPECT_EQ(seen[1].body, form.data());
    EXPECT_EQ(seen[1].contentType.find("multipart"), std::string::npos);
    EXPECT_EQ(answers, (std::vector<std::string>{"ok", "ok"}));
}

}  // namespace
