/*
 * Tests the form posts of GMMessage against a local HTTP server and against a port with no
 * listener. The auth headers are static state shared by the tests, so the fixture clears them
 * before and after each one. Replies arrive through callbacks while WaitFor steps the world, so a
 * test starts its requests first and then waits. The server's record of the requests shows which
 * headers and body went out with each.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "LoopbackPeer.hpp"
#include "src/network/GMMessage.hpp"
#include "support/TestHttpServer.hpp"
#include "support/TestWorld.hpp"

namespace {

class GMMessageTest : public ::testing::Test {
  protected:
    GMMessageTest() { GMMessage::ClearHead(); }
    ~GMMessageTest() override {
        // This body runs before the world member is destroyed, so the web requests are shut down
        // while the world still exists.
        GMMessage::ClearHead();
        eng::WebRequest::Shutdown();
    }
    template <class Pred>
    bool WaitFor(Pred&& pred) {
        // The limit is real time, since the HTTP exchange does not follow the world's clock. On a
        // timeout the result is false, and the caller's ASSERT_TRUE ends the test.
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
    // The refused second add must leave the first value in place.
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
    // Three more frames give a wrongly repeated callback the chance to show up in the count.
    world.Step(3);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(error.empty());
}

TEST_F(GMMessageTest, PostsCarryTheFormOrTheAuthHeadersTakenAtTheStart) {
    test::TestHttpServer server;
    server.Route("POST", "/gm", [](const test::RecordedRequest&) { return test::HttpReply{200, "ok"}; });

    eng::WebForm form;
    form.AddField("name", "a b");
    form.AddBinaryData("file", std::string_view("xyz"), "f.bin");
    std::vector<std::string> answers;
    GMMessage::AddHead("X-Auth", "token-1");
    GMMessage::SendWWWPostHead(server.Url("/gm"), form,
                               [&](eng::WebRequest& r) { answers.emplace_back(r.text()); });
    GMMessage::ClearHead();  // the request took its headers already
    GMMessage::SendWWWPost(server.Url("/gm"), form,
                           [&](eng::WebRequest& r) { answers.emplace_back(r.text()); });
    // Either request may finish first, so only the number of answers is awaited, and both replies
    // have the same text.
    ASSERT_TRUE(WaitFor([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (std::vector<std::string>{"ok", "ok"}));

    auto seen = server.RequestsTo("/gm");
    ASSERT_EQ(seen.size(), 2u);
    // Arrival order is not fixed, so the requests are sorted by the header: an empty value sorts
    // before "token-1", which puts the plain post at index 0.
    std::sort(seen.begin(), seen.end(),
              [](const auto& a, const auto& b) { return a.Header("X-Auth") < b.Header("X-Auth"); });
    // The plain post: the form with its own headers, no auth header.
    EXPECT_EQ(seen[0].Header("X-Auth"), "");
    EXPECT_EQ(seen[0].Header("Content-Type"), form.ContentType());
    ASSERT_EQ(seen[0].parts.size(), 2u);
    EXPECT_EQ(seen[0].parts[1].content, "xyz");
    // With AuthDic: the form's bytes, the auth header, not the form's content type.
    EXPECT_EQ(seen[1].Header("X-Auth"), "token-1");
    // The raw body is compared here because, without a multipart content type, the form is sent as
    // plain bytes.
    EXPECT_EQ(seen[1].body, form.data());
    EXPECT_EQ(seen[1].Header("Content-Type").find("multipart"), std::string::npos);
}

}  // namespace
