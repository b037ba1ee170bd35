/*
 * Checks how Helper pools spare models and lets them expire, by driving the unscaled clock by
 * hand. A test adds instances under a prefab name, moves the clock with PassAt and then looks at
 * which objects are gone and what is left in m_modelPool. The pool, the clock and the invalid time
 * are static state, so the clock must be set before an instance is added.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.hpp"
#include "src/util/Helper.hpp"
#include "support/TestWorld.hpp"

namespace {

// Resets the static state of Helper on both sides of a test, so no pooled entry or changed setting
// leaks into the next one. The world member is built before the constructor body and destroyed
// after the destructor body, so both resets run while it exists.
class HelperPoolTest : public ::testing::Test {
  protected:
    HelperPoolTest() {
        Helper::ResetFields();
        Helper::ResetSceneServices();
    }
    ~HelperPoolTest() override {
        Helper::ResetFields();
        Helper::ResetSceneServices();
    }
    /// One pass at that unscaled time.
    static void PassAt(double seconds) {
        eng::Time::unscaledTime = seconds;
        Helper::UpdateModelPoolObj();
    }
    // An object counts as gone once its destruction is queued, not only when the reference has
    // become empty. The empty check must come first, since the other side dereferences.
    static bool Gone(const eng::Ref<eng::GameObject>& r) { return !r || r->IsDestroyQueued(); }

    test::TestWorld world;
};

TEST_F(HelperPoolTest, AnInstanceSurvivesThePassAt30AndGoesAfter60) {
    eng::Time::unscaledTime = 0;
    eng::Ref<eng::GameObject> model(eng::GameObject::Create("horse"));
    ASSERT_TRUE(Helper::AddToModelPool(model.Get(), "horse.prefab"));
    // The pass at 0 starts the rhythm, and later ones are due 30 seconds apart. The model added at
    // 0 ends at 60; the pass at 60 still spares it, so it goes at 90.
    PassAt(0);
    PassAt(30);
    EXPECT_FALSE(Gone(model));
    PassAt(45);  // between passes: nothing happens
    PassAt(60);
    EXPECT_FALSE(Gone(model)) << "its end time has been reached, not passed";
    PassAt(90);
    EXPECT_TRUE(Gone(model));
    EXPECT_TRUE(Helper::m_modelPool.empty()) << "empty lists are removed";
}

TEST_F(HelperPoolTest, APassDestroysAtMost100EntriesOfAList) {
    eng::Time::unscaledTime = 0;
    std::vector<eng::Ref<eng::GameObject>> models;
    for (int i = 0; i < 150; ++i) {
        models.emplace_back(eng::GameObject::Create("m"));
        Helper::AddToModelPool(models.back().Get(), "monster.prefab");
    }
    eng::Ref<eng::GameObject> other(eng::GameObject::Create("o"));
    Helper::AddToModelPool(other.Get(), "npc.prefab");
    PassAt(0);
    // At 61 all entries have expired, but only 100 of the 150 monsters go. The other 50 wait for
    // the next pass, which is not due before 91.
    PassAt(61);
    int gone = 0;
    for (auto& m : models) gone += Gone(m) ? 1 : 0;
    EXPECT_EQ(gone, 100);
    EXPECT_TRUE(Gone(models[99]) && !Gone(models[100])) << "from the front of the list";
    EXPECT_TRUE(Gone(other)) << "each list has its own limit";
    EXPECT_EQ(Helper::m_modelPool.at("monster.prefab").size(), 50u);
    PassAt(80);  // too early for the next pass
    EXPECT_EQ(Helper::m_modelPool.at("monster.prefab").size(), 50u);
    PassAt(91);
    for (auto& m : models) EXPECT_TRUE(Gone(m));
    EXPECT_TRUE(Helper::m_modelPool.empty());
}

TEST_F(HelperPoolTest, TakingIsFirstInFirstOutAndIgnoresTheEndTime) {
    eng::Time::unscaledTime = 0;
    eng::GameObject* a = eng::GameObject::Create("a");
    eng::GameObject* b = eng::GameObject::Create("b");
    eng::GameObject* c = eng::GameObject::Create("c");
    Helper::AddToModelPool(a, "m");
    Helper::AddToModelPool(b, "m");
    Helper::AddToModelPool(c, "m");
    EXPECT_FALSE(Helper::AddToModelPool(nullptr, "m"));
    EXPECT_FALSE(Helper::AddToModelPool(a, std::nullopt));
    eng::Time::unscaledTime = 1000;
    EXPECT_EQ(Helper::GetModelPoolObj("m"), a);
    // The entry of b stays in the pool after its object is destroyed, so the next take has to step
    // over it and return c.
    eng::GameObject::DestroyImmediate(b);
    EXPECT_EQ(Helper::GetModelPoolObj("m"), c) << "a destroyed spare is skipped";
    EXPECT_EQ(Helper::GetModelPoolObj("m"), nullptr);
    EXPECT_EQ(Helper::GetModelPoolObj("unknown"), nullptr);

    Helper::AddToModelPool(a, "m");
    eng::Ref<eng::GameObject> ra(a);
    Helper::ClearModelPoolObj();
    EXPECT_TRUE(Gone(ra));
    EXPECT_TRUE(Helper::m_modelPool.empty());
}

TEST_F(HelperPoolTest, TheInvalidTimeIsReadWhenAnInstanceIsAdded) {
    eng::Time::unscaledTime = 10;
    // The end time is fixed at 10 + 5 = 15 when the model is added. Raising the setting to 600
    // afterwards does not extend it, so the pass at 16 removes the model.
    Helper::fModelPoolInvalidTime = 5;
    eng::Ref<eng::GameObject> model(eng::GameObject::Create("m"));
    Helper::AddToModelPool(model.Get(), "m");
    Helper::fModelPoolInvalidTime = 600;
    PassAt(16);
    EXPECT_TRUE(Gone(model));
}

}  // namespace
