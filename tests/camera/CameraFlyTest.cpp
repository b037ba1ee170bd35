#include <cmath>

#include "src/camera/CameraFly.hpp"
#include "src/camera/SmoothValuef.hpp"
#include "tests/camera/CameraTestSupport.hpp"

namespace {

using cameratest::ExpectNear;

TEST(SmoothValuefTest, HeadsForTheNextKeyAndTurnsBackFromRestWithinOneHundredth) {
    SmoothValuef v({0.f, 1.f}, 0.1f);
    EXPECT_EQ(v.current_, 0.f);
    EXPECT_EQ(v.dst_sequence_, 1);
    int frames = 0;
    // Approaching 1: the key switches on the first step that begins within 0.01 of it.
    while (std::abs(v.current_ - 1.f) > 0.01f && frames < 1000) {
        v.Update(0.02f);
        ++frames;
        ASSERT_EQ(v.dst_sequence_, 1);
    }
    ASSERT_LT(frames, 1000);
    EXPECT_GT(v.velocity_, 0.f);
    const float before = v.current_;
    v.Update(0.02f);
    EXPECT_EQ(v.dst_sequence_, 0);
    // From rest: the first step back is the smoothing of a standing start, (1 - 0.9384384) of the way.
    EXPECT_NEAR(v.current_, before - before * (1 - 0.9384384f), 1e-5f);
    EXPECT_LT(v.velocity_, 0.f);
    // Three keys wrap from the last to the first.
    SmoothValuef w({0.f, 0.f, 0.f}, 0.1f);
    w.Update(0.02f);
    EXPECT_EQ(w.dst_sequence_, 2);
    w.Update(0.02f);
    EXPECT_EQ(w.dst_sequence_, 0);
    // No keys: nothing moves; one key: it stays on it.
    SmoothValuef none;
    none.Update(0.02f);
    EXPECT_EQ(none.current_, 0.f);
    SmoothValuef one({4.f}, 1.f);
    one.Update(0.02f);
    EXPECT_EQ(one.current_, 4.f);
}

class CameraFlyTest : public cameratest::CameraFixture {};

TEST_F(CameraFlyTest, CirclesItsFocusAndLeavesTheCameraAloneWithoutOne) {
    auto* fly = eng::GameObject::Create("Showcase")->AddComponent<CameraFly>();
    EXPECT_FLOAT_EQ(fly->radius_.current_, 6.f);
    EXPECT_FLOAT_EQ(fly->alpha_.current_, 0.f);
    EXPECT_FLOAT_EQ(fly->beta_.current_, -1.5707964f);
    EXPECT_EQ(fly->beta_.dst_.size(), 3u);
    CameraTransform()->SetPosition({7, 8, 9});
    world.Step(5);
    ExpectNear(CameraTransform()->GetPosition(), {7, 8, 9});
    EXPECT_FLOAT_EQ(fly->radius_.current_, 6.f);  // not stepped either

    fly->focus_ = target;
    target->SetPosition({1, 0, 1});
    world.Step();
    const eng::Vector3 look(1, 3, 1);
    const float r = fly->radius_.current_, a = fly->alpha_.current_, b = fly->beta_.current_;
    EXPECT_LT(r, 6.f);
    EXPECT_GT(a, 0.f);
    ExpectNear(
        CameraTransform()->GetPosition(),
        look + eng::Vector3(r * std::cos(a) * std::cos(b), r * std::sin(a), r * std::cos(a) * std::sin(b)));
    EXPECT_NEAR(eng::Math::Distance(CameraTransform()->GetPosition(), look), r, 1e-4f);
    ExpectNear(CameraTransform()->GetForward(),
               eng::Math::Normalize(look - CameraTransform()->GetPosition()));
}

}  // namespace
