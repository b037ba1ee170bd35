// Characters posed by their animators: the model's bones become objects found by name, and the
// current states (their time, cross-fades and layers) pose them from the model's clips.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Animator.hpp"
#include "engine/anim/Skeleton.hpp"
#include "engine/assets/AssetBundle.hpp"
#include "engine/assets/BundleWriter.hpp"
#include "engine/assets/ModelData.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/Renderer.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace {

using eng::ModelChannel;

constexpr float kStripPi = 3.14159265f;

// Root, Arm one unit above it, Tip one unit above Arm. "wave" turns Arm a quarter turn about Z
// in one second, "lift" raises Root one unit in one second, "rest" holds Arm straight.
eng::ModelData StripModel() {
    eng::ModelData m;
    m.bones.resize(3);
    m.bones[0].name = "Root";
    m.bones[1] = {.name = "Arm", .parent = 0, .position = {0, 1, 0}};
    m.bones[2] = {.name = "Tip", .parent = 1, .position = {0, 1, 0}};
    const float s = std::sqrt(0.5f);
    using I = ModelChannel::Interpolation;
    m.clips.push_back(
        {"wave", 1, {{1, ModelChannel::Path::Rotation, I::Linear, {0, 1}, {0, 0, 0, 1, 0, 0, s, s}}}});
    m.clips.push_back(
        {"lift", 1, {{0, ModelChannel::Path::Translation, I::Linear, {0, 1}, {0, 0, 0, 0, 1, 0}}}});
    m.clips.push_back({"rest", 1, {{1, ModelChannel::Path::Rotation, I::Step, {0}, {0, 0, 0, 1}}}});
    return m;
}

constexpr const char* kStripController = R"({"name": "strip", "layers": [
  {"name": "Base", "defaultState": "wave", "states": [
    {"name": "wave", "clip": "wave", "length": 2, "loop": true},
    {"name": "still", "clip": "rest", "length": 1, "loop": true}]},
  {"name": "Upper", "defaultState": "lift", "states": [
    {"name": "lift", "clip": "lift", "length": 1, "loop": false}]}]})";

class SkeletonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto written = eng::BundleWriter::WriteEntries({{"strip.vmodel", eng::WriteModel(StripModel())}},
                                                       dir.path() / "model_strip");
        ASSERT_TRUE(written) << written.error;
        bundle = eng::AssetBundle::LoadFromFile(dir.path() / "model_strip");
        ASSERT_TRUE(bundle);
        std::string error;
        auto controller = eng::AnimatorController::FromText("strip", kStripController, &error);
        ASSERT_TRUE(controller) << error;
        hero = eng::GameObject::Create("Hero");
        animator = hero->AddComponent<eng::Animator>();
        animator->SetController(controller);
        body = eng::GameObject::Create("Body");
        body->transform()->SetParent(hero->transform(), false);
        // A weapon placed in the template on an object named like a bone.
        eng::GameObject* tip = eng::GameObject::Create("Tip");
        tip->transform()->SetParent(body->transform(), false);
        tipId = tip->GetInstanceID();
        eng::GameObject::Create("Blade")->transform()->SetParent(tip->transform(), false);
        body->AddComponent<eng::SkinnedMeshRenderer>()->sharedMesh = "strip";
        world.Step();
    }
    void TearDown() override {
        if (bundle) bundle->Unload(true);
    }

    // Where Tip is for Arm turned `degrees` about Z and Root raised by `lift`, from the bone
    // lengths: Arm at (0, lift + 1), Tip one unit further along the turned arm.
    static eng::Vector3 TipAt(float degrees, float lift) {
        const float a = degrees * kStripPi / 180;
        return {-std::sin(a), lift + 1 + std::cos(a), 0};
    }
    eng::Vector3 Tip() const { return body->transform()->Find("Root/Arm/Tip")->GetPosition(); }
    static float Fraction(float n) { return n - std::floor(n); }

    test::TestWorld world{0.1};
    test::TempDir dir;
    std::shared_ptr<eng::AssetBundle> bundle;
    eng::GameObject* hero = nullptr;
    eng::GameObject* body = nullptr;
    eng::Animator* animator = nullptr;
    int tipId = 0;
};

TEST_F(SkeletonTest, BonesAreObjectsFoundByNameAndTemplateObjectsTakeTheirPlace) {
    eng::Transform* tip = body->transform()->Find("Root/Arm/Tip");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->gameObject()->GetInstanceID(), tipId);
    EXPECT_NE(tip->Find("Blade"), nullptr);
    EXPECT_EQ(body->transform()->GetChildCount(), 1);  // Tip left the body for its bone
}

TEST_F(SkeletonTest, TheCurrentStatesPoseTheBonesEachFrame) {
    // 2.5 s: the lift holds its last key past its end, and "wave" loops.
    for (int frame = 0; frame < 25; ++frame) {
        world.Step();
        // "wave" is 2 s long for a 1 s clip: the clip runs at the state's fraction.
        const float wave = Fraction(animator->GetCurrentAnimatorStateInfo(0).normalizedTime);
        const float lift = std::min(1.f, animator->GetCurrentAnimatorStateInfo(1).normalizedTime);
        const eng::Vector3 expected = TipAt(90 * wave, lift);
        EXPECT_NEAR(glm::length(Tip() - expected), 0, 1e-4f) << frame;
    }
}

TEST_F(SkeletonTest, ACrossFadeBlendsTheTwoStates) {
    world.Step(4);
    animator->CrossFade("still", 0.5f, 0);  // half of "wave"'s 2 s: one second
    world.Step(5);
    ASSERT_TRUE(animator->IsInTransition(0));
    const float wave = Fraction(animator->GetCurrentAnimatorStateInfo(0).normalizedTime);
    const float lift = std::min(1.f, animator->GetCurrentAnimatorStateInfo(1).normalizedTime);
    // Half a second into a one-second fade: halfway from the wave's angle to straight.
    EXPECT_NEAR(glm::length(Tip() - TipAt(90 * wave * 0.5f, lift)), 0, 1e-4f);
    world.Step(6);
    EXPECT_FALSE(animator->IsInTransition(0));
    EXPECT_NEAR(glm::length(Tip() - TipAt(0, 1)), 0, 1e-4f);
}

TEST_F(SkeletonTest, AMeshThatNamesNoModelMakesNoBones) {
    eng::GameObject* other = eng::GameObject::Create("Other");
    auto* r = other->AddComponent<eng::SkinnedMeshRenderer>();
    r->sharedMesh = "no_such_model";
    world.Step();
    EXPECT_FALSE(r->model);
    EXPECT_EQ(other->transform()->GetChildCount(), 0);
}

}  // namespace
