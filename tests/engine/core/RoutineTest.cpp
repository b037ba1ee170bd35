/*
 * Checks coroutines that belong to a behaviour: when they resume after each kind of wait, and what
 * ends them. A test starts a routine on the fixture's host, steps a world of 0.1 s frames and
 * looks at a log or a tick counter that the routine writes through a reference. The scheduler's
 * count then shows whether finished or stopped routines were let go. Two last tests cover work and
 * log entries that come from another thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/MainThread.hpp"
#include "engine/core/Routine.hpp"
#include "support/TestWorld.hpp"

using namespace eng;

namespace {

class Host : public Behaviour {};

// Members are built in the order declared, so the world exists before the host object is created
// in it.
struct RoutineTest : ::testing::Test {
    test::TestWorld world{0.1};
    Host* host = GameObject::Create("host")->AddComponent<Host>();
    std::vector<std::string> log;
};

// The coroutine keeps a reference to the log, not a copy, so the log must live as long as the
// routine may resume.
Routine Steps(std::vector<std::string>& log) {
    log.push_back("begin");
    co_await NextFrame();
    log.push_back("frame " + std::to_string(Time::frameCount));
    co_await Seconds(0.25);
    log.push_back("seconds " + std::to_string(Time::frameCount));
    co_await EndOfFrame();
    log.push_back("end of frame " + std::to_string(Time::frameCount));
}

TEST_F(RoutineTest, RunsAtOnceThenResumesOnEachWait) {
    host->StartRoutine(Steps(log));
    EXPECT_EQ(log, (std::vector<std::string>{"begin"}));
    world.Step();  // frame 1
    EXPECT_EQ(log.back(), "frame 1");
    // The wait began in frame 1, so frames 2 and 3 bring it to 0.2 s, and frame 4 to 0.3 s, past
    // 0.25. The end-of-frame wait then finishes within frame 4 too.
    world.Step(2);  // 0.2 s of the 0.25 s wait
    EXPECT_EQ(log.size(), 2u);
    world.Step();  // frame 4: 0.3 s
    EXPECT_EQ(log.back(), "end of frame 4");
    EXPECT_EQ(log[2], "seconds 4");
    EXPECT_EQ(RoutineScheduler::Instance().Count(), 0u);
}

TEST_F(RoutineTest, GameTimeWaitFollowsTimeScaleAndRealtimeDoesNot) {
    // At half speed a 0.1 s frame is 0.05 s of game time: 0.2 s takes four frames scaled but two
    // in real time.
    Time::timeScale = 0.5;
    bool scaled = false, real = false;
    // The flag is a parameter and not a capture because the lambda object dies at the end of this
    // statement, while parameters live on in the coroutine's frame.
    host->StartRoutine([](bool& done) -> Routine {
        co_await Seconds(0.2);
        done = true;
    }(scaled));
    host->StartRoutine([](bool& done) -> Routine {
        co_await SecondsRealtime(0.2);
        done = true;
    }(real));
    world.Step(2);
    EXPECT_TRUE(real);
    EXPECT_FALSE(scaled);
    world.Step(2);
    EXPECT_TRUE(scaled);
}

Routine Inner(std::vector<std::string>& log) {
    log.push_back("inner start");
    co_await NextFrame();
    log.push_back("inner end");
}

Routine Outer(std::vector<std::string>& log) {
    co_await Inner(log);
    log.push_back("outer after inner");
    auto fifthFrame = [] { return Time::frameCount >= 5; };
    co_await Until(fifthFrame);
    log.push_back("until " + std::to_string(Time::frameCount));
}

TEST_F(RoutineTest, AwaitingARoutineRunsItToItsEnd) {
    host->StartRoutine(Outer(log));
    EXPECT_EQ(log, (std::vector<std::string>{"inner start"}));
    world.Step();
    // The outer routine goes on in the same frame in which the inner one ends; awaiting costs no
    // extra frame.
    EXPECT_EQ(log, (std::vector<std::string>{"inner start", "inner end", "outer after inner"}));
    world.Step(4);
    EXPECT_EQ(log.back(), "until 5");
}

// Counts one tick when started and one per frame after that, so n frames give n + 1 ticks.
Routine Forever(int& ticks) {
    while (true) {
        ++ticks;
        co_await NextFrame();
    }
}

TEST_F(RoutineTest, EndsWhenOwnerIsDeactivatedOrDestroyedButNotWhenDisabled) {
    int ticks = 0;
    host->StartRoutine(Forever(ticks));
    world.Step(2);
    EXPECT_EQ(ticks, 3);
    host->SetEnabled(false);
    world.Step();
    EXPECT_EQ(ticks, 4);
    host->gameObject()->SetActive(false);
    world.Step(3);
    EXPECT_EQ(ticks, 4);

    // The first routine was ended and not paused: the object is active again, yet no routine
    // remains at the end of the test.
    host->gameObject()->SetActive(true);
    int again = 0;
    host->StartRoutine(Forever(again));
    GameObject::Destroy(host->gameObject());
    world.Step(3);
    EXPECT_EQ(again, 2);  // the destroying frame still ran it once
    EXPECT_EQ(RoutineScheduler::Instance().Count(), 0u);
}

TEST_F(RoutineTest, InactiveObjectRefusesToStartARoutine) {
    int ticks = 0;
    host->gameObject()->SetActive(false);
    // The refusal gives back an id that tests false. Ticks stay at 0 because a routine's body does
    // not begin until it has been started.
    EXPECT_FALSE(host->StartRoutine(Forever(ticks)));
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(world.Logs().Contains(LogType::Error, "inactive"));
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutine) {
    int ticks = 0;
    host->StartRoutine([]() -> Routine {
        co_await NextFrame();
        throw std::runtime_error("broken step");
    }());
    host->StartRoutine(Forever(ticks));
    world.Step(3);
    EXPECT_EQ(ticks, 4);
    EXPECT_TRUE(world.Logs().Contains(LogType::Exception, "broken step"));
    EXPECT_EQ(RoutineScheduler::Instance().Count(), 1u);
}

// The predicate holds its own share of the value, so a copy lost or released twice while waiting
// would show in the use count.
Routine HoldsUntilShared(std::shared_ptr<int> value) {
    auto ready = [value] { return *value == 5; };
    co_await Until(ready);
}

TEST_F(RoutineTest, UntilKeepsWhatItsPredicateCapturesIntact) {
    auto value = std::make_shared<int>(4);
    host->StartRoutine(HoldsUntilShared(value));
    world.Step();
    *value = 5;
    world.Step();
    EXPECT_EQ(RoutineScheduler::Instance().Count(), 0u);
    // Only the test's pointer is left, so the finished routine has released its parameter, its
    // predicate and whatever the wait held.
    EXPECT_EQ(value.use_count(), 1);
}

TEST_F(RoutineTest, StopRoutineByIdEndsIt) {
    int ticks = 0;
    RoutineId id = host->StartRoutine(Forever(ticks));
    world.Step();
    host->StopRoutine(id);
    world.Step(2);
    EXPECT_EQ(ticks, 2);
}

TEST(MainThreadTest, WorkPostedFromOtherThreadsRunsOnTheNextFrameInOrder) {
    test::TestWorld world;
    std::vector<int> seen;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) MainThread::Post([&seen, i] { seen.push_back(i); });
    });
    // Joining first means all the work has been posted, so an empty list proves that posting does
    // not run it.
    worker.join();
    EXPECT_TRUE(seen.empty());
    world.Step();
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

TEST(LogTest, ListenersHearEntriesFromAnyThread) {
    test::LogCapture capture;
    std::thread worker([] { Debug::LogWarning("from the worker"); });
    worker.join();
    Debug::LogError("from main");
    EXPECT_TRUE(capture.Contains(LogType::Warning, "from the worker"));
    EXPECT_TRUE(capture.Contains(LogType::Error, "from main"));
}

}  // namespace
