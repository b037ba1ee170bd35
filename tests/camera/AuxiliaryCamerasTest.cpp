/*
 * Checks that the shadow and minimap cameras place themselves relative to a followed object. Each
 * test builds its objects in the fixture's world, links them through fields or tags, sets
 * positions, and then calls world.Step(), since the components move during a step and not when a
 * field is assigned. The two shadow tests expect the same fixed offset from the followed object,
 * and a projector that ends up at the camera's position.
 */
#include "engine/render/Projector.hpp"
#include "src/camera/DynamicShadowComp.hpp"
#include "src/camera/MiniMapCamera.hpp"
#include "src/camera/ShadowCamera.hpp"
#include "tests/camera/CameraTestSupport.hpp"

namespace {

using cameratest::ExpectNear;
using eng::Vector3;

class AuxiliaryCameraTest : public cameratest::CameraFixture {};

// 6.26 (sin 0.94 cos 3.63, cos 0.94, sin 0.94 sin 3.63).
const Vector3 kShadowOffset{-4.4642529f, 3.6920730f, -2.3720545f};

TEST_F(AuxiliaryCameraTest, ShadowCameraKeepsItsDirectionFromTheHeroAndDrivesTheProjector) {
    camera->fieldOfView = 40;
    auto* go = eng::GameObject::Create("Shadow");
    auto* sc = go->AddComponent<eng::Camera>();
    auto* shadow = go->AddComponent<ShadowCamera>();
    auto* projector = eng::GameObject::Create("Projector")->AddComponent<eng::Projector>();
    shadow->sc_ = sc;
    shadow->projector_ = projector;
    world.Step();  // no hero: nothing moves
    ExpectNear(go->transform()->GetPosition(), {0, 0, 0});

    shadow->hero_ = target;
    target->SetPosition({1, 0, 2});
    world.Step();
    // With the hero at (1, 0, 2) this is about (-3.464, 3.692, -0.372).
    const Vector3 placed = Vector3(1, 0, 2) + kShadowOffset;
    ExpectNear(go->transform()->GetPosition(), placed);
    // Looking along the negated offset from the placed position leads straight back to the hero.
    ExpectNear(go->transform()->GetForward(), eng::Math::Normalize(-kShadowOffset));
    // The 40 was set on the main camera alone, so it must have been carried over to the shadow
    // camera and, below, to the projector.
    EXPECT_FLOAT_EQ(sc->fieldOfView, 40.f);
    ExpectNear(projector->transform()->GetPosition(), placed);
    EXPECT_TRUE(
        eng::Math::Approximately(projector->transform()->GetRotation(), go->transform()->GetRotation()));
    EXPECT_FLOAT_EQ(projector->fieldOfView, 40.f);
}

TEST_F(AuxiliaryCameraTest, DynamicShadowMakesItsLayer12CameraAndFollowsTheAvatar) {
    auto* avatar = eng::GameObject::Create("Avatar");
    avatar->SetTag("Avarta");
    avatar->transform()->SetPosition({0, 1, 0});
    auto* projectorObject = eng::GameObject::Create("Projector");
    projectorObject->SetTag("PROJECTOR");
    auto* projector = projectorObject->AddComponent<eng::Projector>();
    auto* dynamic = eng::GameObject::Create("Dynamic")->AddComponent<DynamicShadowComp>();
    // The component is handed no references, so both tags must be in place before this step.
    world.Step();
    ASSERT_TRUE(dynamic->sc_);
    // 4096 is 1 << 12, the mask with layer 12 alone.
    EXPECT_EQ(dynamic->sc_->cullingMask, 4096);
    EXPECT_FALSE(dynamic->sc_->orthographic);
    ExpectNear(dynamic->transform()->GetPosition(), Vector3(0, 1, 0) + kShadowOffset);
    ExpectNear(projector->transform()->GetPosition(), Vector3(0, 1, 0) + kShadowOffset);
    // A second one uses the same shadow camera.
    auto* second = eng::GameObject::Create("Dynamic2")->AddComponent<DynamicShadowComp>();
    world.Step();
    EXPECT_TRUE(second->sc_ == dynamic->sc_);
}

TEST_F(AuxiliaryCameraTest, MiniMapHoversAboveTheHeroTurnedLikeTheMainView) {
    // Yaw 45 gives the level heading (0.707, 0, 0.707); the pitch of 30 must not show in the map's
    // up vector.
    CameraTransform()->SetEulerAngles({30, 45, 0});
    auto* go = eng::GameObject::Create("MiniMap");
    auto* minimap = go->AddComponent<MiniMapCamera>();
    minimap->camera_ = go->AddComponent<eng::Camera>();
    minimap->hero_ = target;
    target->SetPosition({4, 1, -3});
    world.Step();
    // Height is the hero's 1 plus 70; x and z are the hero's own.
    ExpectNear(go->transform()->GetPosition(), {4, 71, -3});
    ExpectNear(go->transform()->GetForward(), {0, -1, 0});
    // Screen-up on the map is the main view's heading.
    ExpectNear(go->transform()->GetUp(), eng::Math::Normalize(Vector3(1, 0, 1)));
}

}  // namespace
