#include <cmath>

#include "tests/camera/CameraTestSupport.hpp"

namespace {

using cameratest::ExpectNear;
using eng::Vector3;

class CameraControllerTest : public cameratest::CameraFixture {};

TEST_F(CameraControllerTest, OrbitDestinationsIn3DAnd2D) {
    CameraController* c = AddController();
    c->target_ = target;
    target->SetPosition({3, 5, 7});
    struct Case {
        bool is2D;
        float alpha, beta, distance;
        Vector3 expected;
    };
    const float half = static_cast<float>(M_PI) / 2;
    const Case cases[] = {
        {false, half, 0, 16, {19, 5, 7}},   // along +x at the target's height
        {false, 0, 1.3f, 16, {3, 21, 7}},   // straight above, whatever the azimuth
        {false, half, half, 2, {3, 5, 9}},  // along +z
        {false, static_cast<float>(M_PI), 0, 4, {3, 1, 7}},
        // 2D: alpha_2d_ 0.81 and distance_2d_ 16; the height is 16 cos 0.81 whatever the target's,
        // and the camera sits 16 sin 0.81 on the -z side.
        {true, 0, 0, 0, {3, 11.031975f, 7 - 11.588595f}},
    };
    for (const Case& k : cases) {
        GameGlobal::tIs2D_ = k.is2D;
        if (!k.is2D) {
            c->alpha_temp_ = k.alpha;
            c->beta_temp_ = k.beta;
            c->distance_temp_ = k.distance;
        }
        ExpectNear(c->OrbitDestination(), k.expected);
    }
    target->SetPosition({3, -40, 7});
    ExpectNear(c->OrbitDestination(), {3, 11.031975f, 7 - 11.588595f});
}

TEST_F(CameraControllerTest, TwoDimensionalReadsUseThe2DValuesAndWritesGoTo3D) {
    CameraController* c = AddController();
    c->alpha_temp_ = 0.2f;
    c->beta_temp_ = 0.4f;
    c->distance_temp_ = 9;
    GameGlobal::tIs2D_ = true;
    EXPECT_FLOAT_EQ(c->GetAlpha(), 0.81f);
    EXPECT_FLOAT_EQ(c->GetBeta(), 0.f);
    EXPECT_FLOAT_EQ(c->GetDistance(), 16.f);
    c->SetAlpha(1.1f);
    c->SetBeta(2.2f);
    c->SetDistance(3);
    EXPECT_FLOAT_EQ(c->alpha_temp_, 1.1f);
    EXPECT_FLOAT_EQ(c->alpha_2d_, 0.81f);
    EXPECT_FLOAT_EQ(c->GetAlpha(), 0.81f);
    EXPECT_FLOAT_EQ(c->beta_temp_, 2.2f);
    EXPECT_FLOAT_EQ(c->GetBeta(), 0.f);
    EXPECT_FLOAT_EQ(c->distance_temp_, 3.f);
    EXPECT_FLOAT_EQ(c->GetDistance(), 16.f);
    GameGlobal::tIs2D_ = false;
    EXPECT_FLOAT_EQ(c->GetAlpha(), 1.1f);
    EXPECT_FLOAT_EQ(c->GetDistance(), 3.f);
}

TEST_F(CameraControllerTest, StartResetsOntoTheOrbitAndTheGlideIsCriticallyDampedWithoutTurning) {
    auto* c = camera->gameObject()->AddComponent<CameraController>();
    c->target_ = target;
    c->alpha_temp_ = static_cast<float>(M_PI) / 2;
    c->distance_temp_ = 10;
    c->offsetY_ = 2;
    camera->fieldOfView = 50;
    world.Step();  // Start: reset
    ExpectNear(CameraTransform()->GetPosition(), {10, 0, 0});
    ExpectNear(CameraTransform()->GetForward(), eng::Math::Normalize(Vector3(-10, 2, 0)));
    EXPECT_FLOAT_EQ(c->GetFieldOfView(), 50.f);
    const eng::Quaternion turned = CameraTransform()->GetRotation();

    // The target jumps 10 along x: one frame of 0.02 s with smoothing time 0.1 from rest leaves
    // (1 + x) / (1 + x + 0.48 x^2 + 0.235 x^3) of the way, x = 0.02 * 2 / 0.1 = 0.4: 0.9384384.
    target->SetPosition({10, 0, 0});
    world.Step();
    ExpectNear(CameraTransform()->GetPosition(), {20 - 10 * 0.9384384f, 0, 0});
    EXPECT_TRUE(eng::Math::Approximately(CameraTransform()->GetRotation(), turned));
    world.Step(100);
    ExpectNear(CameraTransform()->GetPosition(), {20, 0, 0}, 1e-3f);
}

TEST_F(CameraControllerTest, TwoDimensionalPlacementIsClampedIntoTheRectangle) {
    CameraController* c = AddController();
    GameGlobal::tIs2D_ = true;
    c->target_ = target;
    c->camera_inner_left_bottom_ = {-5, 0, -20};
    c->camera_inner_right_top_ = {5, 0, 20};
    target->SetPosition({100, 30, 0});
    world.Step(60);
    // x held at the right edge; the height is the orbit's (not clamped, not the target's).
    EXPECT_EQ(CameraTransform()->GetPosition().x, 5.f);
    EXPECT_NEAR(CameraTransform()->GetPosition().y, 11.031975f, 1e-3f);
    EXPECT_NEAR(CameraTransform()->GetPosition().z, -11.588595f, 1e-3f);
    target->SetPosition({-100, 0, -100});
    world.Step(60);
    EXPECT_EQ(CameraTransform()->GetPosition().x, -5.f);
    EXPECT_EQ(CameraTransform()->GetPosition().z, -20.f);
    // An empty rectangle pins the camera at its corner; the follow mode does not apply in 2D.
    c->camera_inner_left_bottom_ = c->camera_inner_right_top_ = {1, 0, 2};
    c->SetIsFollow(true);
    world.Step();
    EXPECT_EQ(CameraTransform()->GetPosition().x, 1.f);
    EXPECT_EQ(CameraTransform()->GetPosition().z, 2.f);
}

// Each edge of the 2D rectangle holds the camera by its own bound (x edges by x, z edges by z),
// and a target well inside leaves the orbit's place alone. The rectangle's x and z edges differ,
// so that an edge clamped by the other axis' bound shows.
TEST_F(CameraControllerTest, EachEdgeOfThe2DRectangleUsesItsOwnBound) {
    CameraController* c = AddController();
    GameGlobal::tIs2D_ = true;
    c->target_ = target;
    c->camera_inner_left_bottom_ = {-5, 0, -20};
    c->camera_inner_right_top_ = {5, 0, 20};
    // The 2D orbit puts the camera 11.588595 on the -z side of its target, straight behind it.
    struct Case {
        eng::Vector3 target;
        float x, z;
    };
    const Case cases[] = {
        {{0, 0, 500}, 0, 20},                // top
        {{0, 0, -500}, 0, -20},              // bottom
        {{500, 0, 0}, 5, -11.588595f},       // right
        {{-500, 0, 0}, -5, -11.588595f},     // left
        {{2, 0, 15}, 2, 15 - 11.588595f},    // inside, near the top: not held
        {{-4, 0, -8}, -4, -8 - 11.588595f},  // inside, near the bottom and the left
    };
    for (const Case& k : cases) {
        target->SetPosition(k.target);
        world.Step(300);
        EXPECT_NEAR(CameraTransform()->GetPosition().x, k.x, 1e-3f) << k.target.x << " " << k.target.z;
        EXPECT_NEAR(CameraTransform()->GetPosition().z, k.z, 1e-3f) << k.target.x << " " << k.target.z;
    }
}

TEST_F(CameraControllerTest, CameraActionKeepsItsDistanceAndOwnsTheFieldOfViewWhileItRuns) {
    camera->fieldOfView = 45;
    CameraController* c = AddController();
    c->target_ = target;
    c->DoCameraAction();
    EXPECT_TRUE(c->isInAction);
    EXPECT_FLOAT_EQ(c->actionCurDistance, 16.f);
    EXPECT_FLOAT_EQ(c->actionCurFov, 45.f);
    c->actionCurDistance = 8;
    c->DoCameraAction();  // a running action keeps its distance
    EXPECT_FLOAT_EQ(c->actionCurDistance, 8.f);
    EXPECT_FLOAT_EQ(c->CurrentDistance(), 8.f);
    c->actionCurFov = 30;
    world.Step();
    EXPECT_FLOAT_EQ(camera->fieldOfView, 30.f);
    c->StopCameraAction();
    EXPECT_FALSE(c->isInAction);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 45.f);
    c->SetFieldOfView(70);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 70.f);
    EXPECT_FLOAT_EQ(c->CurrentDistance(), 16.f);
    c->SetIsFollow(true);
    EXPECT_FLOAT_EQ(c->CurrentDistance(), 10.f);
}

