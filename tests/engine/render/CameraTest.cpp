/*
 * Compares camera conversions, main camera choice, frustum tests and box arithmetic with results
 * worked out by hand. The fixture sets the static screen size to 200 x 100, which gives a
 * full-screen camera an aspect of 2, and puts 1280 x 720 back afterwards because that size
 * outlives the test. Points carry their distance ahead of the camera in z, in viewport and screen
 * space alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.hpp"
#include "engine/device/Application.hpp"
#include "engine/render/Bounds.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Frustum.hpp"
#include "support/TestWorld.hpp"

namespace {

using eng::Camera;
using eng::Vector3;

// The tolerance is absolute and applies to each component; a failure prints the whole vector.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << eng::Math::ToString(actual);
    EXPECT_NEAR(actual.y, expected.y, tolerance) << eng::Math::ToString(actual);
    EXPECT_NEAR(actual.z, expected.z, tolerance) << eng::Math::ToString(actual);
}

class CameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Screen::width = 200;
        eng::Screen::height = 100;
    }
    void TearDown() override {
        eng::Screen::width = 1280;
        eng::Screen::height = 720;
    }
    // With the default tag the camera is no candidate for Camera::main().
    Camera* MakeCamera(const char* name = "Camera", const char* tag = "Untagged") {
        auto* go = eng::GameObject::Create(name);
        go->SetTag(tag);
        return go->AddComponent<Camera>();
    }
    test::TestWorld world;
};

TEST_F(CameraTest, PerspectiveConversionsMatchHandComputedPoints) {
    Camera* c = MakeCamera();
    c->fieldOfView = 90;  // tan(45) = 1: at depth z the view is 2z high and 4z wide (aspect 2)
    EXPECT_FLOAT_EQ(c->GetAspect(), 2.f);
    // At depth 2 the view is 4 high and 8 wide, so x = 0.5 + 2/8 and y = 0.5 + 1/4, both 0.75. On
    // the 200 x 100 screen that is pixel (150, 75).
    ExpectNear(c->WorldToViewportPoint({2, 1, 2}), {0.75f, 0.75f, 2});
    ExpectNear(c->WorldToScreenPoint({2, 1, 2}), {150, 75, 2});
    // At depth 4 the view is 16 wide and 8 high: 0.5 - 4/16 and 0.5 - 2/8 are both 0.25, giving
    // (50, 25).
    ExpectNear(c->WorldToScreenPoint({-4, -2, 4}), {50, 25, 4});
    ExpectNear(c->ScreenToWorldPoint({150, 75, 2}), {2, 1, 2});
    ExpectNear(c->ScreenToViewportPoint({50, 100, 3}), {0.25f, 1, 3});
    ExpectNear(c->ViewportToScreenPoint({0.25f, 1, 3}), {50, 100, 3});

    // Turned to face +x, the camera's right is -z (left-handed, y up).
    c->transform()->SetPosition({1, 0, 0});
    c->transform()->SetEulerAngles({0, 90, 0});
    ExpectNear(c->WorldToScreenPoint({6, 0, 0}), {100, 50, 5});
    // The point lies 5 ahead and 5 to the right, where the view is 20 wide: 0.5 + 5/20 = 0.75, or
    // pixel 150.
    ExpectNear(c->WorldToScreenPoint({6, 0, -5}), {150, 50, 5});
    ExpectNear(c->ScreenToWorldPoint({150, 50, 5}), {6, 0, -5});

    eng::Ray ray = c->ScreenPointToRay({100, 50, 0});
    ExpectNear(ray.origin, {1.3f, 0, 0});  // on the near plane (0.3)
    ExpectNear(ray.direction, {1, 0, 0});
    // The top right corner is (2, 1, 1) in camera space: 2 right (-z), 1 up, 1 ahead (+x).
    ray = c->ScreenPointToRay({200, 100, 0});
    ExpectNear(ray.direction, eng::Math::Normalize(Vector3(1, 1, -2)));
}

TEST_F(CameraTest, OrthographicConversionsIgnoreDepthForPlacement) {
    Camera* c = MakeCamera();
    c->orthographic = true;
    c->orthographicSize = 5;  // 10 high, 20 wide
    c->transform()->SetPosition({10, 0, 0});
    // Only the offset from the camera counts: 0.5 + (15 - 10)/20 = 0.75 and 0.5 + 2.5/10 = 0.75.
    // Depth 7 passes through without scaling either.
    ExpectNear(c->WorldToViewportPoint({15, 2.5f, 7}), {0.75f, 0.75f, 7});
    ExpectNear(c->WorldToScreenPoint({0, -5, 100}), {0, 0, 100});
    ExpectNear(c->ScreenToWorldPoint({200, 100, 3}), {20, 5, 3});
    eng::Ray ray = c->ScreenPointToRay({0, 0, 0});
    // The bottom left pixel is 10 left of and 5 below the camera. Rays are parallel here, so the
    // pixel moves the origin and leaves the direction alone.
    ExpectNear(ray.origin, {0, -5, 0.3f});
    ExpectNear(ray.direction, {0, 0, 1});
}

TEST_F(CameraTest, ViewportRectAndAspectFollowTheScreenUnlessSet) {
    Camera* c = MakeCamera();
    // The right half of the screen: 100 x 100 pixels starting at x = 100, so its centre is at
    // pixel 100 + 0.5 * 100 = 150.
    c->rect = {0.5f, 0, 0.5f, 1};
    EXPECT_EQ(c->pixelWidth(), 100);
    EXPECT_EQ(c->pixelHeight(), 100);
    EXPECT_FLOAT_EQ(c->GetAspect(), 1.f);
    ExpectNear(c->ViewportToScreenPoint({0.5f, 0.5f, 1}), {150, 50, 1});
    c->SetAspect(3);
    EXPECT_FLOAT_EQ(c->GetAspect(), 3.f);
    // After the reset the aspect follows the screen again, even for a later change: half of 400 is
    // 200 pixels by 100, hence 2.
    c->ResetAspect();
    eng::Screen::width = 400;
    EXPECT_FLOAT_EQ(c->GetAspect(), 2.f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraOnAnActiveObjectTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    MakeCamera("Other");
    Camera* first = MakeCamera("First", "MainCamera");
    Camera* second = MakeCamera("Second", "MainCamera");
    EXPECT_EQ(Camera::main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    second->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    first->SetEnabled(true);
    EXPECT_EQ(Camera::main(), first);
    // Of the three cameras, the one on the inactive object is left out, while the untagged "Other"
    // counts.
    EXPECT_EQ(Camera::allCamerasCount(), 2);
    eng::GameObject::DestroyImmediate(first->gameObject());
    // "Second" still has the tag but its object is inactive, so destroying "First" leaves no
    // candidate.
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, FrustumSeesBoxesInsideOrAcrossItsPlanesOnly) {
    Camera* c = MakeCamera();
    c->fieldOfView = 90;
    c->farClipPlane = 100;
    // The size is the full edge length, so a size of 1 reaches 0.5 either way from the centre. The
    // box at depth 99.8 therefore spans 99.3 to 100.3 and straddles the far plane at 100.
    struct Case {
        Vector3 center;
        Vector3 size;
        bool seen;
    };
    const Case cases[] = {
        {{0, 0, 10}, {1, 1, 1}, true},              // straight ahead
        {{0, 0, -10}, {1, 1, 1}, false},            // behind
        {{0, 0, 0.1f}, {0.1f, 0.1f, 0.1f}, false},  // nearer than the near plane
        {{0, 0, 150}, {1, 1, 1}, false},            // beyond the far plane
        {{0, 0, 99.8f}, {1, 1, 1}, true},           // across the far plane
        {{22, 0, 10}, {1, 1, 1}, false},            // right of the view (half width 21 at depth 10.5)
        {{20.4f, 0, 10}, {1, 1, 1}, true},          // across the right plane
        {{0, 12, 10}, {1, 1, 1}, false},            // above (half height 10.5 at depth 10.5)
    };
    for (const Case& k : cases)
        EXPECT_EQ(c->CanSee(eng::Bounds(k.center, k.size)), k.seen) << eng::Math::ToString(k.center);

    c->orthographic = true;
    c->orthographicSize = 5;
    // The half width is 5 * 2 = 10 at any depth. This box spans 9.65 to 10.15 and crosses the
    // edge; the next one starts at 10.75, outside.
    EXPECT_TRUE(c->CanSee(eng::Bounds({9.9f, 0, 50}, {0.5f, 0.5f, 0.5f})));
    EXPECT_FALSE(c->CanSee(eng::Bounds({11, 0, 50}, {0.5f, 0.5f, 0.5f})));
    EXPECT_TRUE(eng::Frustum::FromCamera(*c).Contains({0, 4.9f, 1}));
    EXPECT_FALSE(eng::Frustum::FromCamera(*c).Contains({0, 5.1f, 1}));
}

TEST(BoundsTest, TransformedRaysAndGrowth) {
    eng::Bounds b({0, 0, 0}, {2, 2, 0});
    // Turned 45 degrees about z and scaled 2 along x: the box's corners reach sqrt(2) * 1.5.
    eng::Matrix4x4 m = glm::translate(eng::Matrix4x4(1), Vector3(5, 0, 0)) *
                       glm::mat4_cast(eng::Math::Euler(0, 0, 45)) *
                       glm::scale(eng::Matrix4x4(1), Vector3(2, 1, 1));
    // The matrix acts from the right: scale, turn, move. Corner (1, -1) scales to (2, -1) and
    // turns to x = (2 + 1)/sqrt(2) = 2.12, the widest reach; corner (1, 1) gives the same in y.
    eng::Bounds t = b.Transformed(m);
    ExpectNear(t.center, {5, 0, 0});
    ExpectNear(t.extents, {1.5f * std::sqrt(2.f), 1.5f * std::sqrt(2.f), 0});

    // Transformed left b as it was, so it grows from its first size: only the right face moves,
    // from 1 to 3.
    b.Encapsulate(Vector3(3, -1, 0));
    ExpectNear(b.min(), {-1, -1, 0});
    ExpectNear(b.max(), {3, 1, 0});
    EXPECT_TRUE(b.Contains({3, 1, 0}));
    EXPECT_FALSE(b.Contains({3.01f, 1, 0}));
    float d = 0;
    // The ray enters through the face at x = -1, 4 units from its start, although the box has no
    // thickness in z.
    EXPECT_TRUE(b.IntersectRay(eng::Ray({-5, 0, 0}, {1, 0, 0}), &d));
    EXPECT_FLOAT_EQ(d, 4);
    EXPECT_FALSE(b.IntersectRay(eng::Ray({-5, 2, 0}, {1, 0, 0})));
    // This box begins at 3.5 - 0.5 = 3, exactly on b's face, so touching counts as intersecting.
    // The next begins at 4.1, clear of it.
    EXPECT_TRUE(b.Intersects(eng::Bounds({3.5f, 0, 0}, {1, 1, 1})));
    EXPECT_FALSE(b.Intersects(eng::Bounds({4.6f, 0, 0}, {1, 1, 1})));
    // The point is 3 past the right face and 4 above the top one; z adds nothing.
    EXPECT_FLOAT_EQ(b.SqrDistance({6, 5, 0}), 9 + 16);
}

}  // namespace
