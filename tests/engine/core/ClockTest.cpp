/*
 * Checks wall time, frame time, the rules that end a run, and work budgets. Fake clocks and fixed
 * steps give exact results; where the real clock is used, only lower bounds on elapsed time are
 * checked, since a busy machine can make anything take longer.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Time.hpp"
#include "engine/device/Application.hpp"
#include "support/TestWorld.hpp"

using namespace eng;
using namespace std::chrono;

TEST(ClockTest, WallClockTicksMatchKnownDates) {
    // 2024-01-01 00:00:00 UTC.
    FakeWallClock clock(system_clock::time_point(seconds(1704067200)), 8 * 3600);
    // Ticks are 100 ns counted from year 1: 719162 days to 1970 plus 19723 more, times
    // 864000000000 ticks a day.
    EXPECT_EQ(WallClock::UtcTicks(), 638396640000000000);
    EXPECT_EQ(WallClock::LocalTicks(), 638396640000000000 + 8 * 3600 * WallClock::TicksPerSecond);
    // File time has the same unit but starts in 1601, so the number is smaller for the same
    // moment.
    EXPECT_EQ(WallClock::FileTimeUtc(), 133485408000000000);
    clock.Advance(milliseconds(1500));
    EXPECT_EQ(WallClock::UtcTicks(), 638396640015000000);
}

TEST(ClockTest, ManualClockStepsExactlyAndScalesGameTime) {
    test::TestWorld world(0.0333);
    world.Step(90);
    EXPECT_EQ(Time::frameCount, 90);
    EXPECT_NEAR(Time::time, 90 * 0.0333, 1e-9);
    Time::timeScale = 2;
    world.Step();
    EXPECT_NEAR(Time::deltaTime, 0.0666, 1e-12);
    // The scale doubles deltaTime only; unscaled time is still 91 plain steps.
    EXPECT_NEAR(Time::unscaledTime, 91 * 0.0333, 1e-9);
}

TEST(ClockTest, RunStopsOnLimitsAndOnQuit) {
    {
        test::TestWorld world(0.1);
        EXPECT_EQ(Engine::Instance().Run({.fixedDt = 0.1, .maxFrames = 7}), 0);
        EXPECT_EQ(Engine::Instance().FramesRun(), 7);
    }
    {
        test::TestWorld world(0.1);
        EXPECT_EQ(Engine::Instance().Run({.fixedDt = 0.1, .timeLimit = 1.0}), 0);
        // Ten additions of 0.1 in a double come to just under 1, so a bare comparison of such a
        // sum with the limit would allow an eleventh frame.
        EXPECT_EQ(Engine::Instance().FramesRun(), 10);
    }
    {
        test::TestWorld world(0.1);
        Engine::Instance().AddSystem(FramePhase::AfterUpdate, [] {
            if (Time::frameCount == 3) Application::Quit(4);
        });
        EXPECT_EQ(Engine::Instance().Run({.fixedDt = 0.1, .maxFrames = 100}), 4);
        // The frame that asks to quit is still counted, and the code given to Quit becomes the
        // result of Run.
        EXPECT_EQ(Engine::Instance().FramesRun(), 3);
    }
}

TEST(ClockTest, RealClockHoldsTargetFrameRate) {
    // Coarse check only that sleeping happens; exact pacing is not asserted on a shared machine.
    test::TestWorld world;
    Engine::Instance().UseRealClock();
    Application::targetFrameRate = 100;
    auto start = steady_clock::now();
    Engine::Instance().Run({.maxFrames = 10});
    // Ten frames at 100 per second take about 100 ms; the bound of 80 leaves slack.
    EXPECT_GE(steady_clock::now() - start, milliseconds(80));
}

TEST(ClockTest, WorkBudgetIsNeverSpentEarlyAndIsSpentOncePassed) {
    // "More than 10 ms" in whole milliseconds: spent from 11 ms on, on the real clocks.
    auto start = steady_clock::now();
    WorkBudget budget(milliseconds(10));
    while (!budget.Spent()) {
    }
    EXPECT_GE(steady_clock::now() - start, milliseconds(11));

    WorkBudget slept(milliseconds(10));
    std::this_thread::sleep_for(milliseconds(12));
    EXPECT_TRUE(slept.Spent());
}

TEST(ClockTest, WorkBudgetFollowsTheTestClock) {
    FakeWallClock clock(system_clock::time_point(seconds(1704067200)));
    WorkBudget budget(milliseconds(10));
    clock.Advance(milliseconds(10));
    // Exactly 10 ms is not yet more than 10 ms; the next millisecond spends the budget.
    EXPECT_FALSE(budget.Spent());
    clock.Advance(milliseconds(1));
    EXPECT_TRUE(budget.Spent());
}
