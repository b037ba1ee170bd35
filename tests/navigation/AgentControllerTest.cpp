/*
 * Tests agents that walk a route set by a click or handed over directly, and the component that
 * feeds their motion to an animator. The fixture lays colliders over the navigation surface's own
 * geometry, so a pointer ray hits the same floor the agents walk on. Clicks and animators come in
 * through static hooks that each test installs and the tear-down clears. The tests then step the
 * world and watch the agent's position, its stopped flag or the recorded parameters.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/nav/NavMeshAgent.hpp"
#include "engine/nav/NavTestSurface.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "src/navigation/AgentAnimator.hpp"
#include "src/navigation/AgentController.hpp"
#include "src/navigation/NavMeshExtensionTypes.hpp"
#include "src/navigation/PortalManager.hpp"
#include "support/TestWorld.hpp"

using namespace eng;
using namespace NavMeshExtension;

namespace {

struct AgentControllerTest : ::testing::Test {
    void SetUp() override {
        test::ActivateTestSurface();
        // Ground colliders matching the two floors.
        for (auto& source : test::TestSurfaceSources()) {
            GameObject* go = GameObject::Create("ground");
            go->AddComponent<MeshCollider>()->SetMesh(source.vertices, source.indices);
        }
    }
    void TearDown() override {
        // The hooks are static and the installed functions hold references to locals of the
        // finished test, so leaving them set would let a later test call into dead objects.
        AgentController::SetPointerSource(nullptr);
        AgentAnimator::SetAnimatorLookup(nullptr);
        NavMesh::Reset();
    }

    GameObject* MakeWalker(Vector3 at) {
        GameObject* go = GameObject::Create("walker");
        go->transform()->SetPosition(at);
        auto* agent = go->AddComponent<NavMeshAgent>();
        // At acceleration 100 the speed of 10 is reached in 0.1 seconds, which keeps the walks
        // short.
        agent->speed = 10;
        agent->acceleration = 100;
        agent->stoppingDistance = 0.1f;
        return go;
    }

    test::TestWorld world;
};

TEST_F(AgentControllerTest, ClickWalksThePortalRoute) {
    // A portal from the left floor to the right one.
    GameObject* portals = GameObject::Create("Portals");
    // The parent stays inactive until both ends are placed, so the manager first becomes active
    // with a complete portal below it.
    portals->SetActive(false);
    GameObject* group = GameObject::Create("Portal");
    group->transform()->SetParent(portals->transform());
    for (Vector3 at : {Vector3(7, 0, 1), Vector3(13, 0, 1)}) {
        GameObject* end = GameObject::Create("End");
        end->transform()->SetParent(group->transform());
        end->transform()->SetPosition(at);
    }
    portals->AddComponent<PortalManager>();
    portals->SetActive(true);

    GameObject* walker = MakeWalker({6, 0, 1});
    auto* controller = walker->AddComponent<AgentController>();
    controller->pointer = {{"name", "ClickMarker"}};
    bool clicked = false;
    // Delivers one downward ray at x = 14 and nothing from then on, so the route is set once and
    // the walk is not restarted every frame.
    AgentController::SetPointerSource([&]() -> std::optional<Ray> {
        if (clicked) return std::nullopt;
        clicked = true;
        return Ray({14, 50, 1}, {0, -1, 0});
    });
    world.Step();
    ASSERT_NE(AgentController::GetPointerObject(), nullptr);
    EXPECT_EQ(AgentController::GetPointerObject()->GetName(), "ClickMarker");
    EXPECT_NEAR(AgentController::GetPointerObject()->transform()->GetPosition().x, 14, 1e-3f);
    // The route runs (6, 0, 1), (7, 0, 1), (13, 0, 1), (14, 0, 1): a short walk to the entry, the
    // jump and a short walk from the exit.
    ASSERT_EQ(controller->GetRoute().size(), 4u) << "start, entry, exit, end";

    auto* agent = walker->GetComponent<NavMeshAgent>();
    bool crossedTheGapOnFoot = false;
    ASSERT_TRUE(world.StepUntil(
        [&] {
            Vector3 p = walker->transform()->GetPosition();
            // Samples the position after each step. On foot at speed 10 this three-unit stretch
            // would take 0.3 seconds, while the jump from 7 to 13 leaves no position inside it.
            if (p.x > 8.5f && p.x < 11.5f) crossedTheGapOnFoot = true;
            return agent->isStopped;
        },
        500));
    EXPECT_FALSE(crossedTheGapOnFoot) << "it jumped through the portal";
    // The stopping distance of 0.1 plus a margin of 0.01.
    EXPECT_LT(test::FlatDistance(walker->transform()->GetPosition(), {14, 0, 1}), 0.11f);
}

// The walk ends "at most the stopping distance" from the end: with a stopping distance of 0 the
// walker must stand on the end point itself for the walk to finish.
TEST_F(AgentControllerTest, AWalkWithNoStoppingDistanceEndsOnItsPoint) {
    GameObject* walker = MakeWalker({2, 0, 10});
    auto* agent = walker->GetComponent<NavMeshAgent>();
    agent->stoppingDistance = 0;
    auto* controller = walker->AddComponent<AgentController>();
    world.Step();
    controller->Walk({{2, 0, 10}, {5, 0, 10}});
    ASSERT_TRUE(world.StepUntil([&] { return agent->isStopped; }, 200)) << "the walk never finished";
    // A float comparison against 0 tolerates only a few of the smallest representable values, so
    // the walker has to stand on the point practically exactly.
    EXPECT_FLOAT_EQ(test::FlatDistance(walker->transform()->GetPosition(), {5, 0, 10}), 0);
}

TEST_F(AgentControllerTest, AMissedClickChangesNothing) {
    GameObject* walker = MakeWalker({6, 0, 1});
    auto* controller = walker->AddComponent<AgentController>();
    // This ray comes down beside the floors and is offered on every frame, so three misses in a
    // row must leave both the route and the agent's path empty.
    AgentController::SetPointerSource([] { return std::optional<Ray>(Ray({100, 50, 100}, {0, -1, 0})); });
    world.Step(3);
    EXPECT_TRUE(controller->GetRoute().empty());
    EXPECT_FALSE(walker->GetComponent<NavMeshAgent>()->hasPath());
}

// Records parameters by name in place of a real animator. Both overloads write to the same map,
// but only the damped one sets lastDamp; its start value of -1 shows that no damped call has
// arrived.
struct FakeAnimator : AnimatorParameters {
    std::map<std::string, float, std::less<>> values;
    float lastDamp = -1;
    void SetFloat(std::string_view name, float value) override { values[std::string(name)] = value; }
    void SetFloat(std::string_view name, float value, float dampTime, float) override {
        values[std::string(name)] = value;
        lastDamp = dampTime;
    }
};

TEST_F(AgentControllerTest, AnimatorGetsSpeedAndSignedAngle) {
    FakeAnimator fake;
    AgentAnimator::SetAnimatorLookup([&](GameObject&) { return &fake; });
    GameObject* walker = MakeWalker({2, 0, 10});
    auto* agent = walker->GetComponent<NavMeshAgent>();
    agent->updateRotation = false;  // keeps facing +z while walking towards +x
    auto* feeder = walker->AddComponent<AgentAnimator>();
    ASSERT_TRUE(agent->SetDestination({7, 0, 10}));
    world.Step(3);
    EXPECT_NEAR(fake.values[feeder->speedParameter], glm::length(agent->GetVelocity()), 1e-4f);
    // Reading a missing name from the map yields 0, so this check also proves that the speed was
    // really sent.
    EXPECT_GT(fake.values[feeder->speedParameter], 0);
    EXPECT_NEAR(fake.values[feeder->angleParameter], 90, 1e-2f) << "the goal lies to its right";
    // The angle goes through the damped overload, with the damping time taken from the component.
    EXPECT_EQ(fake.lastDamp, feeder->angleDampTime);

    Transform* t = walker->transform();
    // Angles to the left are negative and those to the right positive, measured from the facing
    // direction +z. A zero direction gives 0, so a standing agent does not produce an undefined
    // angle.
    EXPECT_NEAR(AgentAnimator::SignedAngle(*t, {-1, 0, 0}), -90, 1e-3f);
    EXPECT_NEAR(AgentAnimator::SignedAngle(*t, {0, 0, 1}), 0, 1e-3f);
    EXPECT_NEAR(AgentAnimator::SignedAngle(*t, {0, 0, 0}), 0, 1e-3f);
}

TEST_F(AgentControllerTest, TypesAreRegistered) {
    // Components can be added by their type name only once the name is registered. An unknown name
    // shows up here as a null result.
    RegisterTypes();
    for (const char* name :
         {"NavMeshObject", "NavMeshManager", "PortalObject", "PortalManager", "AgentController",
          "AgentAnimator", "NavMeshAgent", "BoxCollider", "MeshCollider"}) {
        GameObject* go = GameObject::Create(name);
        EXPECT_NE(go->AddComponent(name), nullptr) << name;
    }
}

}  // namespace
