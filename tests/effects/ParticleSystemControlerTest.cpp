/*
 * Checks how an effect's controller scales it, shows its quality levels, follows a parent, pauses
 * it and decides when it ends. Each test builds the fixture's template, directly or through a
 * pool, and reads the result from the controller, its components or the pool; the time-based ones
 * step a world of 0.1 s frames. The fixture leaves both pool pointers null, so MakePools has to
 * come before a Spawn. Whether pools exist, and whether the effect came from one, decides what
 * happens at its end: returned, destroyed, or kept with a log line.
 */
#include <cmath>

#include "EffectFixture.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/Renderer.hpp"
#include "src/effects/ParticleSystemControler.hpp"

namespace {

using test::EffectTest;

ParticleSystemControler* Control(eng::GameObject* go) {
    return go->GetComponent<ParticleSystemControler>();
}

// One frame rate and whether levels 2 and 3 should then be active. Level 1 needs no flag, as it is
// expected active at every rate.
struct LevelCase {
    float fps;
    bool level2;
    bool level3;
};

class ParticleSystemControlerLevels : public EffectTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(ParticleSystemControlerLevels, ShowsTheLevelsTheRateAllows) {
    eng::GameObject* go = eng::Prefab::Instantiate(EffectTemplate());
    auto* control = Control(go);
    // Fills the level fields from the template's children; OnFpsChanged switches those fields, so
    // this has to run first.
    control->InitLevelObject();
    ASSERT_TRUE(control->levelObject1);
    ASSERT_TRUE(control->levelObject3);
    control->OnFpsChanged(GetParam().fps);
    EXPECT_TRUE(control->levelObject1->activeSelf()) << "level 1 is never touched";
    EXPECT_EQ(control->levelObject2->activeSelf(), GetParam().level2);
    EXPECT_EQ(control->levelObject3->activeSelf(), GetParam().level3);
}

// The limits are inclusive: 15 turns level 2 on while 14.9 does not, and 25 adds level 3 while
// 24.9 does not.
INSTANTIATE_TEST_SUITE_P(Rates, ParticleSystemControlerLevels,
                         ::testing::Values(LevelCase{0, false, false}, LevelCase{14.9f, false, false},
                                           LevelCase{15, true, false}, LevelCase{24.9f, true, false},
                                           LevelCase{25, true, true}, LevelCase{60, true, true}));

TEST_F(EffectTest, LevelObjectsNeedFD01AndKeepWhatWasSet) {
    nlohmann::json t = EffectTemplate();
    t["children"][0]["children"] = {{{"name", "FD_02"}}};
    auto* control = Control(eng::Prefab::Instantiate(t));
    control->InitLevelObject();
    EXPECT_FALSE(control->levelObject1);
    EXPECT_FALSE(control->levelObject2) << "without FD_01 nothing is set";
    control->OnFpsChanged(10);  // no level 1: nothing happens

    eng::GameObject* own = eng::GameObject::Create("own");
    auto* preset = Control(eng::Prefab::Instantiate(EffectTemplate()));
    // A level 1 set beforehand makes InitLevelObject leave all alone: level 2 stays empty although
    // this template has an FD_02.
    preset->levelObject1 = own;
    preset->InitLevelObject();
    EXPECT_EQ(preset->levelObject1.Get(), own);
    EXPECT_FALSE(preset->levelObject2);
}

TEST_F(EffectTest, ScaleIsAppliedOnceAndUndoneOnReturnToThePool) {
    MakePools();
    eng::GameObject* go = skillfx->Spawn("fx_hit", EffectTemplate(-1));
    auto* control = Control(go);
    auto* ps = go->GetComponent<eng::ParticleSystem>();
    auto* trail = go->GetComponentInChildren<eng::TrailRenderer>();

    // Scales within about a thousandth of 1 or of 0 are ignored and do not use up the one scale
    // allowed, so SetScale(2) below still works.
    control->SetScale(1.0005f);
    EXPECT_FLOAT_EQ(ps->startSize, 2) << "a scale this close to 1 does nothing";
    control->SetScale(0.0005f);
    EXPECT_FLOAT_EQ(ps->startSize, 2);

    control->SetScale(2);
    EXPECT_FLOAT_EQ(ps->startSize, 4);
    EXPECT_EQ(ps->shape.box, eng::Vector3(2, 4, 6));
    EXPECT_FLOAT_EQ(trail->startWidth, 2);
    EXPECT_FLOAT_EQ(trail->endWidth, 1);

    control->SetScale(3);
    EXPECT_TRUE(
        world.Logs().Contains(eng::LogType::Error, "ParticleSystemControler::SetScale 重复设置缩放比例？"));
    EXPECT_FLOAT_EQ(ps->startSize, 4) << "the first scale stays";
    EXPECT_FLOAT_EQ(control->GetParticleScale(), 2);

    ASSERT_TRUE(skillfx->Despawn(go));
    EXPECT_FLOAT_EQ(ps->startSize, 2);
    EXPECT_EQ(ps->shape.box, eng::Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(trail->startWidth, 1);
    EXPECT_FLOAT_EQ(trail->endWidth, 0.5f);

    // Reused: a new scale is accepted again.
    ASSERT_EQ(skillfx->Spawn("fx_hit"), go);
    // 2 * 3 = 6: the factor applies to the template's size, so nothing of the earlier scale of 2
    // is left.
    control->SetScale(3);
    EXPECT_FLOAT_EQ(ps->startSize, 6);
}

TEST_F(EffectTest, ScaleReachesInactivePartsButNotAnInactiveEffect) {
    nlohmann::json t = EffectTemplate(-1);
    t["children"][1]["active"] = false;
    eng::GameObject* go = eng::Prefab::Instantiate(t);
    auto* trail = go->GetComponentInChildren<eng::TrailRenderer>(true);
    Control(go)->SetScale(2);
    EXPECT_FLOAT_EQ(trail->startWidth, 2) << "inactive trails are scaled too";

    go->SetActive(false);
    Control(go)->SetScale(0.5f);  // refused silently: the effect is not active
    EXPECT_FLOAT_EQ(Control(go)->GetParticleScale(), 2);
}

TEST_F(EffectTest, FollowsItsParentAndEndsInTheFrameTheParentIsDeactivated) {
    MakePools();
    eng::GameObject* bone = eng::GameObject::Create("bone");
    bone->transform()->SetPosition({1, 2, 3});
    bone->transform()->SetRotation(eng::Math::Euler(0, 90, 0));
    eng::GameObject* go = fx->Spawn("fx_hit", EffectTemplate(-1));
    auto* control = Control(go);
    // Added to the parent's height: 2 + 0.5 gives the expected y of 2.5.
    control->offsetY_ = 0.5f;
    control->SetParent(bone->transform());
    world.Step();
    EXPECT_TRUE(eng::Math::Approximately(go->transform()->GetPosition(), eng::Vector3(1, 2.5f, 3)));
    EXPECT_TRUE(eng::Math::Approximately(go->transform()->GetRotation(), bone->transform()->GetRotation()));

    bone->SetActive(false);
    world.Step();
    EXPECT_FALSE(fx->IsSpawned(go)) << "finished in the same frame";
    EXPECT_FALSE(control->HasParent()) << "returning clears the parent";
}

TEST_F(EffectTest, AParentThatIsDestroyedFinishesTheEffect) {
    MakePools();
    eng::GameObject* bone = eng::GameObject::Create("bone");
    eng::GameObject* go = skillfx->Spawn("fx_hit", EffectTemplate(-1));
    Control(go)->SetParent(bone->transform());
    // The bone is gone before the next frame, so the controller meets a destroyed parent here, not
    // a deactivated one.
    eng::GameObject::DestroyImmediate(bone);
    world.Step();
    EXPECT_FALSE(skillfx->IsSpawned(go));
}

TEST_F(EffectTest, ZeroLifetimeLivesWhileItsParticlesLive) {
    MakePools();
    // Duration 1 s and particles of 0.5 s: alive for 1.5 s.
    eng::GameObject* go = fx->Spawn("fx_hit", EffectTemplate(0.005f, 1, 0.5f));
    world.Step(14);
    EXPECT_TRUE(fx->IsSpawned(go));
    world.Step(2);
    EXPECT_FALSE(fx->IsSpawned(go));
    EXPECT_EQ(fx->DespawnedCount(), 1);
}

TEST_F(EffectTest, PositiveLifetimeCountsFromEachReuse) {
    MakePools();
    // The 100 s duration keeps the particles from ending the effect first; the lifetime of 0.5 s
    // falls between the checks at 0.4 s and 0.6 s.
    eng::GameObject* go = skillfx->Spawn("fx_hit", EffectTemplate(0.5f, 100));
    world.Step(4);
    EXPECT_TRUE(skillfx->IsSpawned(go));
    world.Step(2);
    EXPECT_FALSE(skillfx->IsSpawned(go));

    // One second idle in the pool, longer than the lifetime: a clock that ran on would end the
    // reused effect too early.
    world.Step(10);
    ASSERT_EQ(skillfx->Spawn("fx_hit"), go);
    world.Step(4);
    EXPECT_TRUE(skillfx->IsSpawned(go)) << "the clock starts again at the reuse";
    world.Step(2);
    EXPECT_FALSE(skillfx->IsSpawned(go));
}

TEST_F(EffectTest, WithoutAnyPoolAFinishedEffectIsKeptAndLoggedOnce) {
    eng::PoolManager::DestroyAll();
    eng::GameObject* go = eng::Prefab::Instantiate(EffectTemplate(0.2f));
    // One second against a lifetime of 0.2 s leaves many frames after the end, in which the
    // message must not repeat.
    world.Step(10);
    eng::Ref<eng::GameObject> alive(go);
    EXPECT_TRUE(alive);
    EXPECT_EQ(world.Logs().Count("测试场景不删除特效 fx_hit"), 1);
}

TEST_F(EffectTest, OutsideThePoolsAFinishedEffectIsDestroyed) {
    MakePools();
    // The Ref turns empty when its object is destroyed, which a raw pointer could not show.
    eng::Ref<eng::GameObject> go(eng::Prefab::Instantiate(EffectTemplate(0.2f)));
    world.Step(4);
    EXPECT_FALSE(go);
}

TEST_F(EffectTest, ReuseWithoutInheritedRotationResetsTheLocalRotation) {
    MakePools();
    nlohmann::json t = EffectTemplate(-1);
    // Component 0 is the controller. The 45 degree turn made below must be gone after the second
    // Spawn, which hands out the same object.
    t["components"][0]["inherit_rotation_"] = false;
    eng::GameObject* go = fx->Spawn("fx_hit", t);
    go->transform()->SetLocalRotation(eng::Math::Euler(0, 45, 0));
    fx->Despawn(go);
    fx->Spawn("fx_hit");
    EXPECT_TRUE(eng::Math::Approximately(go->transform()->GetLocalRotation(), eng::Math::Identity));
}

TEST_F(EffectTest, PauseAndResumeReachTheCollectedSystems) {
    eng::GameObject* go = eng::Prefab::Instantiate(EffectTemplate(-1));
    auto* ps = go->GetComponent<eng::ParticleSystem>();
    ASSERT_EQ(Control(go)->ps_.size(), 1u);
    Control(go)->Pause();
    EXPECT_TRUE(ps->isPaused());
    Control(go)->Resume();
    EXPECT_TRUE(ps->isPlaying());
}

TEST_F(EffectTest, ParentWithInheritedRotationComposesAtOnce) {
    eng::GameObject* bone = eng::GameObject::Create("bone");
    bone->transform()->SetRotation(eng::Math::Euler(0, 90, 0));
    eng::GameObject* go = eng::Prefab::Instantiate(EffectTemplate(-1));
    go->transform()->SetRotation(eng::Math::Euler(0, 10, 0));
    Control(go)->SetParent(bone->transform());
    // 90 + 10 degrees about the same axis, read without a Step: SetParent itself has to compose
    // the rotations.
    EXPECT_NEAR(go->transform()->GetEulerAngles().y, 100, 1e-3);
}

}  // namespace
