#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Log.hpp"
#include "engine/device/Application.hpp"
#include "engine/device/Overlay.hpp"
#include "src/logging/LogCenter.hpp"
#include "src/logging/LogScreenTrace.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace {

class LogCenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LogCenter::Release();
        eng::Overlay::Clear();
    }
    void TearDown() override {
        LogCenter::Release();
        eng::Overlay::Clear();
        eng::Application::Reset();
        eng::Screen::width = 1280;
        eng::Screen::height = 720;
    }
    // Needs an open screen sink: the pointer is dereferenced unchecked, and a sink of another type
    // makes the reference cast throw std::bad_cast.
    static LogScreenTrace& Screen() { return dynamic_cast<LogScreenTrace&>(*LogCenter::CurrentTrace()); }
    // Wraps DrawOverlay in one overlay frame and returns the labels by value, so a result stays
    // valid while later frames are drawn.
    static std::vector<eng::OverlayLabel> Draw() {
        eng::Overlay::BeginFrame();
        LogCenter::DrawOverlay();
        eng::Overlay::EndFrame();
        return eng::Overlay::Labels();
    }
};

TEST_F(LogCenterTest, WithoutSinkEntriesAreDropped) {
    test::LogCapture engineLog;
    LogCenter::Log("nobody hears this");
    LogCenter::Tick();
    EXPECT_TRUE(Draw().empty());
    EXPECT_FALSE(LogCenter::IsOpen());
    EXPECT_FALSE(engineLog.Contains("nobody hears this"));
}

TEST_F(LogCenterTest, EachLineOfAMessageTakesARowInItsKindsColour) {
    ASSERT_TRUE(LogCenter::OpenTrace(LogTraceType::Screen));
    LogCenter::LogWarning("one\ntwo\n");
    LogCenter::LogError("bad");
    LogCenter::Push(4, "thrown");
    LogCenter::Log("fine");
    LogCenter::Push(1, "asserted");
    auto labels = Draw();
    ASSERT_EQ(labels.size(), 7u);
    const eng::Color red{1, 0, 0, 1}, yellow{1, 1, 0, 1}, green{0, 1, 0, 1};
    struct Row {
        const char* text;
        eng::Color color;
    } rows[] = {{"one", yellow}, {"two", yellow},           {"", yellow}, {"bad", red}, {"thrown", red},
                {"fine", green}, {"asserted", {1, 1, 1, 1}}};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(labels[i].text, rows[i].text) << i;
        EXPECT_EQ(labels[i].color, rows[i].color) << i;
        EXPECT_EQ(labels[i].rect, Screen().Rows()[i]) << i;
    }
}

TEST_F(LogCenterTest, RowsFitTheMiddleOfTheScreenAndTrimSevenPerFrame) {
    eng::Screen::width = 1920;
    eng::Screen::height = 1080;
    ASSERT_TRUE(LogCenter::OpenTrace(LogTraceType::Screen));
    // 64 rows of 14 take 896 pixels, from y = 90 down to 986 on this 1080 screen.
    ASSERT_EQ(Screen().RowCount(), 64);
    const auto& rows = Screen().Rows();
    EXPECT_NEAR(rows[0].y, 90, 0.01);
    EXPECT_EQ(rows[0].x, 20);
    EXPECT_EQ(rows[0].width, 1880);
    EXPECT_EQ(rows[0].height, 14);
    EXPECT_NEAR(rows[63].y, 90 + 14 * 63, 0.01);

    for (int i = 0; i < 100; ++i) LogCenter::Log("line " + std::to_string(i));
    EXPECT_EQ(Draw().size(), 64u);  // only what fits is drawn
    LogCenter::Tick();
    EXPECT_EQ(Screen().Lines().size(), 93u);
    EXPECT_EQ(Screen().Lines().front().msg, "line 7");
    for (int i = 0; i < 10; ++i) LogCenter::Tick();
    EXPECT_EQ(Screen().Lines().size(), 64u);
    auto labels = Draw();
    EXPECT_EQ(labels.front().text, "line 36");
    EXPECT_EQ(labels.back().text, "line 99");
}

TEST_F(LogCenterTest, VeryTallScreensStopAt255Rows) {
    // 255 rows of 14 cover only 3570 of these 8000 pixels, so the cap decides here and not the
    // height.
    eng::Screen::height = 8000;
    ASSERT_TRUE(LogCenter::OpenTrace(LogTraceType::Screen));
    EXPECT_EQ(Screen().RowCount(), 255);
}

