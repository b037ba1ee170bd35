#include <gtest/gtest.h>

#include <thread>

#include "engine/device/Application.hpp"
#include "src/logging/LogCenter.hpp"
#include "src/logging/LogFileTrace.hpp"
#include "support/TempDir.hpp"

namespace {

const std::string kHead =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" "
    "/><title>Log</title></head>"
    "<body>";
const std::string kTail = "</body></html>";

class LogFileTraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LogCenter::Release();
        eng::Application::dataDir = dir.path();
    }
    // Releases the sink while the temporary directory still exists, since the fixture's members
    // are destroyed only after TearDown.
    void TearDown() override {
        LogCenter::Release();
        eng::Application::Reset();
    }
    test::TempDir dir;
};

TEST_F(LogFileTraceTest, WritesColouredElementsAndLeavesOutOtherKinds) {
    ASSERT_TRUE(LogCenter::OpenTrace(LogTraceType::File));
    LogCenter::LogError("e1");
    LogCenter::LogWarning("w1");
    LogCenter::Log("m1");
    // Kinds 4 and 1 leave no element in the file, although the screen sink does show them.
    LogCenter::Push(4, "exception is not written");
    LogCenter::Push(1, "assertion is not written");
    LogCenter::Log("\xE4\xB8\xAD\xE6\x96\x87");
    LogCenter::Close();
    EXPECT_EQ(dir.Read("Log.html"), kHead +
                                        "<div style=\"color:#FF0000\">e1</div>"
                                        "<div style=\"color:#FF00FF\">w1</div>"
                                        "<div style=\"color:#0000FF\">m1</div>"
                                        "<div style=\"color:#0000FF\">\xE4\xB8\xAD\xE6\x96\x87</div>" +
                                        kTail);
}

TEST_F(LogFileTraceTest, NothingQueuedBeforeReleaseIsLost) {
    ASSERT_TRUE(LogCenter::OpenTrace(LogTraceType::File));
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([t] {
            for (int i = 0; i < 500; ++i) LogCenter::Log(std::to_string(t) + ":" + std::to_string(i));
        });
    for (auto& p : producers) p.join();
    LogCenter::Release();

    std::string file = dir.Read("Log.html");
    ASSERT_EQ(file.rfind(kHead, 0), 0u);
    ASSERT_EQ(file.substr(file.size() - kTail.size()), kTail);
    // Every entry is there once, and each producer's entries keep their order.
    for (int t = 0; t < 4; ++t) {
        std::size_t last = 0;
        for (int i = 0; i < 500; ++i) {
            std::string element =
                "<div style=\"color:#0000FF\">" + std::to_string(t) + ":" + std::to_string(i) + "</div>";
            std::size_t at = file.find(element);
            ASSERT_NE(at, std::string::npos) << element;
            EXPECT_EQ(file.find(element, at + 1), std::string::npos) << element;
            EXPECT_GT(at, last);
            last = at;
        }
    }
}

TEST_F(LogFileTraceTest, MarkupInMessagesIsShownNotRun) {
    ASSERT_TRUE(LogCenter::OpenTrace(LogTraceType::File));
    LogCenter::Log("<script>alert(\"x\")</script> & more");
    LogCenter::Close();
    EXPECT_NE(dir.Read("Log.html").find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; more"),
              std::string::npos);
}

TEST_F(LogFileTraceTest, ReopeningTruncatesTheFile) {
    dir.Write("Log.html", "old content that must go");
    ASSERT_TRUE(LogCenter::OpenTrace(LogTraceType::File));
    LogCenter::Close();
    EXPECT_EQ(dir.Read("Log.html"), kHead + kTail);
    // The doubled slash belongs to the expected path; POSIX systems treat it like a single one.
    EXPECT_EQ(LogFileTrace::PathIn("/data"), "/data//Log.html");
}

}  // namespace
