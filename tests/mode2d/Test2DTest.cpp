/*
 * Checks that a scripted mouse click on a collider is carried on to the terrain below and leaves a
 * destination set. The fixture resets the input on both sides of each test, so one test's script
 * cannot reach the next.
 */
#include "engine/input/Input.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "engine/physics/PrimitiveColliders.hpp"
#include "src/mode2d/Test2D.hpp"
#include "tests/mode2d/Mode2DTestSupport.hpp"

namespace {

class Test2DTest : public mode2dtest::Mode2DFixture {
  protected:
    void SetUp() override {
        Mode2DFixture::SetUp();
        eng::Input::Reset();
        eng::Input::Install();
    }
    void TearDown() override {
        eng::Input::Reset();
        Mode2DFixture::TearDown();
    }
};

TEST_F(Test2DTest, AClickOnItsColliderSetsADestinationOnTheTerrain) {
    GameGlobal::tIs2D_ = false;
    camera->orthographic = false;
    // From (0, 10, -10), pitched 45 degrees, the centre ray passes (0, 5, -5), where the clickable
    // box sits, and meets the ground at the origin. The click at (640, 360) follows that ray.
    camera->transform()->SetPosition({0, 10, -10});
    camera->transform()->SetEulerAngles({45, 0, 0});
    auto* hero = eng::GameObject::Create("Hero");
    hero->SetTag("Hero");
    auto* terrain = eng::GameObject::Create("Terrain");
    terrain->SetTag("TerrainGeometry");
    auto* ground = terrain->AddComponent<eng::MeshCollider>();
    ASSERT_TRUE(
        ground->SetMesh({{-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50}}, {0, 1, 2, 0, 2, 3}));

    auto* go = eng::GameObject::Create("Clicker");
    go->transform()->SetPosition({0, 5, -5});
    go->AddComponent<eng::BoxCollider>()->size = {20, 0.2f, 20};
    // The hero and the terrain exist by now because the component finds them by the time it has
    // been added, as the next checks show.
    auto* test = go->AddComponent<Test2D>();
    EXPECT_TRUE(controller->target_ == hero->transform());
    EXPECT_TRUE(test->terrain_ == ground);
    EXPECT_FALSE(test->GetHasDestination());

    eng::Input::Play(eng::InputScript::Parse(
        R"([{"time": 0, "type": "mouse", "action": "click", "position": [640, 360]}])"));
    world.Step(3);
    EXPECT_TRUE(test->GetHasDestination());
}

}  // namespace
