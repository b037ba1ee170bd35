#include "ActionsTestSupport.hpp"

namespace actions_test {
namespace {

struct Rule {
    eAS current;
    eAS request;
    bool allowed;
};

// Ordinary requests (no server command) against each state's table, for another player.
const Rule kRules[] = {
    {eAS_Stand, eAS_Run, true},
    {eAS_Stand, eAS_BeHit, true},
    {eAS_Stand, eAS_Stand, false},
    {eAS_Idle, eAS_KnockDown, true},
    {eAS_Ready, eAS_Die, true},
    {eAS_Run, eAS_BeHit, false},
    {eAS_Run, eAS_KnockDown, false},
    {eAS_Run, eAS_Combo1, true},
    {eAS_Run, eAS_Stand, true},
    {eAS_Combo1, eAS_BeHit, false},
    {eAS_Combo2, eAS_Combo3, true},
    {eAS_Combo3, eAS_Run, true},
    {eAS_VocationAttack1, eAS_BeHit, false},
    {eAS_VocationAttack4, eAS_Stand, true},
    {eAS_Angry, eAS_BeHit, false},
    {eAS_Angry, eAS_Die, true},
    {eAS_BeHit, eAS_GeneralAttack, false},
    {eAS_BeHit, eAS_Stand, true},
    {eAS_KnockDown, eAS_BeHit, true},
    {eAS_GetUp, eAS_Run, true},
    {eAS_HorseStand, eAS_BeHit, false},
    {eAS_HorseStand, eAS_HorseRun, true},
    {eAS_HorseRun, eAS_BeHit, false},
    {eAS_HorseRun, eAS_Run, true},
    {eAS_EscortStand, eAS_BeHit, true},
    {eAS_EscortRun, eAS_BeHit, false},
    {eAS_EscortRun, eAS_EscortStand, true},
    {eAS_Fly, eAS_Stand, true},
    {eAS_Fly, eAS_Run, false},
    {eAS_Fly, eAS_BeHit, false},
    {eAS_Die, eAS_Stand, true},
    {eAS_Die, eAS_Idle, true},
    {eAS_Die, eAS_Run, false},
    {eAS_Die, eAS_BeHit, false},
    {eAS_Null, eAS_Fly, true},
};

TEST_F(ActionsTest, TransitionTable) {
    Character c = Make("Dummy");
    for (const Rule& r : kRules) {
        c.Force(r.current);
        ASSERT_EQ(c.state(), r.current) << eASName(r.current);
        const bool result = c.asm_->GotoState(r.request);
        EXPECT_EQ(result, r.allowed) << eASName(r.current) << " -> " << eASName(r.request);
        EXPECT_EQ(c.state(), r.allowed ? r.request : r.current)
            << eASName(r.current) << " -> " << eASName(r.request);
    }
}

TEST_F(ActionsTest, GeneralAttackRefusesHitsOnlyWithScriptDataThatSaysSo) {
    struct Case {
        bool lua;
        bool interruptAttack;
        bool hit;
    } cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
    for (const auto& k : cases) {
        Character c = Make("Monster", {.model = "wolf", .lua = k.lua, .interruptAttack = k.interruptAttack});
        ASSERT_TRUE(c.asm_->GotoGeneralState(5001));
        EXPECT_EQ(c.asm_->GotoBeHit(5001), k.hit) << k.lua << k.interruptAttack;
        EXPECT_EQ(c.state(), k.hit ? eAS_BeHit : eAS_GeneralAttack);
    }
}

TEST_F(ActionsTest, KindsBuildTheirStates) {
    struct Case {
        const char* tag;
        std::size_t count;
        eAS has;
        eAS lacks;
    } cases[] = {{"Hero", 23, eAS_Fly, eAS_Born},
                 {"Dummy", 23, eAS_Angry, eAS_Born},
                 {"Monster", 11, eAS_Born, eAS_Combo1},
                 {"NPC", 4, eAS_Born, eAS_Run}};
    for (const auto& k : cases) {
        Character c = Make(k.tag);
        EXPECT_EQ(c.asm_->StateCount(), k.count) << k.tag;
        EXPECT_TRUE(c.asm_->FindState(k.has)) << k.tag;
        EXPECT_FALSE(c.asm_->FindState(k.lacks)) << k.tag;
        EXPECT_EQ(c.state(), eAS_Stand) << k.tag;
    }
    test::LogCapture logs;
    Character prop = Make("Untagged");
    EXPECT_EQ(prop.asm_->StateCount(), 0u);
    EXPECT_FALSE(prop.asm_->GotoState(eAS_Stand));
    EXPECT_TRUE(logs.Contains(eng::LogType::Warning, "AvartarStateManager no key eAS_Stand size=0"));
}

TEST_F(ActionsTest, ACommandAlwaysSwitchesAndReentersTheCurrentState) {
    Character c = Make("Dummy");
    c.asm_->GotoState(eAS_Combo1);
    world.Step(4);  // 0.2 s into pg1
    EXPECT_FALSE(c.asm_->GotoState(eAS_Combo1));
    EXPECT_GT(c.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.1f);
    AvartarStateSyn command;
    command.state_ = eAS_Combo1;
    EXPECT_TRUE(c.asm_->GotoState(eAS_Combo1, &command));
    EXPECT_FLOAT_EQ(c.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.f);
    // A command also passes a state's refusal: Run does not take BeHit.
    c.Force(eAS_Run);
    command.state_ = eAS_BeHit;
    EXPECT_TRUE(c.asm_->GotoState(eAS_BeHit, &command));
}

TEST_F(ActionsTest, StandingWhileADestinationIsWalkedMeansRunning) {
    Character c = Make("Dummy");
    c.Force(eAS_Combo1);
    c.nav->hasDestination = true;
    EXPECT_TRUE(c.asm_->GotoState(eAS_Stand));
    EXPECT_EQ(c.state(), eAS_Run);
    c.Force(eAS_HorseRun);
    c.asm_->GotoState(eAS_HorseStand);
    EXPECT_EQ(c.state(), eAS_HorseRun);  // redirected to the current state: refused
    c.Force(eAS_Ready);                  // leaving the ride stopped the walk
    EXPECT_FALSE(c.nav->hasDestination);
    c.nav->hasDestination = true;
    EXPECT_TRUE(c.asm_->GotoState(eAS_HorseStand));
    EXPECT_EQ(c.state(), eAS_HorseRun);
    // A kind without Run keeps standing.
    Character npc = Make("NPC");
    npc.Force(eAS_Idle);
    npc.nav->hasDestination = true;
    EXPECT_TRUE(npc.asm_->GotoState(eAS_Stand));
    EXPECT_EQ(npc.state(), eAS_Stand);
}

TEST_F(ActionsTest, CommandsTurnTheCharacterAndCarryTheSkill) {
    Character dummy = Make("Dummy");
    eng::GameObject* enemy = eng::GameObject::Create("enemy");
    enemy->transform()->SetPosition({10, 5, 0});
    AvartarStateSyn command;
    command.state_ = eAS_VocationAttack2;
    command.target = enemy->transform();
    command.skill_item = Premier::Instance().GetSchemeCenter().GetSkillScheme().GetItem(1014);
    command.animation = "skill4";
    command.orientation = 45;
    ASSERT_TRUE(dummy.asm_->GotoState(eAS_VocationAttack2, &command));
    EXPECT_EQ(dummy.asm_->target_.Get(), enemy->transform());
    EXPECT_EQ(dummy.current()->skill_item_, command.skill_item);
    EXPECT_EQ(dummy.playing(), "skill4");
    const eng::Vector3 e = dummy.go->transform()->GetEulerAngles();
    EXPECT_NEAR(e.x, 0, 1e-3);
    EXPECT_NEAR(e.z, 0, 1e-3);
    EXPECT_NEAR(e.y, 45, 1e-3);  // other players face the server's orientation
    Character monster = Make("Monster");
    command.state_ = eAS_Ready;
    monster.asm_->GotoState(eAS_Ready, &command);
    EXPECT_NEAR(monster.go->transform()->GetEulerAngles().y, 90, 1e-3);  // looks at the target, level
}

TEST_F(ActionsTest, ButtonPressesChainTheCombo) {
    Character hero = Make("Hero");
    world.Step();
    // Not pressed again: back to Stand at the clip's end.
    EXPECT_TRUE(hero.asm_->OnApplyCombo(nullptr));
    EXPECT_EQ(hero.state(), eAS_Combo1);
    world.Step(13);  // 0.65 s: past pg1's end at 0.6
    EXPECT_EQ(hero.state(), eAS_Stand);

    // Pressed before the interrupt event: waits for the end.
    hero.asm_->OnApplyCombo(nullptr);
    world.Step(2);
    EXPECT_TRUE(hero.asm_->OnApplyCombo(nullptr));
    EXPECT_EQ(hero.state(), eAS_Combo1);
    EXPECT_EQ(hero.asm_->next_state_, eAS_Combo2);
    EXPECT_TRUE(hero.asm_->IsAttacking());
    world.Step(9);  // 0.55 s, interrupt passed at 0.4
    EXPECT_FALSE(hero.asm_->IsAttacking());
    EXPECT_EQ(hero.state(), eAS_Combo1);
    world.Step(2);
    EXPECT_EQ(hero.state(), eAS_Combo2);
    EXPECT_EQ(hero.asm_->next_state_, eAS_Stand);

    // Pressed after the interrupt event: at once, and Combo3 goes on with Combo1.
    world.Step(10);  // 0.5 s of pg2, interrupt at 0.45
    EXPECT_TRUE(hero.asm_->OnApplyCombo(nullptr));
    EXPECT_EQ(hero.state(), eAS_Combo3);
    world.Step(11);  // 0.55 s of pg3, interrupt at 0.5
    EXPECT_TRUE(hero.asm_->OnApplyCombo(nullptr));
    EXPECT_EQ(hero.state(), eAS_Combo1);
    EXPECT_EQ(hero.playing(), "pg1");
}

TEST_F(ActionsTest, OtherAttacksTakeTheButtonOnlyPastTheirInterruptPoint) {
    Character hero = Make("Hero");
    world.Step();
    ASSERT_TRUE(hero.asm_->OnApplyVocationAttack(nullptr, eAS_VocationAttack2));
    EXPECT_FALSE(hero.asm_->OnApplyCombo(nullptr));
    EXPECT_FALSE(hero.asm_->OnApplyGeneralAttack(5001));
    EXPECT_FALSE(hero.asm_->OnApplyVocationAttack(nullptr, eAS_VocationAttack1));
    world.Step(7);  // skill2 interrupt at 0.3
    EXPECT_TRUE(hero.asm_->OnApplyVocationAttack(nullptr, eAS_VocationAttack1));
    EXPECT_EQ(hero.state(), eAS_VocationAttack1);
    // From BeHit a general attack is always refused; the button still starts the combo.
    hero.Force(eAS_BeHit);
    EXPECT_FALSE(hero.asm_->OnApplyGeneralAttack(5001));
    EXPECT_TRUE(hero.asm_->OnApplyCombo(nullptr));
    EXPECT_EQ(hero.state(), eAS_Combo1);
}

TEST_F(ActionsTest, HitsByState) {
    Character dummy = Make("Dummy");
    // In BeHit: the hit animation restarts, the hit effect shows, the answer is false.
    ASSERT_TRUE(dummy.asm_->GotoBeHit(1001));
    EXPECT_EQ(dummy.playing(), "behit");
    EXPECT_EQ(soundReads, (std::vector<std::string>{"hit01"}));
    EXPECT_EQ(fx->SpawnedCount(), 1);
    world.Step(4);
    EXPECT_FALSE(dummy.asm_->GotoBeHit(6001));
    EXPECT_EQ(dummy.playing(), "behit2");
    EXPECT_FLOAT_EQ(dummy.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.f);
    EXPECT_EQ(fx->SpawnedCount(), 2);  // "behit" is shown even with CastEffectType 1
    EXPECT_EQ(soundReads.size(), 1u);

    // An attack that refuses the hit goes on, shows the effect, makes no sound.
    dummy.Force(eAS_Combo2);
    EXPECT_FALSE(dummy.asm_->GotoBeHit(1001));
    EXPECT_EQ(dummy.state(), eAS_Combo2);
    EXPECT_EQ(fx->SpawnedCount(), 3);
    EXPECT_EQ(soundReads.size(), 1u);
    // CastEffectType 1 with another effect shows none.
    dummy.Force(eAS_Stand);
    EXPECT_TRUE(dummy.asm_->GotoBeHit(6002));
    EXPECT_EQ(fx->SpawnedCount(), 3);
    EXPECT_EQ(soundReads.back(), "hit03");
    // An unknown skill: the plain animation, no sound, no effect.
    dummy.Force(eAS_Idle);
    EXPECT_TRUE(dummy.asm_->GotoBeHit(999));
    EXPECT_EQ(dummy.playing(), "behit");
    EXPECT_EQ(fx->SpawnedCount(), 3);
}

TEST_F(ActionsTest, DeathHoldsAndTheEndOfAHitReturnsToStand) {
    Character monster = Make("Monster", {.model = "Wolf"});
    world.Step();
    monster.asm_->GotoBeHit(5001);
    world.Step(9);  // Wolf's behit ends at 0.4
    EXPECT_EQ(monster.state(), eAS_Stand);
    monster.asm_->GotoState(eAS_Die);
    for (int i = 0; i < 3; ++i) monster.asm_->OnAnimationEnd();
    EXPECT_EQ(monster.state(), eAS_Die);
    EXPECT_FALSE(monster.asm_->GotoState(eAS_Run));
    EXPECT_TRUE(monster.asm_->GotoState(eAS_Idle));
}

TEST_F(ActionsTest, ServerCommandsAreAppliedOnePerFrame) {
    Character monster = Make("Monster", {.model = "Wolf"});
    world.Step();
    test::LogCapture logs;
    monster.asm_->ApplySkillID(5001, 1, 0, nullptr);
    monster.asm_->ApplySkillID(5002, 1, 0, nullptr);
    EXPECT_TRUE(monster.asm_->ApplySkillID(424242, 1, 0, nullptr));
    EXPECT_TRUE(logs.Contains("错误的技能id=424242"));
    ASSERT_EQ(monster.asm_->commands_.size(), 2u);
    world.Step();
    EXPECT_EQ(monster.state(), eAS_GeneralAttack);
    EXPECT_EQ(monster.playing(), "attack");  // a general-attack skill brings its animation
    EXPECT_EQ(monster.asm_->commands_.size(), 1u);
    world.Step();
    // An empty AttackAnimation keeps the state's own; the command re-enters the same state.
    EXPECT_EQ(monster.playing(), "attack");
    EXPECT_EQ(monster.current()->skill_item_->id(), 5002);
    EXPECT_TRUE(monster.asm_->commands_.empty());
    // With an empty queue the end of the clip returns to Stand.
    monster.asm_->OnAnimationEnd();
    EXPECT_EQ(monster.state(), eAS_Stand);
}

TEST_F(ActionsTest, AVocationSkillCommandPlaysTheStateAnimationWithTheNewSkill) {
    Character dummy = Make("Dummy");
    dummy.asm_->ApplySkillID(1015, 1, 0, nullptr);  // SkillStyle 4: VocationAttack1, its own animation
    ASSERT_EQ(dummy.asm_->commands_.front().animation, "");
    world.Step();
    EXPECT_EQ(dummy.state(), eAS_VocationAttack1);
    EXPECT_EQ(dummy.playing(), "skill1");
    EXPECT_EQ(dummy.current()->skill_item_->id(), 1015);
    EXPECT_EQ(skillfx->SpawnedCount(), 1);  // with the new skill's effect
}

TEST_F(ActionsTest, ACommandForAMissingStateIsDroppedAndDoesNotBlockTheQueue) {
    Character dummy = Make("Dummy");
    test::LogCapture logs;
    dummy.asm_->ApplySkillID(7001, 1, 0, nullptr);  // Born: players have none
    dummy.asm_->ApplySkillID(1011, 1, 0, nullptr);
    world.Step();
    EXPECT_TRUE(
        logs.Contains(eng::LogType::Warning, "AvartarStateManager no key eAS_Born size=23: command dropped"));
    EXPECT_EQ(dummy.state(), eAS_VocationAttack1);
    EXPECT_TRUE(dummy.asm_->commands_.empty());
    // Only bad commands: dropped, and the character stays as it is.
    dummy.asm_->ApplySkillID(7001, 1, 0, nullptr);
    world.Step();
    EXPECT_EQ(dummy.state(), eAS_VocationAttack1);
}

TEST_F(ActionsTest, TheHeroObeysTheQueueOnlyWithEquipSkills) {
    Character hero = Make("Hero");
    world.Step();
    hero.asm_->ApplySkillID(1011, 1, 0, nullptr);
    world.Step(3);
    EXPECT_EQ(hero.state(), eAS_Stand);
    EXPECT_EQ(hero.asm_->commands_.size(), 1u);
    hero.asm_->SetUseEquipSkill(true);
    world.Step();
    EXPECT_EQ(hero.state(), eAS_VocationAttack1);
}

TEST_F(ActionsTest, MoveOrdersByState) {
    Character dummy = Make("Dummy");
    // Stand makes sure the navigation has its agent, then runs.
    EXPECT_TRUE(dummy.asm_->OnSetNavDestination({1, 0, 1}));
    EXPECT_EQ(dummy.nav->inits, 1);
    EXPECT_EQ(dummy.state(), eAS_Run);
    // A vocation attack without StopByRun or CanMove refuses before its interrupt point...
    dummy.Force(eAS_VocationAttack2);
    EXPECT_FALSE(dummy.asm_->OnSetNavDestination({2, 0, 2}));
    EXPECT_EQ(dummy.state(), eAS_VocationAttack2);
    // ...and is cancelled into Run after it.
    dummy.current()->Interrupted = true;
    EXPECT_TRUE(dummy.asm_->OnSetNavDestination({2, 0, 2}));
    EXPECT_EQ(dummy.state(), eAS_Run);
    // A CanMove skill moves without leaving the attack; arriving in a vocation attack goes on.
    dummy.Force(eAS_VocationAttack1);
    EXPECT_TRUE(dummy.asm_->OnSetNavDestination({3, 0, 3}));
    EXPECT_EQ(dummy.state(), eAS_VocationAttack1);
    dummy.asm_->OnNavArrived();
    EXPECT_EQ(dummy.state(), eAS_VocationAttack1);
    // In a combo step with CanMove the arrival ends the step in Stand.
    dummy.Force(eAS_Combo3);
    EXPECT_TRUE(dummy.asm_->OnSetNavDestination({4, 0, 4}));
    EXPECT_EQ(dummy.state(), eAS_Combo3);
    dummy.nav->hasDestination = false;
    dummy.asm_->OnNavArrived();
    EXPECT_EQ(dummy.state(), eAS_Stand);
    // Fly and Die refuse; a refusing agent leaves Stand alone.
    dummy.Force(eAS_Fly);
    EXPECT_FALSE(dummy.asm_->OnSetNavDestination({5, 0, 5}));
    dummy.Force(eAS_Stand);
    dummy.nav->agentAccepts = false;
    EXPECT_FALSE(dummy.asm_->OnSetNavDestination({5, 0, 5}));
    EXPECT_EQ(dummy.state(), eAS_Stand);
}

TEST_F(ActionsTest, RidingAndEscortingMoves) {
    Character dummy = Make("Dummy");
    dummy.nav->hasAgent = true;
    dummy.Force(eAS_HorseStand);
    EXPECT_TRUE(dummy.asm_->OnSetNavDestination({1, 0, 0}));
    EXPECT_EQ(dummy.state(), eAS_HorseRun);
    dummy.nav->hasDestination = false;
    dummy.asm_->OnNavArrived();
    EXPECT_EQ(dummy.state(), eAS_HorseStand);
    dummy.Force(eAS_EscortStand);
    dummy.nav->agentAccepts = false;  // the answer does not depend on the agent
    EXPECT_TRUE(dummy.asm_->OnSetNavDestination({1, 0, 0}));
    EXPECT_EQ(dummy.state(), eAS_EscortRun);
    dummy.asm_->OnNavArrived();
    EXPECT_EQ(dummy.state(), eAS_EscortRun);
    // Leaving Run for HorseRun keeps moving; for anything else it stops.
    dummy.nav->agentAccepts = true;
    dummy.Force(eAS_Run);
    dummy.nav->hasDestination = true;
    dummy.asm_->GotoState(eAS_HorseRun);
    EXPECT_EQ(dummy.nav->stops, 0);
    dummy.asm_->GotoState(eAS_Run);
    EXPECT_EQ(dummy.nav->stops, 0);
    dummy.asm_->GotoState(eAS_Ready);
    EXPECT_EQ(dummy.nav->stops, 1);
}

TEST_F(ActionsTest, AutoTargetAndStandingAnswers) {
    Character dummy = Make("Dummy");
    struct Case {
        eAS state;
        bool autoSelect;
        bool stand;
    } cases[] = {{eAS_Stand, true, true},       {eAS_Idle, true, false},        {eAS_Ready, true, false},
                 {eAS_Run, true, false},        {eAS_HorseRun, true, false},    {eAS_EscortRun, true, false},
                 {eAS_HorseStand, false, true}, {eAS_EscortStand, false, true}, {eAS_Combo1, false, false},
                 {eAS_BeHit, false, false},     {eAS_Die, false, false}};
    for (const auto& k : cases) {
        dummy.Force(k.state);
        EXPECT_EQ(dummy.asm_->CanAutoSelectEnemy(), k.autoSelect) << eASName(k.state);
        EXPECT_EQ(dummy.asm_->IsStand(), k.stand) << eASName(k.state);
    }
}

TEST_F(ActionsTest, SkillsAndAnimationsOfStatesAndReset) {
    Character dummy = Make("Dummy");
    test::LogCapture logs;
    EXPECT_EQ(dummy.asm_->GetSkillItem(eAS_Combo2)->id(), 1002);
    EXPECT_EQ(dummy.asm_->GetSkillItem(), nullptr);  // Stand carries none
    EXPECT_TRUE(dummy.asm_->SetSkillItem(eAS_Combo2, 1014));
    EXPECT_EQ(dummy.asm_->GetSkillItem(eAS_Combo2)->id(), 1014);
    EXPECT_EQ(dummy.asm_->FindState(eAS_Combo2)->animation_, "skill4");
    EXPECT_FALSE(dummy.asm_->SetSkillItem(eAS_Combo2, 31337));
    EXPECT_TRUE(logs.Contains("AvartarStateManager SetSkillItem no skill 31337"));
    EXPECT_FALSE(dummy.asm_->SetSkillItem(eAS_Born, 1001));
    EXPECT_TRUE(dummy.asm_->SetStateAnimation(eAS_Idle, "idle2"));
    EXPECT_FALSE(dummy.asm_->SetStateAnimation(eAS_Born, "x"));
    EXPECT_FALSE(dummy.asm_->SetStateAnimation(eAS_Idle, std::nullopt));
    EXPECT_TRUE(logs.Contains(eng::LogType::Error,
                              "SetStateAnimation 状态不存在 " + dummy.go->GetName() + "  eAS_Born"));
    // Reset puts the table's values back and the machine into Stand, without leaving callbacks.
    dummy.Force(eAS_Run);
    dummy.nav->hasDestination = true;
    dummy.asm_->attackEffectScale = 3;
    dummy.asm_->ApplySkillID(1011, 1, 0, nullptr);
    dummy.nav->hasDestination = false;
    dummy.asm_->Reset();
    EXPECT_EQ(dummy.nav->stops, 0);
    EXPECT_EQ(dummy.state(), eAS_Stand);
    EXPECT_TRUE(dummy.asm_->commands_.empty());
    EXPECT_EQ(dummy.asm_->attackEffectScale, 1);
    EXPECT_EQ(dummy.asm_->GetSkillItem(eAS_Combo2)->id(), 1002);
    EXPECT_EQ(dummy.asm_->FindState(eAS_Idle)->animation_, "idle");
}

TEST_F(ActionsTest, HitMomentsSyncTheHeroAndReportToScripts) {
    Character hero = Make("Hero");
    auto* timers = hero.go->AddComponent<TimerManagerComp>();
    timers->AddTimer(eTimer_SynPosition, 1, 0);
    int forced = 0;
    timers->callbacks_[eTimer_SynPosition] = [&] { ++forced; };
    world.Step();
    hero.asm_->OnApplyVocationAttack(nullptr, eAS_VocationAttack1);  // skill1: CanMove
    world.Step(9);                                                   // hit at 0.4
    EXPECT_EQ(forced, 1);
    hero.asm_->OnAnimationHit(nullptr);
    EXPECT_EQ(forced, 2);
    hero.Force(eAS_Combo1);  // no CanMove
    hero.asm_->OnAnimationHit(nullptr);
    EXPECT_EQ(forced, 2);
}

TEST_F(ActionsTest, PoolCyclesReinitialiseTheMachine) {
    eng::Pool* models = eng::PoolManager::Create("models");
    const auto dummyTemplate = nlohmann::json::parse(R"({"name": "other", "tag": "Dummy",
        "components": [{"type": "FakeNavigation"}, {"type": "AvartarStateManager"}]})");
    eng::GameObject* go = models->Spawn("other", dummyTemplate);
    auto* asm_ = go->GetComponent<AvartarStateManager>();
    auto* nav = go->GetComponent<FakeNavigation>();
    ASSERT_TRUE(asm_ && nav);
    EXPECT_EQ(asm_->StateCount(), 23u);
    EXPECT_EQ(asm_->current_state_, eAS_Stand);
    // Returned while riding: the ride's movement stops.
    AvartarStateSyn ride;
    ride.state_ = eAS_HorseRun;
    asm_->GotoState(eAS_HorseRun, &ride);
    nav->hasDestination = true;
    models->Despawn(go);
    EXPECT_EQ(nav->stops, 1);
    // Taken again: the same states, back in Stand.
    ride.state_ = eAS_Die;
    asm_->GotoState(eAS_Die, &ride);
    EXPECT_EQ(models->Spawn("other"), go);
    EXPECT_EQ(asm_->current_state_, eAS_Stand);
    EXPECT_EQ(asm_->StateCount(), 23u);
}

}  // namespace
}  // namespace actions_test
