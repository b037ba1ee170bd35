/*
 * Checks the navigation component frame by frame: requests, arrival, dashes, scaling, facing and
 * reset. A request is snapped to the surface, asks the state machine to run and hands the point to
 * the agent; arrival is then tested in later frames and reported through eStop and an optional Lua
 * function. The tests make a walker on the shared test surface, call the component and step the
 * world by a fixed 0.02 s, so expected values follow from frame counts. Order matters for the stop
 * callback, which has to be set after the request.
 */
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>
#include <vector>

#include "NavigationFixture.hpp"
#include "engine/core/Time.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/LuaMonoBehavior.hpp"

namespace {

using eng::Vector3;

class NavigationCompTest : public test::NavigationFixture {
  protected:
    // A test that needed no scripts may have no manager, and asking for the instance just to
    // destroy it is avoided.
    ~NavigationCompTest() override {
        if (LuaManager::HasInstance()) LuaManager::DestroyInstance();
    }
    /// A script state for the script calls by name.
    LuaManager& Lua() {
        // The state is created on first use and then kept, so globals set by one call are still
        // there for the next.
        if (!LuaManager::Instance().LuaState_) LuaManager::Instance().Create();
        return LuaManager::Instance();
    }
    double LuaNumber(const char* global) {
        return Lua().DoString(std::string("return ") + global).at(0).ToNumber();
    }
};

float FlatDistance(Vector3 a, Vector3 b) {
    return test::FlatDistance(a, b);
}

// Arrival is "at most the stopping distance" away: at the distance itself counts, a little beyond
// does not, and with a stopping distance of 0 the walker arrives by standing on the point.
TEST_F(NavigationCompTest, ArrivalIncludesTheStoppingDistanceItself) {
    struct Case {
        float stop;
        float away;
        bool arrived;
    };
    const Case cases[] = {{0, 0, true}, {0, 0.01f, false}, {0.5f, 0.5f, true}, {0.5f, 0.51f, false}};
    for (const Case& c : cases) {
        Walker w = MakeWalker({3, 0, 10});
        w.agent->stoppingDistance = c.stop;
        // The goal is set relative to the walker's actual position, because placing the agent may
        // have moved it slightly from the requested spot.
        ASSERT_TRUE(w.nav->SetNavDestination(w.Position() + Vector3(c.away, 0, 0), false));
        EXPECT_EQ(w.nav->HasArrived(), c.arrived) << c.stop << " " << c.away;
        // Destroy takes effect with the frame, so a step is needed before the next case makes a
        // walker at the same place.
        eng::GameObject::Destroy(w.go);
        world.Step();
    }

    Walker w = MakeWalker({3, 0, 10});
    w.agent->stoppingDistance = 0;
    int stops = 0;
    w.nav->eStop.Add([&] { ++stops; });
    const Vector3 goal = w.Position() + Vector3(2, 0, 0);
    ASSERT_TRUE(w.nav->SetNavDestination(goal, false));
    // The loop is bounded, so a walker that circles or stalls short of the point shows up as zero
    // stops.
    for (int i = 0; i < 100 && stops == 0; ++i) world.Step();
    EXPECT_EQ(stops, 1) << "the walker reached the point and stopped";
    EXPECT_FLOAT_EQ(FlatDistance(w.Position(), goal), 0);
    EXPECT_EQ(w.fsm->current_state_, eAS_Stand);
}

TEST_F(NavigationCompTest, ArrivalIsNeverTestedInTheFirstFrameAndNotifiesInOrder) {
    Walker w = MakeWalker({3, 0, 10});
    auto marker = eng::GameObject::Create("marker");
    w.nav->effect_ = marker;

    // The script callback looks at the state machine from inside the call.
    static AvartarStateManager* fsm = nullptr;
    // A function given to lua_register can't capture, so the state machine reaches it through a
    // static pointer that is set anew here.
    fsm = w.fsm;
    // The -1 tells a callback that never ran apart from one that saw a real state.
    Lua().DoString("arrived = 0; stateAtCallback = -1");
    lua_register(Lua().LuaState_, "StateNow", [](lua_State* L) {
        lua_pushinteger(L, fsm->current_state_);
        return 1;
    });
    Lua().DoString("function OnArrive() arrived = arrived + 1; stateAtCallback = StateNow() end");

    struct AtStop {
        bool hadPath;
        bool markerShown;
        eAS state;
    };
    std::vector<AtStop> stops;
    // The listener copies what it sees at the moment of the call; checking after the step would
    // show just the final state.
    w.nav->eStop.Add([&] {
        stops.push_back({w.agent->hasPath(), marker->activeSelf(), w.fsm->current_state_});
    });

    // Already standing on the point: within the stopping distance at once.
    ASSERT_TRUE(w.nav->SetNavDestination(w.Position(), false));
    // The name has to be set after the request, because a request clears it.
    w.nav->SetLuaCallbackOnStop("OnArrive");
    EXPECT_TRUE(w.nav->HasArrived());
    // The walker enters the run state although it has already arrived; the stop is left to a later
    // frame.
    EXPECT_EQ(w.fsm->current_state_, eAS_Run);

    world.Step();
    EXPECT_TRUE(w.nav->GetHasDestination()) << "the first frame after a request is skipped";
    EXPECT_TRUE(stops.empty());

    world.Step();
    EXPECT_FALSE(w.nav->GetHasDestination());
    ASSERT_EQ(stops.size(), 1u);
    // eStop first, then the path is cleared and the marker hidden, then the state machine, then
    // the script callback by name.
    EXPECT_TRUE(stops[0].hadPath);
    EXPECT_TRUE(stops[0].markerShown);
    EXPECT_EQ(stops[0].state, eAS_Run);
    EXPECT_FALSE(w.agent->hasPath());
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_EQ(w.fsm->current_state_, eAS_Stand);
    EXPECT_EQ(LuaNumber("arrived"), 1);
    // Standing was already in force when the script ran, so the state machine changes before the
    // call by name.
    EXPECT_EQ(LuaNumber("stateAtCallback"), eAS_Stand);

    // Further frames must not report the same arrival again.
    world.Step(5);
    EXPECT_EQ(stops.size(), 1u);
    EXPECT_EQ(LuaNumber("arrived"), 1);
}

TEST_F(NavigationCompTest, WalksToTheSnappedPointAndArrives) {
    Walker w = MakeWalker({3, 0, 10});
    bool stopped = false;
    w.nav->eStop.Add([&] { stopped = true; });
    // Across the bridge to the other floor; the point is a little above the surface.
    ASSERT_TRUE(w.nav->SetNavDestination({16, 1.5f, 17}, false));
    EXPECT_NEAR(w.nav->destination_.y, 0, test::kHeightSlack);
    EXPECT_TRUE(w.nav->HasRunDestination());
    // The run destination is the snapped point, not the one that was asked for at height 1.5.
    EXPECT_EQ(w.nav->RunDestination(), w.nav->destination_);
    ASSERT_TRUE(world.StepUntil([&] { return stopped; }, 500));
    // The walker stops within its stopping distance of 0.1, so the tolerance of 0.2 leaves room
    // for that and for the snap.
    EXPECT_LT(FlatDistance(w.Position(), {16, 0, 17}), 0.2f);
    EXPECT_EQ(w.fsm->current_state_, eAS_Stand);
}

TEST_F(NavigationCompTest, RefusedRequestsKeepTheRunningDestination) {
    Walker w = MakeWalker({3, 0, 10});
    ASSERT_TRUE(w.nav->SetNavDestination({5, 0, 12}, false));
    const Vector3 running = w.nav->destination_;
    // More than 10 units from any walkable surface.
    EXPECT_FALSE(w.nav->SetNavDestination({3, 0, 60}, false));
    // This point is right above the walker, but 25 units up, which shows that height counts
    // towards the reach.
    EXPECT_FALSE(w.nav->SetNavDestination({3, 25, 10}, false));
    EXPECT_TRUE(w.nav->GetHasDestination());
    EXPECT_EQ(w.nav->destination_, running);
    EXPECT_TRUE(w.agent->hasPath());
    // Both copies of the goal have to survive a refusal, the component's and the agent's.
    EXPECT_LT(FlatDistance(w.agent->GetDestination(), running), 0.01f);
}

TEST_F(NavigationCompTest, RequestFailuresChangeNothing) {
    Walker w = MakeWalker({3, 0, 10});
    test::LogCapture logs;

    // A disabled agent refuses the request, and enabling it again restores the walker for the
    // cases that follow.
    w.agent->SetEnabled(false);
    EXPECT_FALSE(w.nav->SetNavDestination({5, 0, 10}, false));
    w.agent->SetEnabled(true);

    // No state machine on the object.
    eng::GameObject* bare = eng::GameObject::Create("bare");
    bare->transform()->SetPosition({4, 0, 12});
    bare->AddComponent<eng::NavMeshAgent>();
    // The component works without a state machine until a request is made, which is then refused
    // with a warning.
    auto* bareNav = bare->AddComponent<NavigationComp>();
    world.Step();
    EXPECT_FALSE(bareNav->SetNavDestination({5, 0, 10}, false));
    EXPECT_TRUE(logs.Contains(eng::LogType::Warning, "SetNavDestination 找不到AvartarStateManager"));

    // The action state refuses: a dead character does not walk.
    w.fsm->GotoState(eAS_Die);
    // The name is set before the request to show that even a refused request clears it. The
    // clearing comes before the state machine is asked, so this is the one thing that does change.
    w.nav->SetLuaCallbackOnStop("Later");
    EXPECT_FALSE(w.nav->SetNavDestination({5, 0, 10}, false));
    EXPECT_FALSE(w.nav->GetHasDestination());
    EXPECT_EQ(w.nav->GetLuaCallbackOnStop(), "") << "cleared before the state was asked";
}

TEST_F(NavigationCompTest, SettingTheStopCallbackBeforeARequestHasNoEffect) {
    Walker w = MakeWalker({3, 0, 10});
    // A caller that sets the name first loses it: the accepted request starts with an empty
    // callback.
    w.nav->SetLuaCallbackOnStop("OnArrive");
    ASSERT_TRUE(w.nav->SetNavDestination({3.5f, 0, 10}, false));
    EXPECT_EQ(w.nav->GetLuaCallbackOnStop(), "");
}

TEST_F(NavigationCompTest, TwoDimensionalModeDropsTheHeight) {
    Walker w = MakeWalker({3, 0, 10});
    // 12 units up is out of reach of the surface unless the height is dropped.
    EXPECT_FALSE(w.nav->SetNavDestination({5, 12, 10}, false));
    // In this mode the requested height 12 is replaced before the surface is searched, so the same
    // point that was refused above is now within reach.
    Helper::SetIs2DSource([] { return true; });
    ASSERT_TRUE(w.nav->SetNavDestination({5, 12, 10}, false));
    EXPECT_LT(FlatDistance(w.nav->destination_, {5, 0, 10}), 0.01f);
    EXPECT_NEAR(w.nav->destination_.y, 0, test::kHeightSlack);
}

TEST_F(NavigationCompTest, WithoutTheTerrainGeometryNoAreaMaskIsMadeAndEveryRequestFails) {
    // The geometry is removed before the walker is made, since enabling the component runs a
    // ground snap that would otherwise create the mask.
    Helper::tTerrainGeometry_.Reset();
    test::LogCapture logs;
    Walker w = MakeWalker({3, 0, 10});
    EXPECT_EQ(NavigationComp::m_navLayer, 0);
    EXPECT_FALSE(w.nav->SetNavDestination({5, 0, 10}, false));
    EXPECT_FALSE(w.nav->SetNavDestination({6, 0, 10}, false));
    // Said once per component: a second walker says it too.
    Walker other = MakeWalker({4, 0, 11});
    EXPECT_FALSE(other.nav->SetNavDestination({5, 0, 10}, false));
    // The first walker made two failing requests and the second made one, but each component logs
    // once, giving 2.
    EXPECT_EQ(logs.Count("no area mask yet (no ground snap has run with Helper.tTerrainGeometry_ set)"), 2);

    // Once a ground snap runs with the geometry set, the mask is the bit of "Walkable".
    Helper::tTerrainGeometry_ = terrain;
    // The dash is used for its ground snap, which creates the mask as a side effect. A duration of
    // 0 leaves no dash running.
    w.nav->StartDash({4, 0, 10}, 0);
    EXPECT_EQ(NavigationComp::m_navLayer, 1 << eng::NavMesh::GetAreaFromName("Walkable"));
    EXPECT_TRUE(w.nav->SetNavDestination({5, 0, 10}, false));
    EXPECT_EQ(logs.Count("no area mask yet"), 2);
}

TEST_F(NavigationCompTest, ACharacterOffTheSurfaceIsPutBackAndTheRequestGoesOn) {
    // In the gap between the floors: the agent cannot place itself there.
    Walker w = MakeWalker({10, 0, 5});
    EXPECT_FALSE(w.agent->isOnNavMesh());
    EXPECT_GT(FlatDistance(w.Position(), {10, 0, 5}), 1.5f) << "enabling snapped the object";
    // Capturing starts after the walker is made, so the warning found below comes from the
    // request.
    test::LogCapture logs;
    EXPECT_TRUE(w.nav->SetNavDestination({3, 0, 5}, false));
    EXPECT_TRUE(logs.Contains(eng::LogType::Warning, " SetNavDestination walker  "));
    // The request places the agent back on the surface first and then continues, so the caller
    // needs no second attempt.
    EXPECT_TRUE(w.agent->isOnNavMesh());
    EXPECT_TRUE(w.nav->GetHasDestination());
}

TEST_F(NavigationCompTest, AFailedGroundSnapLeavesTheCharacterWhereItIs) {
    Walker w = MakeWalker({3, 0, 10});
    test::LogCapture logs;
    const Vector3 before = w.Position();
    // The target at z 60 is beyond the surface, so the snap fails, no dash starts and the position
    // stays exactly the same.
    w.nav->StartDash({3, 0, 60}, 0.5f);
    EXPECT_FALSE(w.nav->IsDashing());
    EXPECT_EQ(w.Position(), before);
    EXPECT_TRUE(logs.Contains(eng::LogType::Error, "AdjustPosition failed "));
}

TEST_F(NavigationCompTest, DirectionRequestsAimJustAheadAndHideTheMarker) {
    Walker w = MakeWalker({3, 0, 10});
    auto marker = eng::GameObject::Create("marker");
    w.nav->effect_ = marker;
    // Frame time 0.02 s times the look-ahead 100: two units ahead.
    w.nav->SetNavDirection({1, 0, 0}, false);
    EXPECT_TRUE(w.nav->direction_moving_);
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_LT(FlatDistance(w.nav->destination_, w.Position() + Vector3(2, 0, 0)), 0.05f);
    // Only Reset clears the flag.
    w.nav->Stop();
    // Stop ends the walk but leaves this flag set, so it doesn't tell whether the character is
    // moving now.
    EXPECT_TRUE(w.nav->direction_moving_);
}

TEST_F(NavigationCompTest, WritingHasDestinationFalseNotifiesButKeepsThePath) {
    Walker w = MakeWalker({3, 0, 10});
    int stops = 0;
    w.nav->eStop.Add([&] { ++stops; });
    ASSERT_TRUE(w.nav->SetNavDestination({6, 0, 12}, false));
    // Writing the flag fires eStop like an arrival but doesn't touch the agent, which keeps its
    // path. Stop or an arrival is needed to clear that as well.
    w.nav->SetHasDestination(false);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(w.agent->hasPath());
    // Setting the flag to true is silent; the notification belongs to the change to false.
    w.nav->SetHasDestination(true);
    EXPECT_EQ(stops, 1);
}

TEST_F(NavigationCompTest, ShortDashTeleportsAtOnce) {
    Walker w = MakeWalker({3, 0, 10});
    // A duration this short counts as immediate, so the walker is on the target before a frame has
    // run.
    w.nav->StartDash({6, 0, 10}, 0.0005f);
    EXPECT_FALSE(w.nav->IsDashing());
    EXPECT_LT(FlatDistance(w.Position(), {6, 0, 10}), 0.01f);
}

TEST_F(NavigationCompTest, DashMovesLinearlyInTimeAndKeepsTheRunningDestination) {
    Walker w = MakeWalker({3, 0, 10});
    // The walk goes on beneath the dash, so it is slowed until the measured movement is the dash's
    // alone.
    w.agent->speed = 0.001f;  // the walk itself hardly moves
    ASSERT_TRUE(w.nav->SetNavDestination({3, 0, 18}, false));
    const Vector3 walkTo = w.agent->GetDestination();
    w.nav->StartDash({7, 0, 10}, 0.5f);
    ASSERT_TRUE(w.nav->IsDashing());
    EXPECT_EQ(w.nav->m_dashDurationTime, 0.5f);

    // 13 frames of 0.02 s are 0.26 s, or 52 % of the dash. Of the 4 units 2.08 are covered, so x
    // is 5.08.
    world.Step(13);  // 0.26 s of 0.5
    EXPECT_NEAR(w.Position().x, 3 + 4 * 0.26f / 0.5f, 0.01f);
    EXPECT_TRUE(w.nav->IsDashing());
    // 26 frames make 0.52 s, past the duration of 0.5, so the position is clamped to the target
    // instead of overshooting.
    world.Step(13);  // past the end: exactly on the target
    EXPECT_FALSE(w.nav->IsDashing());
    EXPECT_LT(FlatDistance(w.Position(), {7, 0, 10}), 0.01f);
    // The dash moves the character without replacing the walk, which goes on to the same goal
    // afterwards.
    EXPECT_TRUE(w.nav->GetHasDestination());
    EXPECT_TRUE(w.agent->hasPath());
    EXPECT_LT(FlatDistance(w.agent->GetDestination(), walkTo), 0.01f);
}

TEST_F(NavigationCompTest, SizeChangesComposeWhileRunning) {
    Walker w = MakeWalker({3, 0, 10});
    w.nav->SetScale(2, 1);
    // 25 frames are 0.5 s of the one-second change from 1 to 2, so the scale is 1.5.
    world.Step(25);  // half-way
    EXPECT_NEAR(w.go->transform()->GetLocalScale().x, 1.5f, 1e-3f);
    w.nav->SetScale(2, 1);
    // A second request multiplies the scale being aimed at, not the current one: 2 * 2 = 4. The
    // speed covers what is left in one second, 4 - 1.5 = 2.5.
    EXPECT_FLOAT_EQ(w.nav->m_scaleValue, 4);
    EXPECT_FLOAT_EQ(w.nav->m_scaleSpeed, 2.5f);
    // 60 frames are 1.2 s, enough to finish. The scale ends at exactly 4, without overshoot, and
    // the working values go back to 1.
    world.Step(60);
    EXPECT_EQ(w.go->transform()->GetLocalScale(), Vector3(4));
    EXPECT_FALSE(w.nav->m_isScaling);
    EXPECT_EQ(w.nav->m_scaleValue, 1);
    EXPECT_EQ(w.nav->m_scaleSpeed, 1);
}

TEST_F(NavigationCompTest, SizeChangesNotifyTheScriptsEveryFrameOrOnceWhenImmediate) {
    Walker w = MakeWalker({3, 0, 10});
    w.go->AddComponent<LuaDataComp>()->UID = "4242";
    Lua().DoString(
        "calls = 0; function ModelUILC_OnModelUpdateScale(uid) calls = calls + 1; lastUid = uid end");

    // 0.005 s is short enough to apply the scale at once, inside the call and without a frame.
    w.nav->SetScale(1.5f, 0.005f);
    EXPECT_EQ(w.go->transform()->GetLocalScale(), Vector3(1.5f));
    EXPECT_FALSE(w.nav->m_isScaling);
    EXPECT_EQ(w.nav->m_scaleValue, 1.5f) << "an immediate change keeps the applied scale";
    // The immediate change notified the scripts once, from SetScale itself; later frames add no
    // calls.
    world.Step(3);
    EXPECT_EQ(LuaNumber("calls"), 1);
    EXPECT_EQ(Lua().DoString("return lastUid").at(0).ToString(), "4242");

    // Growing over 0.1 s: about 5 frames, each notified, the last included.
    w.nav->SetScale(2, 0.1f);
    int frames = 0;
    // The cap of 20 frames keeps a change that never ends from hanging the test.
    while (w.nav->m_isScaling && frames < 20) {
        world.Step();
        ++frames;
    }
    // 0.1 s at 0.02 s a frame is five frames. Rounding in the summed steps may need a sixth.
    EXPECT_GE(frames, 5);
    EXPECT_LE(frames, 6);
    // The factor of 2 applies to the kept scale of 1.5, giving 3.
    EXPECT_EQ(w.go->transform()->GetLocalScale(), Vector3(3));
    EXPECT_EQ(LuaNumber("calls"), 1 + frames);
}

TEST_F(NavigationCompTest, FacingRulesEndRotationsByState) {
    Walker w = MakeWalker({3, 0, 10});
    auto* target = eng::GameObject::Create("target");
    target->transform()->SetPosition({8, 0, 10});  // to the right: the character faces +z
    int ends = 0;
    w.nav->eStopRotation.Add([&] { ++ends; });

    // Kept facing is for running: standing ends it in the next frame.
    w.nav->SetRotationTarget(target, true);
    // While the component turns the character, the agent's own turning is off so that the two
    // don't fight; it comes back when the rotation ends.
    EXPECT_FALSE(w.agent->updateRotation);
    world.Step();
    EXPECT_FALSE(w.nav->m_isRotating);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(w.agent->updateRotation);

    // Plain facing turns while standing, 10 degrees a frame, and ends once the character runs.
    w.nav->SetRotationTarget(target, false);
    world.Step();
    EXPECT_TRUE(w.nav->m_isRotating);
    // The target is 90 degrees to the right, so one frame at 10 degrees leaves the character at
    // 10.
    EXPECT_NEAR(w.go->transform()->GetEulerAngles().y, 10, 0.1f);
    // The run state started by this request ends the plain facing in the next frame, which is the
    // second notification.
    ASSERT_TRUE(w.nav->SetNavDestination({6, 0, 16}, false));
    world.Step();
    EXPECT_FALSE(w.nav->m_isRotating);
    EXPECT_EQ(ends, 2);
}

TEST_F(NavigationCompTest, PlainFacingEndsWithinThreeDegrees) {
    Walker w = MakeWalker({3, 0, 10});
    auto* target = eng::GameObject::Create("target");
    target->transform()->SetPosition({8, 0, 10});  // 90 degrees to the right
    w.nav->SetRotationTarget(target, false);
    // Nine steps of 10 degrees cover the whole 90.
    world.Step(9);
    EXPECT_NEAR(w.go->transform()->GetEulerAngles().y, 90, 0.1f);
    EXPECT_TRUE(w.nav->m_isRotating) << "the angle before this frame's step was still 10";
    // This frame starts with an angle of 0, inside the three-degree limit, so the rotation ends.
    world.Step();
    EXPECT_FALSE(w.nav->m_isRotating);
}

TEST_F(NavigationCompTest, ALostTargetWhileRunningEndsTheRotationTwice) {
    Walker w = MakeWalker({3, 0, 4});
    auto* target = eng::GameObject::Create("target");
    target->transform()->SetPosition({3, 0, 18});
    int ends = 0;
    w.nav->eStopRotation.Add([&] { ++ends; });
    ASSERT_TRUE(w.nav->SetNavDestination({3, 0, 18}, false));
    w.nav->SetRotationTarget(target, true);
    world.Step(2);
    EXPECT_TRUE(w.nav->m_isRotating);
    // The target goes at once instead of at the end of the frame, so the next update already finds
    // it missing.
    eng::GameObject::DestroyImmediate(target);
    // One frame reports two ends, so a listener on eStopRotation has to cope with repeated calls.
    world.Step();
    // Gone target, then the plain-facing rule for a running character.
    EXPECT_EQ(ends, 2);
}

struct AttackFacingCase {
    const char* name;
    Vector3 target;  // relative to the character, which faces +z
    bool turns;
};

class AttackFacingTest : public NavigationCompTest, public ::testing::WithParamInterface<AttackFacingCase> {};

TEST_P(AttackFacingTest, SnapsRoundOnlyWhenTheTargetLeavesTheHitRectangle) {
    const AttackFacingCase& c = GetParam();
    Walker w = MakeWalker({4, 0, 10});
    auto* target = eng::GameObject::Create("target");
    // The offset is added to the placed position, so a small shift from the surface snap doesn't
    // change the case.
    target->transform()->SetPosition(w.Position() + c.target);

    // A general attack whose skill faces its target at once; the hit rectangle is 2 wide and
    // 5 long, shrunk to 80 %: |x| up to 0.8, z up to 4.
    schemes::Skill::Item skill;
    skill.set_damageparameter1(2);
    skill.set_damageparameter2(2);
    skill.set_damageparameter3(5);
    skill.set_damageparameter4(1);
    ASSERT_TRUE(w.fsm->GotoState(eAS_GeneralAttack));
    // The attack is prepared by hand: it needs a skill, an uninterrupted state and a target before
    // the frame runs.
    w.fsm->CurrentState()->skill_item_ = &skill;
    w.fsm->CurrentState()->Interrupted = false;
    w.fsm->target_ = target->transform();
    ASSERT_TRUE(w.fsm->IsAttacking());

    world.Step();
    const Vector3 forward = w.go->transform()->GetForward();
    if (c.turns) {
        // Height is left out because the character turns around the vertical axis alone.
        const Vector3 flat = eng::Math::Normalize(Vector3(c.target.x, 0, c.target.z));
        // A dot product of unit vectors above 0.9999 means less than one degree between them, so
        // the turn was completed in a single frame.
        EXPECT_GT(glm::dot(forward, flat), 0.9999f) << c.name;
    } else {
        EXPECT_GT(forward.z, 0.9999f) << c.name;
    }
    // The skill lives on the stack, so the state has to let go of it before the walker is torn
    // down.
    w.fsm->CurrentState()->skill_item_ = nullptr;
}

// The limits are 0.8 to the side and 4 ahead. (0.5, 3) is inside; 4.5 is too far ahead, 1.2 too
// far to the side, and a negative z is behind however close it is.
INSTANTIATE_TEST_SUITE_P(Cases, AttackFacingTest,
                         ::testing::Values(AttackFacingCase{"behind", {0, 0, -3}, true},
                                           AttackFacingCase{"inside", {0.5f, 0, 3}, false},
                                           AttackFacingCase{"too far ahead", {0.3f, 0, 4.5f}, true},
                                           AttackFacingCase{"beside the width", {1.2f, 0, 2}, true},
                                           AttackFacingCase{"behind and close", {0.2f, 0, -0.5f}, true}),
                         [](const auto& param_info) {
                             // GoogleTest accepts letters, digits and underscores in parameter
                             // names, so the spaces are replaced: too_far_ahead.
                             std::string n = param_info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

TEST_F(NavigationCompTest, EnablingPutsTheCharacterBackAndDrivesTheAgent) {
    Walker w = MakeWalker({3, 0, 10});
    // The agent follows the component's enabled state in both directions, so callers switch just
    // the component.
    w.nav->SetEnabled(false);
    EXPECT_FALSE(w.agent->GetEnabled());
    // The character is moved while the agent is off. Enabling has to find the nearest surface,
    // which lies more than 1.5 units from the gap's middle.
    w.go->transform()->SetPosition({10, 3, 10});  // above the gap
    w.nav->SetEnabled(true);
    EXPECT_TRUE(w.agent->GetEnabled());
    EXPECT_TRUE(w.agent->isOnNavMesh());
    EXPECT_GT(FlatDistance(w.Position(), {10, 0, 10}), 1.5f);
}

TEST_F(NavigationCompTest, SwitchingAgentsHandsTheTurningOver) {
    Walker w = MakeWalker({3, 0, 10});
    auto* mount = eng::GameObject::Create("mount");
    mount->transform()->SetPosition({3, 0, 12});
    auto* mountAgent = mount->AddComponent<eng::NavMeshAgent>();
    auto* target = eng::GameObject::Create("target");
    target->transform()->SetPosition({8, 0, 10});

    // An object without an agent is ignored and the current agent stays in use.
    w.nav->SetNavAgent(eng::GameObject::Create("no agent"));
    EXPECT_EQ(w.nav->nav_mesh_agent_.Get(), w.agent);

    w.nav->SetRotationTarget(target, false);
    // The switch happens during a rotation. The old agent gets its own turning back and the new
    // one has it taken away, otherwise the mount would turn against the component.
    w.nav->SetNavAgent(mount);
    EXPECT_EQ(w.nav->nav_mesh_agent_.Get(), mountAgent);
    EXPECT_TRUE(w.agent->updateRotation);
    EXPECT_FALSE(mountAgent->updateRotation);
}

TEST_F(NavigationCompTest, ResetReturnsToTheDefaultsButKeepsTheStateMachine) {
    Walker w = MakeWalker({3, 0, 10});
    auto* target = eng::GameObject::Create("target");
    target->transform()->SetPosition({8, 0, 10});
    w.nav->eStop.Add([] {});
    w.nav->eStopRotation.Add([] {});
    w.nav->run_speed_ = 3;
    w.nav->rotate_speed = 4;
    // These calls leave a walk, a rotation, a dash and a size change running at once, so Reset has
    // something to undo in each.
    w.nav->SetNavDirection({1, 0, 0}, false);
    w.nav->SetRotationTarget(target, true);
    w.nav->StartDash({6, 0, 10}, 2);
    w.nav->SetScale(2, 1);
    w.nav->SetLuaCallbackOnStop("x");

    // As the helper library's pooled set-up reaches it: by the type's message.
    const auto* reset = w.nav->GetTypeInfo()->FindMessage("Reset");
    ASSERT_TRUE(reset);
    (*reset)(*w.nav, {});
    // The agent reference is dropped, so the component has to get an agent again before it is
    // reused.
    EXPECT_FALSE(w.nav->nav_mesh_agent_);
    EXPECT_TRUE(w.nav->eStop.Empty());
    EXPECT_TRUE(w.nav->eStopRotation.Empty());
    EXPECT_FALSE(w.nav->m_isRotating || w.nav->m_keepRotate || w.nav->m_isDashing || w.nav->m_isScaling);
    EXPECT_FALSE(w.nav->direction_moving_ || w.nav->GetHasDestination() || w.nav->m_skipDestinationStop);
    EXPECT_EQ(w.nav->destination_, Vector3(0));
    EXPECT_EQ(w.nav->GetLuaCallbackOnStop(), "");
    EXPECT_EQ(w.nav->run_speed_, 100);
    EXPECT_EQ(w.nav->rotate_speed, 10);
    // The state machine sits on the same object and stays valid, so it is the one reference that
    // Reset keeps here.
    EXPECT_EQ(w.nav->m_fsm.Get(), w.fsm);
    // SetRotationTarget had switched this off. Reset has to restore it before letting go of the
    // agent, since afterwards it can't reach it.
    EXPECT_TRUE(w.agent->updateRotation) << "the pooled agent turns the character again";
}

}  // namespace
