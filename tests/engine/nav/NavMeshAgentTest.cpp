/*
 * Walks agents over a small test surface and checks how they are placed, plan, move, stop, warp
 * and cope with a surface that goes away. SetDestination plans within the call, so path, status
 * and remaining distance can be read straight after it; the world's 0.02 s steps then move the
 * agent's transform. The active surface is shared by all agents and must be in place before one is
 * created, which is why the fixture sets it up first and resets it after each test.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Prefab.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/nav/NavTestSurface.hpp"
#include "engine/nav/NavigationTypes.hpp"
#include "support/TestWorld.hpp"

using namespace eng;

namespace {

struct NavMeshAgentTest : ::testing::Test {
    void SetUp() override { surface = test::ActivateTestSurface(); }
    void TearDown() override { NavMesh::Reset(); }

    // The position is set before the component is added, because the agent looks for the surface
    // around its object as soon as it is enabled. The other way round it would be placed from
    // wherever a new object starts.
    NavMeshAgent* MakeAgent(Vector3 at) {
        GameObject* go = GameObject::Create("walker");
        go->transform()->SetPosition(at);
        return go->AddComponent<NavMeshAgent>();
    }

    test::TestWorld world{0.02};
    // Keeps the surface alive for the whole test, even while it is not the active one.
    std::shared_ptr<NavMesh> surface;
};

TEST_F(NavMeshAgentTest, PlacedOnTheSurfaceWhenEnabled) {
    NavMeshAgent* agent = MakeAgent({4, 0.5f, 10});
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_NEAR(agent->transform()->GetPosition().y, 0, test::kHeightSlack) << "snapped down onto the floor";

    agent->SetEnabled(false);
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->SetDestination({6, 0, 10}));
    agent->SetEnabled(true);
    EXPECT_TRUE(agent->isOnNavMesh());

    // Too far from the surface to be placed: the agent exists but stays off it, and its calls
    // return false with a warning.
    NavMeshAgent* lost = MakeAgent({50, 0, 50});
    EXPECT_FALSE(lost->isOnNavMesh());
    EXPECT_TRUE(world.Logs().Contains(LogType::Warning, "not close enough to the NavMesh"));
    EXPECT_FALSE(lost->SetDestination({4, 0, 10}));
    EXPECT_TRUE(world.Logs().Contains(LogType::Warning, "SetDestination can only be called"));
}

TEST_F(NavMeshAgentTest, WalksToTheDestinationAndStopsAtTheStoppingDistance) {
    NavMeshAgent* agent = MakeAgent({2, 0, 10});
    agent->stoppingDistance = 0.5f;
    ASSERT_TRUE(agent->SetDestination({6, 0, 10}));
    EXPECT_TRUE(agent->hasPath());
    EXPECT_FALSE(agent->pathPending());
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
    // From x = 2 to x = 6 is 4: the distance runs to the destination itself and does not subtract
    // the stopping distance.
    EXPECT_NEAR(agent->GetRemainingDistance(), 4, 1e-3f);
    EXPECT_NEAR(test::FlatDistance(agent->GetDestination(), Vector3(6, 0, 10)), 0, 1e-3f);

    // Accelerates: never faster than acceleration allows, never above speed.
    float lastSpeed = 0;
    for (int i = 0; i < 10; ++i) {
        world.Step();
        float v = glm::length(agent->GetVelocity());
        // One frame may add at most acceleration times 0.02 s to the speed; the extra 1e-3 is for
        // rounding.
        EXPECT_LE(v, lastSpeed + agent->acceleration * 0.02f + 1e-3f);
        EXPECT_LE(v, agent->speed + 1e-3f);
        lastSpeed = v;
    }
    EXPECT_GT(agent->transform()->GetPosition().x, 2.f);

    auto arrived = [&] { return agent->GetRemainingDistance() <= agent->stoppingDistance; };
    ASSERT_TRUE(world.StepUntil(arrived, 500));
    // A few more frames show that the agent has really halted and does not creep on. It must end
    // between 0.49 and 0.5 from the destination.
    world.Step(5);
    Vector3 p = agent->transform()->GetPosition();
    float left = glm::distance(p, agent->GetDestination());
    EXPECT_LE(left, agent->stoppingDistance);
    EXPECT_GT(left, agent->stoppingDistance - 0.01f) << "halts at the stopping distance, not at the end";
    EXPECT_EQ(agent->GetVelocity(), Vector3(0));
    EXPECT_TRUE(agent->hasPath()) << "the path stays until it is reset";
    EXPECT_NEAR(agent->transform()->GetEulerAngles().y, 90, 1) << "turned to face +x";

    agent->ResetPath();
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->GetRemainingDistance(), 0);
    // Without a path the destination falls back to the agent's own place.
    EXPECT_EQ(agent->GetDestination(), agent->GetNextPosition());
}

TEST_F(NavMeshAgentTest, ReachesTheEndExactlyWithoutStoppingDistanceAndTakesTheStep) {
    NavMeshAgent* agent = MakeAgent({1, 0, 10});
    ASSERT_TRUE(agent->SetDestination({4, 0.3f, 4}));
    // Read back from the agent because the stored point lies on the surface and may differ
    // slightly in height from the one asked for. That makes the exact comparison below possible.
    Vector3 destination = agent->GetDestination();
    ASSERT_TRUE(world.StepUntil(
        [&] {
            // Velocity alone would not do, as it is also zero before the first step.
            return agent->GetVelocity() == Vector3(0) && agent->transform()->GetPosition() == destination;
        },
        1000));
    EXPECT_NEAR(agent->transform()->GetPosition().y, 0.3f, test::kHeightSlack) << "up on the step";
    EXPECT_EQ(agent->GetRemainingDistance(), 0);
}

TEST_F(NavMeshAgentTest, WalksAroundTheGapAndHonoursItsAreaMask) {
    NavMeshAgent* agent = MakeAgent({2, 0, 10});
    agent->speed = 8;
    agent->acceleration = 50;
    ASSERT_TRUE(agent->SetDestination({18, 0, 10}));
    float maxZ = 0;
    ASSERT_TRUE(world.StepUntil(
        [&] {
            // The condition doubles as a probe: whenever it runs, it notes the largest z so far
            // and checks that the agent passes the gap around x = 10 only at z = 14 or beyond.
            maxZ = std::max(maxZ, agent->transform()->GetPosition().z);
            Vector3 p = agent->transform()->GetPosition();
            if (p.x > 8.5f && p.x < 11.5f) {
                EXPECT_GE(p.z, 14.f) << "walked over the gap";
            }
            return test::FlatDistance(p, Vector3(18, 0, 10)) < 1e-3f;
        },
        1000));
    EXPECT_GT(maxZ, 14.f);

    NavMeshAgent* walkableOnly = MakeAgent({2, 0, 10});
    // The mask has one bit per area. With the Walkable bit alone the way across is closed, so the
    // path is partial and ends on the near side, below x = 8.
    walkableOnly->areaMask = 1 << NavMesh::GetAreaFromName("Walkable");
    ASSERT_TRUE(walkableOnly->SetDestination({18, 0, 10}));
    EXPECT_EQ(walkableOnly->pathStatus(), NavMeshPathStatus::PathPartial);
    EXPECT_LT(walkableOnly->GetDestination().x, 8.f) << "the destination is the nearest reachable point";
}

TEST_F(NavMeshAgentTest, WarpTeleportsOntoTheSurfaceAndDropsThePath) {
    NavMeshAgent* agent = MakeAgent({2, 0, 10});
    ASSERT_TRUE(agent->SetDestination({6, 0, 10}));
    world.Step(3);
    // The target is on the other side of the gap and half a unit up; Warp needs no path to it and
    // still lands on the floor.
    ASSERT_TRUE(agent->Warp({18, 0.5f, 2}));
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->GetVelocity(), Vector3(0));
    Vector3 p = agent->transform()->GetPosition();
    EXPECT_NEAR(p.x, 18, 1e-3f);
    EXPECT_NEAR(p.y, 0, test::kHeightSlack);
    world.Step(3);
    EXPECT_EQ(agent->transform()->GetPosition(), p) << "no path, no motion";

    // A failed warp leaves the agent where it was, still on the surface.
    EXPECT_FALSE(agent->Warp({50, 0, 50}));
    EXPECT_EQ(agent->transform()->GetPosition(), p);
    EXPECT_TRUE(agent->isOnNavMesh());
}

TEST_F(NavMeshAgentTest, MovedTransformReplansFromTheNewPlace) {
    NavMeshAgent* agent = MakeAgent({2, 0, 10});
    ASSERT_TRUE(agent->SetDestination({6, 0, 2}));
    agent->transform()->SetPosition({18, 0, 10});  // someone else moves the object
    world.Step();
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_TRUE(agent->hasPath());
    // The straight line from (18, 10) to (6, 2) is about 14.4, so more than 16 proves a detour.
    EXPECT_GT(agent->GetRemainingDistance(), 16.f) << "now it has to go round over the bridge";
}

TEST_F(NavMeshAgentTest, SurfaceChangesPlaceAgentsAgain) {
    NavMeshAgent* agent = MakeAgent({2, 0, 10});
    ASSERT_TRUE(agent->SetDestination({6, 0, 10}));
    // The agent loses its place and path within this call, before any step, and gets its place
    // back just as directly when a surface is activated again.
    NavMesh::SetActive(nullptr);
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->hasPath());
    world.Step(2);  // nothing to walk on, nothing happens
    test::ActivateTestSurface();
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_TRUE(agent->SetDestination({6, 0, 10}));
}

TEST_F(NavMeshAgentTest, UpdateRotationOffLeavesTheFacing) {
    NavMeshAgent* agent = MakeAgent({2, 0, 10});
    agent->updateRotation = false;
    ASSERT_TRUE(agent->SetDestination({6, 0, 10}));
    world.Step(20);
    EXPECT_TRUE(Math::Approximately(agent->transform()->GetRotation(), Math::Identity));
    // Stopping takes effect at once: the position read here no longer changes, although the path
    // had not been walked to its end.
    agent->isStopped = true;
    Vector3 p = agent->transform()->GetPosition();
    world.Step(5);
    EXPECT_EQ(agent->transform()->GetPosition(), p);
}

TEST_F(NavMeshAgentTest, AngularSpeedLimitsTheTurn) {
    NavMeshAgent* agent = MakeAgent({6, 0, 10});
    agent->angularSpeed = 90;
    ASSERT_TRUE(agent->SetDestination({2, 0, 10}));  // straight behind: facing +z, going -x
    world.Step();
    // 90 degrees per second over one 0.02 s frame is 1.8 degrees of the 90 it has to turn.
    EXPECT_NEAR(Math::Angle(agent->transform()->GetRotation(), Math::Identity), 90 * 0.02f, 0.05f);
}

TEST_F(NavMeshAgentTest, RegisteredForTemplates) {
    // The type has to be registered before Instantiate can find "NavMeshAgent" by name.
    RegisterNavigationTypes();
    nlohmann::json description = {
        {"name", "monster"},
        {"position", {4, 0, 10}},
        {"components",
         {{{"type", "NavMeshAgent"}, {"speed", 6}, {"stoppingDistance", 1.5}, {"areaMask", 9}}}}};
    GameObject* go = Prefab::Instantiate(description);
    auto* agent = go->GetComponent<NavMeshAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->speed, 6);
    EXPECT_EQ(agent->stoppingDistance, 1.5f);
    // 9 is 1 + 8, so bits 0 and 3 are set.
    EXPECT_EQ(agent->areaMask, 9);
    EXPECT_TRUE(agent->isOnNavMesh());
}

TEST_F(NavMeshAgentTest, AgentsLeaveTheFrameLoopWithTheWorld) {
    MakeAgent({2, 0, 10});
    MakeAgent({3, 0, 10});
    EXPECT_EQ(NavMeshAgent::ActiveAgentCount(), 2u);
    // The agents made above must not be used after this. The active surface does survive, since
    // the new agent below finds it without another activation.
    Engine::Reset();
    EXPECT_EQ(NavMeshAgent::ActiveAgentCount(), 0u);
    // The reset engine is given the fixture's 0.02 s frame again, so ten steps are 0.2 s of
    // walking.
    Engine::Instance().UseManualClock(0.02);
    NavMeshAgent* agent = MakeAgent({2, 0, 10});
    ASSERT_TRUE(agent->SetDestination({6, 0, 10}));
    world.Step(10);
    EXPECT_GT(agent->transform()->GetPosition().x, 2.1f) << "a fresh engine moves agents too";
}

}  // namespace
