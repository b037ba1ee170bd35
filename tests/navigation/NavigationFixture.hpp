#pragma once
// Characters on the small test surface (two floors split by a gap, a bridge, a step, an island),
// with a terrain collider under it, the manual clock and the client's navigation types.
#include <gtest/gtest.h>

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/nav/NavTestSurface.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "src/actions/AvartarStateManager.hpp"
#include "src/navigation/NavigationComp.hpp"
#include "src/navigation/NavigationComponentTypes.hpp"
#include "src/util/Helper.hpp"
#include "support/TestWorld.hpp"

namespace test {

class NavigationFixture : public ::testing::Test {
  protected:
    explicit NavigationFixture(double dt = 0.02) : world(dt) {
        RegisterNavigationComponentTypes();
        NavigationComp::m_navLayer = 0;
        Helper::ResetFields();
        Helper::SetIs2DSource(nullptr);
        ActivateTestSurface();
        terrain = eng::GameObject::Create("terrain");
        terrain->AddComponent<eng::MeshCollider>()->SetMesh(
            {{-10, 0, -10}, {-10, 0, 30}, {45, 0, 30}, {45, 0, -10}}, {0, 1, 2, 0, 2, 3});
        Helper::tTerrainGeometry_ = terrain;
    }
    ~NavigationFixture() override {
        Helper::SetIs2DSource(nullptr);
        Helper::ResetFields();
        NavigationComp::m_navLayer = 0;
        eng::NavMesh::Reset();
    }

    struct Walker {
        eng::GameObject* go = nullptr;
        eng::NavMeshAgent* agent = nullptr;
        NavigationComp* nav = nullptr;
        AvartarStateManager* fsm = nullptr;
        eng::Vector3 Position() const { return go->transform()->GetPosition(); }
    };

    /// A character of that kind at `at`: agent, navigation, state machine, and one frame so that
    /// every component has started.
    Walker MakeWalker(eng::Vector3 at, const char* tag = "Monster") {
        Walker w;
        w.go = eng::GameObject::Create("walker");
        w.go->SetTag(tag);
        w.go->transform()->SetPosition(at);
        w.agent = w.go->AddComponent<eng::NavMeshAgent>();
        w.agent->speed = 5;
        w.agent->acceleration = 300;
        w.agent->angularSpeed = 1200;
        w.agent->stoppingDistance = 0.1f;
        w.agent->radius = 0;
        w.nav = w.go->AddComponent<NavigationComp>();
        w.fsm = w.go->AddComponent<AvartarStateManager>();
        world.Step();
        return w;
    }

    TestWorld world;
    eng::GameObject* terrain = nullptr;
};

}  // namespace test
