#include "src/mode2d/CameraController2D.hpp"
#include "tests/mode2d/Mode2DTestSupport.hpp"

namespace {

using mode2dtest::ExpectNear;

class CameraController2DTest : public mode2dtest::Mode2DFixture {};

TEST_F(CameraController2DTest, PlacesItsObjectOnThe2DOrbitClampedIntoTheRectangle) {
    auto* target = eng::GameObject::Create("Hero")->transform();
    auto* go = eng::GameObject::Create("Camera2D");
    auto* c = go->AddComponent<CameraController2D>();
    c->camera_inner_left_top_ = {-100, 0, 100};
    c->camera_inner_right_bottom_ = {100, 0, -100};
    world.Step();
    ExpectNear(go->transform()->GetPosition(), {0, 0, 0});  // no target: not placed

    struct Case {
        eng::Vector3 target;
        float beta;
        eng::Vector3 leftTop, rightBottom;
        eng::Vector3 expected;
    };
    // 16 cos 0.81 = 11.031975, 16 sin 0.81 = 11.588595.
    const Case cases[] = {
        {{1, 2, 3}, 0, {-100, 0, 100}, {100, 0, -100}, {1, 13.031975f, 3 - 11.588595f}},
        {{0, 0, 0},
         static_cast<float>(M_PI) / 2,
         {-100, 0, 100},
         {100, 0, -100},
         {11.588595f, 11.031975f, 0}},
        {{50, 0, 50}, 0, {-10, 0, 10}, {10, 0, -10}, {10, 11.031975f, 10}},      // held at right and top
        {{-50, 0, -50}, 0, {-10, 0, 10}, {10, 0, -10}, {-10, 11.031975f, -10}},  // held at left and bottom
        // An inverted rectangle: x ends on the right edge (lowered last), z on the bottom (raised last).
        {{0, 0, 0}, 0, {5, 0, -5}, {-5, 0, 5}, {-5, 11.031975f, 5}},
    };
    c->SetTarget(target);
    for (const Case& k : cases) {
        target->SetPosition(k.target);
        c->beta_ = k.beta;
        c->camera_inner_left_top_ = k.leftTop;
        c->camera_inner_right_bottom_ = k.rightBottom;
        world.Step();
        ExpectNear(go->transform()->GetPosition(), k.expected);
    }
    EXPECT_TRUE(
        eng::Math::Approximately(go->transform()->GetRotation(), eng::Math::Identity));  // never turned
}

}  // namespace
