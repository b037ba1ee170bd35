/*
 * Checks how TimerManagerComp turns frame time into position reports on a game object. The fixture
 * puts a recording sender, a switchable destination source and the timer component on one object.
 * A test then adds a timer, moves the object, steps the world and looks at what the sender
 * recorded. A firing alone sends nothing: the position must also differ from the last one
 * recorded. Some tests read timers_ directly to follow the life, interval and delay of an item.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "src/core/CoreTypes.hpp"
#include "src/core/TimerManagerComp.hpp"
#include "support/TestWorld.hpp"

namespace {

// Keeps every call in order, positions and runs apart, so that a test can count reports as well as
// compare them. It is a component because the timer component has to find it on its own object.
class FakeSync : public eng::Behaviour, public IPositionSyncSender {
  public:
    void SyncPosition(eng::Vector3 pos) override { positions.push_back(pos); }
    void SyncRun(eng::Vector3 pos) override { runs.push_back(pos); }
    std::vector<eng::Vector3> positions;
    std::vector<eng::Vector3> runs;
};

class FakeNav : public eng::Behaviour, public IRunDestinationSource {
  public:
    bool HasRunDestination() const override { return has; }
    eng::Vector3 RunDestination() const override { return destination; }
    bool has = false;
    eng::Vector3 destination{0};
};

class TimerManagerCompTest : public ::testing::Test {
  protected:
    // Steps of 0.25 s are exact in binary, so three of them make exactly 0.75 and the firings fall
    // on predictable frames. The world is constructed before this body runs and so exists when the
    // object is created.
    TimerManagerCompTest() : world(0.25) {
        hero = eng::GameObject::Create("Hero");
        hero->transform()->SetPosition({1, 0, 1});
        sync = hero->AddComponent<FakeSync>();
        nav = hero->AddComponent<FakeNav>();
        timers = hero->AddComponent<TimerManagerComp>();
    }
    void Move(eng::Vector3 by) { hero->transform()->SetPosition(hero->transform()->GetPosition() + by); }

    test::TestWorld world;
    eng::GameObject* hero;
    FakeSync* sync;
    FakeNav* nav;
    TimerManagerComp* timers;
};

TEST_F(TimerManagerCompTest, ReportsOnlyWhenMoved) {
    timers->AddTimer(eTimer_SynPosition, 0.75f, 0);
    world.Step(12);  // four firings, no movement since enabling
    EXPECT_TRUE(sync->positions.empty());

    Move({1, 0, 0});
    world.Step(2);
    EXPECT_TRUE(sync->positions.empty());
    world.Step(1);  // 0.75 s since the last firing
    ASSERT_EQ(sync->positions.size(), 1u);
    EXPECT_EQ(sync->positions[0], eng::Vector3(2, 0, 1));
    EXPECT_TRUE(sync->runs.empty());  // no destination

    nav->has = true;
    nav->destination = {9, 0, 9};
    Move({0, 0, 1});
    world.Step(3);
    ASSERT_EQ(sync->positions.size(), 2u);
    // The second report is the first one made with a destination, so there are two positions but
    // one run. The run carries the destination, not the place where the object stands.
    ASSERT_EQ(sync->runs.size(), 1u);
    EXPECT_EQ(sync->runs[0], eng::Vector3(9, 0, 9));

    // A move too small to tell apart counts as none.
    Move({1e-6f, 0, 0});
    world.Step(3);
    EXPECT_EQ(sync->positions.size(), 2u);
}

TEST_F(TimerManagerCompTest, ForceSendsNowOnlyIfMoved) {
    timers->AddTimer(eTimer_SynPosition, 0.75f, 0);
    timers->ForceTimer(eTimer_SynPosition);
    EXPECT_TRUE(sync->positions.empty());

    // The force comes at life 0.5 and sets it back to 0. Two more steps reach only 0.5 again, and
    // the third reaches 0.75 and fires. Had the life gone on from 0.5, the second move would have
    // been reported one step after the force.
    world.Step(2);  // life 0.5
    Move({0, 1, 0});
    timers->ForceTimer(eTimer_SynPosition);
    EXPECT_EQ(sync->positions.size(), 1u);
    EXPECT_EQ(timers->timers_[eTimer_SynPosition].life_, 0);
    Move({0, 1, 0});
    world.Step(2);
    EXPECT_EQ(sync->positions.size(), 1u);  // the interval restarted with the force
    world.Step(1);
    EXPECT_EQ(sync->positions.size(), 2u);
}

TEST_F(TimerManagerCompTest, ResumeWaitsDelayPlusInterval) {
    timers->AddTimer(eTimer_SynPosition, 0.75f, 2);
    timers->PauseTimer(eTimer_SynPosition);
    Move({1, 0, 0});
    // Five seconds pass while paused, more than delay and interval together, and none of it
    // counts. After the resume the full 2 + 0.75 s are due, which is eleven steps.
    world.Step(20);
    EXPECT_TRUE(sync->positions.empty());
    timers->ResumeTimer(eTimer_SynPosition);
    world.Step(10);  // 2.5 s
    EXPECT_TRUE(sync->positions.empty());
    world.Step(1);  // 2.75 s
    EXPECT_EQ(sync->positions.size(), 1u);
}

TEST_F(TimerManagerCompTest, ItemsKeepTheirLifeAndMissingKeysAreIgnored) {
    timers->ForceTimer(eTimer_SynPosition);  // no item: nothing
    timers->PauseTimer(eTimer_SynPosition);
    timers->SetTimerInterval(eTimer_SynPosition, 5);
    EXPECT_TRUE(timers->timers_.empty());

    timers->AddTimer(eTimer_SynPosition, 1, 0);
    EXPECT_EQ(timers->timers_[eTimer_SynPosition].interval_, 1);
    world.Step(2);
    // The life of 0.5 comes from the two steps just made and only happens to equal the new delay.
    // Adding an existing key replaces its settings without restarting it.
    timers->AddTimer(eTimer_SynPosition, 2, 0.5f);  // again: life is kept
    EXPECT_EQ(timers->timers_[eTimer_SynPosition].life_, 0.5f);
    EXPECT_EQ(timers->timers_[eTimer_SynPosition].delay_time_, 0.5f);
    timers->SetTimerInterval(eTimer_SynPosition, 3);
    EXPECT_EQ(timers->timers_[eTimer_SynPosition].interval_, 3);
    timers->RemoveTimer(eTimer_SynPosition);
    EXPECT_TRUE(timers->timers_.empty());
}

TEST_F(TimerManagerCompTest, DisabledComponentDoesNotStepAndEnablingRecordsThePosition) {
    timers->AddTimer(eTimer_SynPosition, 0.25f, 0);
    timers->SetEnabled(false);
    Move({1, 0, 0});
    world.Step(5);
    EXPECT_EQ(timers->timers_[eTimer_SynPosition].life_, 0);
    timers->SetEnabled(true);  // the current position becomes the last one reported
    // Five intervals pass, but the move was made while the component was disabled, so it is never
    // reported.
    world.Step(5);
    EXPECT_TRUE(sync->positions.empty());
}

TEST_F(TimerManagerCompTest, WithoutSyncComponentNothingIsSent) {
    auto* other = eng::GameObject::Create("Dummy");
    auto* t = other->AddComponent<TimerManagerComp>();
    t->AddTimer(eTimer_SynPosition, 0.25f, 0);
    other->transform()->SetPosition({5, 5, 5});
    world.Step(2);
    // The last position is updated even though nobody on this object can send it. The hero's
    // sender stays empty, so the component does not reach for one on another object.
    EXPECT_EQ(t->position_last_, eng::Vector3(5, 5, 5));
    EXPECT_TRUE(sync->positions.empty());
}

TEST(CoreTypes, TimerComponentIsAddedByName) {
    test::TestWorld world;
    // Registering twice must leave the type usable: the component is still created from its name
    // afterwards.
    RegisterCoreTypes();
    RegisterCoreTypes();
    auto* go = eng::GameObject::Create("x");
    auto* c = go->AddComponent("TimerManagerComp");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(dynamic_cast<TimerManagerComp*>(c), nullptr);
}

}  // namespace