TEST_F(CameraControllerTest, FollowBehindTheTargetOnlyTheWalkingCorrectionMovesTheCamera) {
    CameraController* c = AddController();  // start-up angles 0, 0: no angle offset
    c->SetIsFollow(true);
    c->target_ = target;
    // Distance 10 at 20 degrees: h = 3.420201, r = 9.396926; the camera sits exactly there,
    // facing the target's heading (+z), so it does not swing.
    CameraTransform()->SetPosition({0, 3.420201f, -9.396926f});
    CameraTransform()->SetRotation(eng::Math::Identity);
    world.Step();
    // Half way to r along the horizontal-at-h direction, then one unit along its old forward.
    ExpectNear(CameraTransform()->GetPosition(), {0, 3.3170697f, -8.1135742f});
    ExpectNear(CameraTransform()->GetForward(), eng::Math::Normalize(Vector3(0, -3.420201f, 9.396926f)));
}

TEST_F(CameraControllerTest, FollowSwingsBehindWhenTheHeadingsDiffer) {
    CameraController* c = AddController();
    c->SetIsFollow(true);
    c->target_ = target;
    c->followCamTargetY = 1;
    target->SetEulerAngles({0, 180, 0});  // facing -z, the camera faces +z
    CameraTransform()->SetPosition({0, 3.420201f, -9.396926f});
    CameraTransform()->SetRotation(eng::Math::Identity);
    world.Step();
    // 0.01 of the way to the point behind the target, then the walking correction.
    ExpectNear(CameraTransform()->GetPosition(), {0, 3.3459247f, -8.0089956f});
    ExpectNear(CameraTransform()->GetForward(), eng::Math::Normalize(Vector3(0, -3.420201f + 1, 9.396926f)));
}

TEST_F(CameraControllerTest, WithoutATargetNothingMovesAndGuideModeLeavesTheCamera) {
    CameraController* c = AddController();
    CameraTransform()->SetPosition({1, 2, 3});
    c->SetIsFollow(false);  // a reset without a target does nothing
    world.Step(3);
    ExpectNear(CameraTransform()->GetPosition(), {1, 2, 3});

    c->target_ = target;
    c->SetIsGuide(true);
    world.Step(3);
    ExpectNear(CameraTransform()->GetPosition(), {1, 2, 3});
    c->SetIsGuide(false);  // leaving guide snaps back onto the orbit
    ExpectNear(CameraTransform()->GetPosition(), {0, 16, 0});
    // Re-enabling resets too.
    CameraTransform()->SetPosition({5, 5, 5});
    c->SetEnabled(false);
    c->SetEnabled(true);
    ExpectNear(CameraTransform()->GetPosition(), {0, 16, 0});
}

}  // namespace
