/*
 * Checks the rules by which Zen::TimerManager advances its timers. Add hands out a shared timer,
 * the test sets its public fields and subscribes to its events, and each Tick walks the list from
 * the newest timer to the oldest. Most tests call Tick directly with chosen times, while one hooks
 * it into the engine's frame loop. The manager is a singleton, so it is destroyed around each
 * test. The final tests cover removal during a walk, the creation traces and their output to the
 * log centre.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/core/Engine.hpp"
#include "engine/core/Time.hpp"
#include "src/core/TimerManager.hpp"
#include "src/logging/LogCenter.hpp"
#include "src/logging/LogScreenTrace.hpp"
#include "support/TestWorld.hpp"

namespace {

using Zen::TimerManager;
using Timer = TimerManager::Timer;

// Destroying the manager on both sides gives each test an empty list. It also keeps callbacks that
// captured a finished test's locals from being called by a later Tick.
class TimerManagerTest : public ::testing::Test {
  protected:
    void SetUp() override { TimerManager::DestroyInstance(); }
    void TearDown() override { TimerManager::DestroyInstance(); }
    TimerManager& Manager() { return TimerManager::GetTimerManager(); }
};

TEST_F(TimerManagerTest, NewTimerHasNoFiringsAndNeverAdvances) {
    auto t = Manager().Add();
    int fired = 0;
    t->eOnTimer.Add([&] { ++fired; });
    // With neither a count nor loop_forever_ set the timer is idle: a hundred seconds leave
    // elapsed_ at 0, yet it stays valid and listed.
    for (int i = 0; i < 100; ++i) Manager().Tick(1.0f);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(t->elapsed_, 0);
    EXPECT_TRUE(t->is_valid_);
    EXPECT_EQ(Manager().Count(), 1u);
}

TEST_F(TimerManagerTest, OneShotDrivenByTheFrameLoopFiresOnTheTwentiethHalfSecond) {
    test::TestWorld world(0.5);
    // The manager is looked up on each frame instead of being captured. The token is what
    // RemoveSystem needs at the end to take this tick out of the loop again.
    int token = eng::Engine::Instance().AddSystem(eng::FramePhase::AfterUpdate, [] {
        TimerManager::GetTimerManager().Tick(static_cast<float>(eng::Time::deltaTime));
    });
    auto t = Manager().Add();
    t->times_ = 1;
    t->SetDuration(10);
    std::vector<int> firedOnFrame;
    t->eOnTimer.Add([&] { firedOnFrame.push_back(eng::Time::frameCount); });
    int start = eng::Time::frameCount;
    // Nineteen steps make 9.5 s, short of the duration of 10. The twentieth reaches it exactly, so
    // reaching the limit is enough to fire.
    world.Step(19);
    EXPECT_TRUE(firedOnFrame.empty());
    world.Step(1);
    ASSERT_EQ(firedOnFrame.size(), 1u);
    EXPECT_EQ(firedOnFrame[0] - start, 20);
    world.Step(100);
    EXPECT_EQ(firedOnFrame.size(), 1u);
    EXPECT_EQ(t->times_, 0);
    eng::Engine::Instance().RemoveSystem(token);
}

TEST_F(TimerManagerTest, FiringWithoutListenersKeepsTheCount) {
    auto t = Manager().Add();
    t->times_ = 3;
    t->interval_ = 1;
    std::vector<float> elapsed;
    for (int i = 0; i < 6; ++i) {
        Manager().Tick(0.5f);
        elapsed.push_back(t->elapsed_);
    }
    // The elapsed time returns to 0 at each full interval even when nobody listens. Only the count
    // is left alone, so a late subscriber still gets all three firings.
    EXPECT_EQ(elapsed, (std::vector<float>{0.5f, 0, 0.5f, 0, 0.5f, 0}));
    EXPECT_EQ(t->times_, 3);
}

TEST_F(TimerManagerTest, AtMostOneFiringPerStepAndExcessDropped) {
    auto t = Manager().Add();
    t->loop_forever_ = true;
    t->interval_ = 2;
    int fired = 0;
    t->eOnTimer.Add([&] { ++fired; });
    // Five seconds hold two whole intervals of 2, but a step fires at most once and the remaining
    // time is lost. Had even 1 s been kept, the next 1.5 s would have fired again.
    Manager().Tick(5);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(t->elapsed_, 0);
    Manager().Tick(1.5f);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(t->times_, 0);  // endless timers use no count
}

TEST_F(TimerManagerTest, ShortDelayEndsInsideTheCall) {
    auto t = Manager().Add();
    int ended = 0;
    // A delay this short is over before SetDelay returns, without any Tick, so the callback must
    // be ready to run inside the call.
    t->SetDelay(0.005f, [&] { ++ended; });
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(t->delay_, 0);
    // Without a callback the subscribers stay and are raised again.
    t->SetDelay(0);
    EXPECT_EQ(ended, 2);
    // A new callback replaces the old ones.
    int other = 0;
    t->eOnTimerDelayEnd.Add([&] { ++other; });
    // Passing a callback also drops the subscriber added on the line before. That is why other
    // ends at 10 and not 11, and why ended stays at 2.
    t->SetDelay(0, [&] { other += 10; });
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(other, 10);
}

TEST_F(TimerManagerTest, DelayRunsBeforeTheIntervalStartsFromZero) {
    auto t = Manager().Add();
    t->times_ = 1;
    t->interval_ = 1;
    int ended = 0, fired = 0;
    t->eOnTimer.Add([&] { ++fired; });
    t->SetDelay(1.0f, [&] { ++ended; });
    EXPECT_EQ(ended, 0);
    Manager().Tick(0.4f);
    Manager().Tick(0.4f);
    EXPECT_EQ(ended, 0);
    Manager().Tick(0.4f);  // 1.2 s: the delay ends, the extra 0.2 s is not carried over
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(t->delay_, 0);
    EXPECT_EQ(t->elapsed_, 0);
    // The interval counts 0.4, 0.8 and 1.2, so it fires on the third tick. With the spare 0.2 s
    // carried over, the second tick would already have come to about 1.0.
    Manager().Tick(0.4f);
    EXPECT_FLOAT_EQ(t->elapsed_, 0.4f);
    Manager().Tick(0.4f);
    EXPECT_EQ(fired, 0);
    Manager().Tick(0.4f);
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerManagerTest, PausedTimerKeepsItsElapsedTime) {
    auto t = Manager().Add();
    t->times_ = 1;
    t->interval_ = 1;
    Manager().Tick(0.25f);
    t->pause_ = true;
    // These ticks add up to 2.5 s, more than twice the interval, but a paused timer gains nothing
    // and later goes on from 0.25.
    for (int i = 0; i < 10; ++i) Manager().Tick(0.25f);
    EXPECT_EQ(t->elapsed_, 0.25f);
    t->pause_ = false;
    Manager().Tick(0.25f);
    EXPECT_EQ(t->elapsed_, 0.5f);
}

TEST_F(TimerManagerTest, RemovedFromItsOwnCallbackIsNeverSteppedAgain) {
    auto t = Manager().Add();
    t->loop_forever_ = true;
    t->interval_ = 0;
    int fired = 0;
    // The lambda captures t by reference, so the timer does not own itself through its own event.
    t->eOnTimer.Add([&] {
        ++fired;
        Manager().Remove(t.get());
    });
    Manager().Tick(0.1f);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(t->is_valid_);
    // Remove during a walk only marks the timer invalid and empties its trace. The entry stays in
    // the list, and is counted, until the next walk drops it.
    EXPECT_EQ(Manager().Count(), 1u);  // goes at the next step
    EXPECT_EQ(t->Trace(), "");
    Manager().Tick(0.1f);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(Manager().Count(), 0u);
    Manager().Remove(nullptr);  // nothing
}

TEST_F(TimerManagerTest, WalkOrderDecidesWhatCallbacksAffectThisFrame) {
    // List: [low, high]. The walk visits high first.
    auto low = Manager().Add();
    auto high = Manager().Add();
    for (auto* t : {low.get(), high.get()}) {
        t->loop_forever_ = true;
        t->interval_ = 0;
    }
    std::vector<std::string> order;
    TimerManager::TimerPtr added;
    low->eOnTimer.Add([&] { order.push_back("low"); });
    high->eOnTimer.Add([&] {
        order.push_back("high");
        // Acts on the first firing only. The new timer lands at a higher index than the one being
        // visited, so this walk has already passed its place and it first fires on the next Tick.
        if (!added) {
            added = Manager().Add();
            added->loop_forever_ = true;
            added->eOnTimer.Add([&] { order.push_back("added"); });
            Manager().Remove(low.get());  // lower index: dropped when the walk reaches it
        }
    });
    Manager().Tick(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"high"}));
    EXPECT_EQ(Manager().Count(), 2u);  // high and added; low gone this frame
    order.clear();
    Manager().Tick(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"added", "high"}));
}

TEST_F(TimerManagerTest, ErrorInCallbackEndsTheStep) {
    auto low = Manager().Add();
    auto high = Manager().Add();
    int lowFired = 0;
    low->loop_forever_ = high->loop_forever_ = true;
    low->eOnTimer.Add([&] { ++lowFired; });
    // The walk visits high first and the exception leaves Tick at once, so low is not reached in
    // this step.
    high->eOnTimer.Add([] { throw std::runtime_error("script error"); });
    EXPECT_THROW(Manager().Tick(1), std::runtime_error);
    EXPECT_EQ(lowFired, 0);
    EXPECT_EQ(low->elapsed_, 0);
}

TEST_F(TimerManagerTest, EventsCanBeUnsubscribed) {
    auto t = Manager().Add();
    t->loop_forever_ = true;
    int a = 0, b = 0;
    auto tokenA = t->eOnTimer.Add([&] { ++a; });
    t->eOnTimer.Add([&] { ++b; });
    // An empty callback is not subscribed and gives token 0.
    EXPECT_EQ(t->eOnTimer.Add(nullptr), 0);
    Manager().Tick(1);
    EXPECT_TRUE(t->eOnTimer.Remove(tokenA));
    EXPECT_FALSE(t->eOnTimer.Remove(tokenA));
    Manager().Tick(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // With no listeners left the firing does not use up the count, so times_ stays 1 although the
    // timer is no longer endless.
    t->eOnTimer.Clear();
    t->times_ = 1;
    t->loop_forever_ = false;
    Manager().Tick(1);
    EXPECT_EQ(t->times_, 1);  // nobody listened
}

TEST_F(TimerManagerTest, TracesFollowTheTimers) {
    auto a = Manager().Add();
    auto b = Manager().Add();
    EXPECT_NE(a->Trace(), "");
    // Only the removed timer loses its trace. The local pointer keeps the object alive, so it can
    // still be asked.
    Manager().Remove(a);
    EXPECT_EQ(a->Trace(), "");
    EXPECT_NE(b->Trace(), "");
}

TEST_F(TimerManagerTest, ManyRemovedKeepTheOthersInOrder) {
    // Enough removals that the list is closed up, with a callback that steps the manager again
    // while the outer walk is under way.
    std::vector<int> order;
    // Holds the timers so that they can still be picked by number after the manager's list has
    // closed up and its indices have shifted.
    std::vector<TimerManager::TimerPtr> timers;
    for (int i = 0; i < 40; ++i) {
        auto t = Manager().Add();
        t->loop_forever_ = true;
        t->eOnTimer.Add([&order, i] { order.push_back(i); });
        timers.push_back(t);
    }
    bool nested = false;
    timers[39]->eOnTimer.Add([&] {
        // The inner walk reaches timer 39 again and calls this subscriber once more. The flag is
        // set before the inner Tick, so the recursion stops at one level.
        if (nested) return;
        nested = true;
        Manager().Tick(0);
    });
    for (int i = 0; i < 40; i += 2) Manager().Remove(timers[i]);
    Manager().Tick(0);
    std::vector<int> odd;
    for (int i = 39; i > 0; i -= 2) odd.push_back(i);
    // The outer walk reached 39 first, whose second subscriber ran a whole walk of its own.
    std::vector<int> expected = {39};
    expected.insert(expected.end(), odd.begin(), odd.end());
    expected.insert(expected.end(), odd.begin() + 1, odd.end());
    EXPECT_EQ(order, expected);
    EXPECT_EQ(Manager().Count(), 20u);
    order.clear();
    // Takes out 1, 5, 9 up to 37, ten timers, which leaves 3, 7 up to 39. Two ticks then let the
    // list settle before the order is recorded afresh.
    for (int i = 1; i < 40; i += 4) Manager().Remove(timers[i]);
    Manager().Tick(0);
    Manager().Tick(0);
    order.clear();
    Manager().Tick(0);
    std::vector<int> left;
    for (int i = 39; i > 0; i -= 4) left.push_back(i);
    EXPECT_EQ(order, left);
    EXPECT_EQ(Manager().Count(), 10u);
}

TEST_F(TimerManagerTest, SingletonCanBeMadeAgain) {
    auto t = Manager().Add();
    TimerManager::DestroyInstance();
    EXPECT_EQ(Manager().Count(), 0u);
    EXPECT_TRUE(t->is_valid_);  // its holder keeps it; it is just no longer stepped
}

}  // namespace

namespace {

TEST(TimerManagerTraces, PrintStackLogsToTheLogCentre) {
    Zen::TimerManager::DestroyInstance();
    // The log centre is shared by the whole process, so it is closed before and after. Otherwise a
    // trace opened elsewhere could be the current one.
    LogCenter::Close();
    auto& manager = Zen::TimerManager::GetTimerManager();
    auto t = manager.Add();
    ASSERT_TRUE(LogCenter::OpenTrace(LogTraceType::Screen));
    manager.PrintStack();
    auto screen = std::dynamic_pointer_cast<LogScreenTrace>(LogCenter::CurrentTrace());
    ASSERT_TRUE(screen);
    auto lines = screen->Lines();
    ASSERT_GE(lines.size(), 2u);  // a heading and at least one frame
    // The heading comes first and the frames of the stack captured for the timer follow it.
    EXPECT_EQ(lines[0].msg.rfind("Timer ", 0), 0u);
    EXPECT_EQ(lines[0].type, 3);
    LogCenter::Close();
    Zen::TimerManager::DestroyInstance();
}

}  // namespace
