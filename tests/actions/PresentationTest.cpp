/*
 * Checks what a player sees and hears of the state machine: pooled effects, sounds, camera shake,
 * motion blur and animations. The tests enter states through GotoState, Force or the hit and
 * attack calls, then read the result from the pools, the fake effect controller, the audio source
 * or the names logged by the fixture's hooks. Effects and sounds start on entry to a state, so
 * hooks, flags and positions have to be set before it. Mostly no time passes; the effects of a
 * call are there when it returns.
 */
#include "ActionsTestSupport.hpp"
#include "engine/render/ImageEffects.hpp"

namespace actions_test {
namespace {

TEST_F(ActionsTest, AttackEffectsComeFromTheSkillPoolAndFollowTheirBone) {
    Character hero = Make("Hero");
    hero.asm_->attackEffectScale = 1.5f;
    // Read while the effect is set up, so the hook is installed before Combo1 is entered.
    ActionHooks::currentFps = [] { return 24.f; };
    ASSERT_TRUE(hero.asm_->GotoState(eAS_Combo1));
    // A path with backslashes names its last part.
    EXPECT_EQ(fxReads, (std::vector<std::string>{"hero_pg1"}));
    AvartarStateBase* combo1 = hero.current();
    ASSERT_TRUE(combo1->attack_effect_);
    EXPECT_FALSE(combo1->attack_effect2_);
    auto* control = combo1->attack_effect_.Get()->GetComponent<FakeEffectControl>();
    ASSERT_TRUE(control);  // added where missing
    EXPECT_EQ(control->inits, 1);
    EXPECT_FLOAT_EQ(control->fps, 24.f);
    EXPECT_EQ(control->parent, hero.go->transform());  // "root"
    EXPECT_FLOAT_EQ(control->scale, 1.5f);
    // Another bone is found by name in the hierarchy; "world" attaches to nothing and starts at
    // the character.
    hero.Force(eAS_Combo2);
    EXPECT_EQ(hero.current()
                  ->attack_effect_.Get()
                  ->GetComponent<FakeEffectControl>()
                  ->parent->gameObject()
                  ->GetName(),
              "Bip001 Spine1");
    // The character is moved first, because a "world" effect takes its position once, when it
    // starts.
    hero.go->transform()->SetPosition({3, 0, 4});
    hero.Force(eAS_Combo3);
    AvartarStateBase* combo3 = hero.current();
    ASSERT_TRUE(combo3->attack_effect_ && combo3->attack_effect2_);
    auto* worldFx = combo3->attack_effect_.Get();
    // SetParent was called with null, which differs from not being called at all.
    EXPECT_TRUE(worldFx->GetComponent<FakeEffectControl>()->parentSet);
    EXPECT_EQ(worldFx->GetComponent<FakeEffectControl>()->parent, nullptr);
    EXPECT_TRUE(eng::Math::Approximately(worldFx->transform()->GetPosition(), eng::Vector3(3, 0, 4)));
    // One effect each for Combo1 and Combo2 and two for Combo3. Moving on to another attack does
    // not return the earlier ones.
    EXPECT_EQ(skillfx->SpawnedCount(), 4);
    // The pool learnt the names: the next load takes an instance by name.
    hero.Force(eAS_Combo1);
    // Combo1 was entered twice, but its template was read once.
    EXPECT_EQ(std::count(fxReads.begin(), fxReads.end(), "hero_pg1"), 1);
}

TEST_F(ActionsTest, EffectsNamedZeroOrEmptyAndMissingTemplates) {
    Character hero = Make("Hero");
    test::LogCapture logs;
    // Force is used because these states are entered one after another, whatever the rules say
    // about leaving an attack.
    hero.Force(eAS_VocationAttack3);  // AttackEffect "0"
    EXPECT_FALSE(hero.current()->attack_effect_);
    hero.Force(eAS_VocationAttack4);  // empty
    EXPECT_FALSE(hero.current()->attack_effect_);
    EXPECT_TRUE(fxReads.empty());
    // The reader is asked for the last part, "missing", while the log keeps the full path.
    EXPECT_FALSE(hero.current()->LoadEffect("a\\b\\missing", "", false));
    EXPECT_TRUE(logs.Contains(eng::LogType::Error, "LoadEffect 读取特效文件失败 a\\b\\missing"));
    EXPECT_EQ(fxReads.back(), "missing");
    fx->gameObject()->SetActive(false);  // an inactive pool gives nothing
    EXPECT_FALSE(hero.current()->LoadEffect("effect/x", "", false));
}

// With a limit of 2, the monster's third effect is refused although the hero can still add a third
// and a fourth to the same pool.
TEST_F(ActionsTest, PoolLimitsHoldBackEveryoneButTheHero) {
    Helper::NormalEffectLimitNum = 2;
    Character hero = Make("Hero");
    Character monster = Make("Monster");
    EXPECT_TRUE(monster.current()->LoadEffect("fx/a", "", false));
    EXPECT_TRUE(monster.current()->LoadEffect("fx/b", "", false));
    EXPECT_FALSE(monster.current()->LoadEffect("fx/c", "", false));
    EXPECT_TRUE(hero.current()->LoadEffect("fx/c", "", false));
    EXPECT_TRUE(hero.current()->LoadEffect("fx/d", "root", false));
    EXPECT_EQ(fx->SpawnedCount(), 4);
    // Scripts give effects back to the "fx" pool.
    eng::GameObject* e = hero.asm_->LoadEffect("fx/e", "");
    ASSERT_TRUE(e);
    // Returning an effect takes it off the spawned list at once, and a second return of the same
    // object is harmless.
    hero.asm_->DestoryEffect(e);
    EXPECT_FALSE(fx->IsSpawned(e));
    hero.asm_->DestoryEffect(e);  // not out: nothing happens
}

// tPauseOtherEffect_ silences the dummy but neither the hero nor the monster, while tPauseEffect_
// stops the hero's attack effects as well.
TEST_F(ActionsTest, PauseFlagsByKind) {
    Character hero = Make("Hero");
    Character dummy = Make("Dummy");
    Character monster = Make("Monster", {.model = "Wolf"});
    Helper::tPauseOtherEffect_ = true;
    hero.Force(eAS_Combo1);
    dummy.Force(eAS_Combo1);
    monster.asm_->GotoGeneralState(5001);
    EXPECT_TRUE(hero.current()->attack_effect_);
    EXPECT_FALSE(dummy.current()->attack_effect_);
    // Back to Stand first, because an attack such as Combo1 refuses to be interrupted by a hit.
    dummy.asm_->GotoState(eAS_Stand);
    dummy.asm_->GotoBeHit(1001);
    EXPECT_EQ(fx->SpawnedCount(), 0);
    monster.asm_->GotoState(eAS_Stand);
    // Skill 1001 names a hit effect, so the monster's hit brings the "fx" count from 0 to 1.
    monster.asm_->GotoBeHit(1001);
    EXPECT_EQ(fx->SpawnedCount(), 1);
    Helper::tPauseOtherEffect_ = false;
    Helper::tPauseEffect_ = true;
    hero.Force(eAS_Combo2);
    EXPECT_FALSE(hero.current()->attack_effect_);
}

// A state keeps a reference to its pooled effect, but the pool may reuse that instance. Clearing
// effects must therefore return an instance only while it still belongs to this character.
TEST_F(ActionsTest, AttackEffectsGoBackOnHitsAndDeathButNotOnceReused) {
    Character dummy = Make("Dummy");
    // Combo3 has a second attack effect on the ground, hence two spawned instances.
    dummy.Force(eAS_Combo3);
    ASSERT_EQ(skillfx->SpawnedCount(), 2);
    dummy.Force(eAS_Die);  // dying returns them
    EXPECT_EQ(skillfx->SpawnedCount(), 0);
    dummy.asm_->GotoState(eAS_Stand);
    dummy.Force(eAS_Combo1);
    eng::GameObject* mine = dummy.current()->attack_effect_.Get();
    // The effect ran out by itself and the pool handed it to another character.
    skillfx->Despawn(mine);
    Character other = Make("Dummy");
    other.Force(eAS_Combo1);
    // The pool has to hand out the very same instance here, otherwise the checks below would prove
    // nothing; that is why this is an ASSERT.
    ASSERT_EQ(other.current()->attack_effect_.Get(), mine);
    dummy.asm_->GotoBeHit(1001);  // Combo1 refuses, but a general attack clears effects:
    dummy.asm_->GotoGeneralState(5002);
    // The instance now belongs to the other dummy and stays out, while the first dummy just
    // forgets its stale reference.
    EXPECT_TRUE(skillfx->IsSpawned(mine));
    EXPECT_FALSE(dummy.asm_->FindState(eAS_Combo1)->attack_effect_);
}

TEST_F(ActionsTest, FightSoundsWithinHearingRange) {
    Character hero = Make("Hero");
    Character monster = Make("Monster");
    // Distance is measured to this object, which stands at the origin, so the monster's x is its
    // distance.
    Helper::SetHero(hero.go);
    // 20 lies beyond the fallback range of 15 and 14 lies within it.
    monster.go->transform()->SetPosition({20, 0, 0});
    Helper::fFightSoundRange = 0;  // means 15
    monster.asm_->PlaySound("roar");
    EXPECT_TRUE(soundReads.empty());  // not even loaded
    monster.go->transform()->SetPosition({14, 0, 0});
    monster.asm_->PlaySound("roar");
    EXPECT_EQ(monster.audio->clip->GetName(), "roar");
    EXPECT_TRUE(monster.audio->isPlaying());
    EXPECT_FALSE(monster.audio->loop);
    EXPECT_EQ(monster.audio->rolloffMode, eng::AudioRolloffMode::Linear);
    EXPECT_FLOAT_EQ(monster.audio->spread, 360.f);
    // The monster is still 14 away, now outside a range of 10, so the read count stays at one.
    Helper::fFightSoundRange = 10;
    monster.asm_->PlaySound("far");
    EXPECT_EQ(soundReads.size(), 1u);
    Helper::fFightSoundRange = 15;
    // The pause flag is tested within range, so distance cannot be what holds the sound back.
    Helper::bPauseFightSound = true;
    monster.asm_->PlaySound("muted");
    EXPECT_EQ(soundReads.size(), 1u);
    Helper::bPauseFightSound = false;
    // The clip is read and comes back null, and the source keeps the clip it had.
    monster.asm_->PlaySound("nosound");  // a missing clip changes nothing
    EXPECT_EQ(monster.audio->clip->GetName(), "roar");
}

// Steps and fight sounds share one audio source, so starting one replaces the other and has to set
// the loop flag anew.
TEST_F(ActionsTest, TheHeroRunsWithALoopingStepSoundThatAFightSoundReplaces) {
    Character hero = Make("Hero");
    // Helper::SetHero is not called here, so the "Hero" tag alone is enough for step sounds.
    hero.asm_->GotoState(eAS_Run);
    EXPECT_EQ(hero.audio->clip->GetName(), Helper::strHeroWalkStepSound);
    EXPECT_TRUE(hero.audio->loop);
    EXPECT_FALSE(hero.audio->playOnAwake);
    EXPECT_TRUE(hero.audio->isPlaying());
    hero.asm_->GotoState(eAS_HorseRun);  // mounting: only the sound stops
    EXPECT_EQ(hero.audio->clip->GetName(), Helper::strHeroRideStepSound);
    // If the loop flag of the step sound stayed on, the hit sound would repeat.
    hero.asm_->PlaySound("hit01");
    EXPECT_FALSE(hero.audio->loop);
    hero.asm_->GotoState(eAS_Ready);
    EXPECT_FALSE(hero.audio->isPlaying());
    Character dummy = Make("Dummy");
    dummy.asm_->GotoState(eAS_Run);
    EXPECT_EQ(dummy.audio->clip, nullptr);  // only the hero has steps
}

// The two handlers treat names differently: a sound event skips "0", while a death event skips the
// empty name but does ask for "0".
TEST_F(ActionsTest, SoundAndDieEvents) {
    Character monster = Make("Monster");
    eng::AnimationEvent zero("OnAnimationSound", 0, 0, 0, "0");
    eng::AnimationEvent swing("OnAnimationSound", 0, 0, 0, "swing01");
    eng::AnimationEvent dieZero("OnAnimationDie", 0, 0, 0, "0");
    eng::AnimationEvent dieEmpty("OnAnimationDie", 0, 0, 0, "");
    monster.asm_->OnAnimationSound(&zero);
    monster.asm_->OnAnimationDie(&dieEmpty);
    EXPECT_TRUE(soundReads.empty());
    monster.asm_->OnAnimationSound(&swing);
    monster.asm_->OnAnimationDie(&dieZero);  // "0" is read for a death (and not found)
    EXPECT_EQ(soundReads, (std::vector<std::string>{"swing01", "0"}));
}

TEST_F(ActionsTest, ShakeNeedsTheHeroTheCameraAndAFollowTarget) {
    Character hero = Make("Hero");
    Character npc = Make("NPC");
    std::vector<std::pair<float, float>> shakes;
    ActionHooks::shakeCamera = [&](eng::GameObject&, float range, float seconds) {
        shakes.push_back({range, seconds});
    };
    // The float parameter is the shake's range and the integer its duration in units of 0.0001 s.
    eng::AnimationEvent shake("OnAnimationShake", 0, 0.3f, 5000);
    hero.asm_->OnAnimationShake(&shake);
    EXPECT_TRUE(shakes.empty());  // no hero set, no camera
    Helper::SetHero(hero.go);
    eng::GameObject* cam = eng::GameObject::Create("cam");
    // The camera is found by this tag, and without it the first call above produced no shake.
    cam->SetTag("MainCamera");
    cam->AddComponent<eng::Camera>();
    hero.asm_->OnAnimationShake(&shake);
    ASSERT_EQ(shakes.size(), 1u);
    EXPECT_FLOAT_EQ(shakes[0].first, 0.3f);
    EXPECT_NEAR(shakes[0].second, 0.5f, 1e-6);  // 5000 x 0.0001 s
    npc.asm_->OnAnimationShake(&shake);         // only heroes and monsters shake
    EXPECT_EQ(shakes.size(), 1u);
    // With no hook installed the shake went through; a hook that answers false stops it.
    ActionHooks::followCameraHasTarget = [] { return false; };
    hero.asm_->OnAnimationShake(&shake);
    EXPECT_EQ(shakes.size(), 1u);
}

// The blur component is added to the camera on entering Angry and removed on leaving it, both
// within the GotoState call, so no step is needed.
TEST_F(ActionsTest, AngryBlursTheMainCameraForTheHero) {
    eng::GameObject* cam = eng::GameObject::Create("cam");
    cam->SetTag("MainCamera");
    cam->AddComponent<eng::Camera>();
    Character hero = Make("Hero");
    hero.asm_->GotoState(eAS_Angry);
    auto* blur = cam->GetComponent<eng::MotionBlur>();
    ASSERT_TRUE(blur);
    EXPECT_FLOAT_EQ(blur->blurAmount, 0.6f);
    EXPECT_EQ(blur->shaderName, "Hidden/MotionBlur");
    EXPECT_TRUE(blur->GetEnabled());
    hero.asm_->GotoState(eAS_Stand);
    EXPECT_EQ(cam->GetComponent<eng::MotionBlur>(), nullptr);
    Character dummy = Make("Dummy");
    // The same state on another kind of character leaves the camera alone.
    dummy.asm_->GotoState(eAS_Angry);
    EXPECT_EQ(cam->GetComponent<eng::MotionBlur>(), nullptr);
}

TEST_F(ActionsTest, AnimationsPlayOnEveryControllerThatHasTheState) {
    Character dummy = Make("Dummy");
    eng::GameObject* weapon = eng::GameObject::Create("weapon");
    // A second animator below the character, as a held weapon would have, with only two of the
    // model's states.
    weapon->transform()->SetParent(dummy.go->transform(), false);
    auto* weaponAnimator = weapon->AddComponent<eng::Animator>();
    weaponAnimator->SetController(eng::AnimatorController::FromJson(
        "spear", nlohmann::json::parse(R"({"layers": [{"states": [{"name": "idle"}, {"name": "pg1"}]}]})")));
    // The weapon was attached after Make, so the list of animators has to be collected again.
    dummy.asm_->UpdateAnimator();
    EXPECT_EQ(dummy.asm_->animators.size(), 2u);
    dummy.asm_->PlayAnimation("pg1");
    EXPECT_EQ(dummy.playing(), "pg1");
    EXPECT_EQ(weaponAnimator->GetCurrentAnimatorStateInfo(0).shortName, "pg1");
    test::LogCapture logs;
    dummy.asm_->PlayAnimation("skill2");  // the weapon lacks it and is left alone
    EXPECT_EQ(dummy.playing(), "skill2");
    EXPECT_EQ(weaponAnimator->GetCurrentAnimatorStateInfo(0).shortName, "pg1");
    EXPECT_FALSE(logs.Contains("State could not be found"));
    // The event simulator follows the animation played, so its timed events belong to skill2 from
    // here on.
    EXPECT_EQ(dummy.aes->current_animation_, "skill2");
    // A destroyed controller drops out; inactive ones are skipped.
    eng::GameObject::DestroyImmediate(weapon);
    // The inactive model stays in the list but is not played, so the list holds one animator and
    // still shows skill2 after the call for pg2.
    dummy.animator->gameObject()->SetActive(false);
    dummy.asm_->PlayAnimation("pg2");
    EXPECT_EQ(dummy.asm_->animators.size(), 1u);
    EXPECT_EQ(dummy.playing(), "skill2");
}

}  // namespace
}  // namespace actions_test