TEST_F(LogCenterTest, ReopeningMakesAFreshSinkAndUnknownTypesChangeNothing) {
    ASSERT_TRUE(LogCenter::OpenTrace(LogTraceType::Screen));
    LogCenter::Log("old");
    auto first = LogCenter::CurrentTrace();
    EXPECT_FALSE(LogCenter::OpenTrace(LogTraceType::Base));
    EXPECT_FALSE(LogCenter::OpenTrace(LogTraceType::Max));
    EXPECT_FALSE(LogCenter::OpenTrace(static_cast<LogTraceType>(42)));
    EXPECT_EQ(LogCenter::CurrentTrace(), first);
    ASSERT_TRUE(LogCenter::OpenTrace(LogTraceType::Screen));
    EXPECT_NE(LogCenter::CurrentTrace(), first);
    EXPECT_TRUE(Screen().Lines().empty());
    LogCenter::Close();
    EXPECT_FALSE(LogCenter::IsOpen());
}

TEST_F(LogCenterTest, FailedInitKeepsTheOpenSink) {
    test::LogCapture engineLog;
    ASSERT_TRUE(LogCenter::OpenTrace(LogTraceType::Screen));
    auto screen = LogCenter::CurrentTrace();
    // The file sink cannot create its file in a folder that does not exist, so its init fails
    // while the screen sink is still the current one.
    eng::Application::dataDir = "/nonexistent/folder/for/logs";
    EXPECT_FALSE(LogCenter::OpenTrace(LogTraceType::File));
    EXPECT_TRUE(engineLog.Contains(eng::LogType::Error, "LogCenter::OpenTrace init error, type=File"));
    EXPECT_EQ(LogCenter::CurrentTrace(), screen);
}

TEST_F(LogCenterTest, EngineLogFlowsInAfterCreateUntilRelease) {
    test::LogCapture quiet;
    LogCenter::Create();
    LogCenter::Create();  // once only: no doubled lines
    ASSERT_TRUE(LogCenter::OpenTrace(LogTraceType::Screen));
    eng::Debug::Write(eng::LogType::Warning, "from the engine", "stack that is dropped");
    std::thread([] { eng::Debug::LogError("from another thread"); }).join();
    auto lines = Screen().Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].type, 2);
    EXPECT_EQ(lines[0].msg, "from the engine");
    EXPECT_EQ(lines[1].type, 0);

    // Release closes the sink and also unhooks the engine log. A new sink is opened to show the
    // second part, since without one the line would be dropped anyway.
    LogCenter::Release();
    EXPECT_FALSE(LogCenter::IsOpen());
    ASSERT_TRUE(LogCenter::OpenTrace(LogTraceType::Screen));
    eng::Debug::Log("after release");
    EXPECT_TRUE(Screen().Lines().empty());
}

TEST_F(LogCenterTest, PassThroughWritesOwnEntriesOnceAndNeverEchoes) {
    test::LogCapture engineLog;
    LogCenter::Create();
    // This sink writes to the engine log, which Create feeds back into LogCenter. An entry that
    // was not recognised on its way back would be written again, so the counts of 1 below guard
    // against a loop.
    ASSERT_TRUE(LogCenter::OpenTrace(LogTraceType::Control));
    LogCenter::LogError("centre error");
    LogCenter::LogWarning("centre warning");
    LogCenter::Log("centre message");
    LogCenter::Push(4, "centre exception");
    LogCenter::Push(1, "centre assertion");
    eng::Debug::Log("engine message");
    EXPECT_EQ(engineLog.Count("centre error"), 1);
    EXPECT_TRUE(engineLog.Contains(eng::LogType::Error, "centre error"));
    EXPECT_TRUE(engineLog.Contains(eng::LogType::Warning, "centre warning"));
    EXPECT_TRUE(engineLog.Contains(eng::LogType::Log, "centre message"));
    EXPECT_FALSE(engineLog.Contains("centre exception"));
    EXPECT_FALSE(engineLog.Contains("centre assertion"));
    EXPECT_EQ(engineLog.Count("engine message"), 1);
}

TEST_F(LogCenterTest, ScreenSinkTakesEntriesFromManyThreads) {
    eng::Screen::height = 8000;
    ASSERT_TRUE(LogCenter::OpenTrace(LogTraceType::Screen));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) LogCenter::Log("x");
        });
    for (int i = 0; i < 50; ++i) {
        LogCenter::Tick();
        Draw();
    }
    for (auto& t : threads) t.join();
    LogCenter::Tick();
    // The bounds hold for any interleaving: 4 x 200 entries give at most 800 lines, and trimming
    // stops at the 255 rows this screen has.
    EXPECT_LE(Screen().Lines().size(), 800u);
    EXPECT_GE(Screen().Lines().size(), 255u);
}

}  // namespace
