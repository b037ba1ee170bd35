// The state machine as the scripts drive it, through the real bindings.
#include "ActionsTestSupport.hpp"
#include "src/actions/ActionsBindings.hpp"
#include "src/script/bind/Kit.hpp"

namespace actions_test {
namespace {

class LuaActionsTest : public ActionsTest {
  protected:
    // The registrar must be in place before Create, so the new Lua state gets the bindings. The
    // script then supplies the modules the game code calls: hits collects the UIDs passed to
    // AIModule.Hit, died counts hero deaths, and heroDie is the answer for property 12.
    void SetUp() override {
        ActionsTest::SetUp();
        LuaManager::AddRegistrar(&RegisterActionsBindings);
        LuaManager::Instance().Create();
        Run(R"(
            hits, died, heroDie = {}, 0, 0
            AIModule = {Hit = function(uid) hits[#hits + 1] = uid end,
                        OnHeroDie = function() died = died + 1 end}
            EntityModule = {GetEntityProperty = function(uid, k)
                if k == 4 then return 1 end        -- vocation 1, genre 0: vocation row 1
                if k == 12 then return heroDie end
                return 0
            end})");
    }
    // The stored Lua function refers to the Lua state, so it is released before that state is
    // destroyed. The base fixture goes last.
    void TearDown() override {
        Helper::luafunc_AIModuleHit = {};
        LuaManager::DestroyInstance();
        ActionsTest::TearDown();
    }
    void Run(const std::string& code) { LuaManager::Instance().DoString(code, "test"); }
    // Wraps an expression in "return" and converts the first result, so "#hits" gives the length
    // of the list.
    double Number(const char* expr) {
        return LuaManager::Instance().DoString(std::string("return ") + expr, "test").at(0).ToNumber();
    }
    // Push leaves the wrapped object on the stack and lua_setglobal pops it, so the stack ends
    // balanced.
    void Expose(const char* name, AvartarStateManager* m) {
        lua_State* L = LuaManager::Instance().LuaState_;
        script::bind::Push(L, m);
        lua_setglobal(L, name);
    }
};

// Covers the two ways a press continues a combo: before the interrupt it is stored in next_state_
// and taken up at the clip's end, after the interrupt it switches at once.
TEST_F(LuaActionsTest, AHeroChainsItsComboByButtonPresses) {
    Character hero = Make("Hero", {.lua = true});
    Expose("hero", hero.asm_);
    world.Step();
    Run("assert(hero.current_state_ == eAS.eAS_Stand and eAS.eAS_Stand == 10)");
    Run("assert(hero:OnApplyCombo(nil))");
    EXPECT_EQ(hero.state(), eAS_Combo1);
    // Two steps are 0.1 s, well before pg1's interrupt at 0.4. With the next eleven the time
    // reaches 0.65 s, past the end at 0.6.
    world.Step(2);
    Run("assert(hero:OnApplyCombo(nil)); assert(hero.next_state_ == eAS.eAS_Combo2)");  // before the
                                                                                        // interrupt
    world.Step(11);                                                                     // pg1 ends at 0.6
    EXPECT_EQ(Number("hero.current_state_"), eAS_Combo2);
    EXPECT_EQ(Number("#hits"), 1);
    world.Step(10);  // past pg2's interrupt at 0.45
    // Past the interrupt IsAttacking is already false although the clip runs on to 0.7, so the
    // press enters Combo3 directly.
    Run("assert(not hero:IsAttacking()); assert(hero:OnApplyCombo(nil))");
    EXPECT_EQ(Number("hero.current_state_"), eAS_Combo3);
    EXPECT_EQ(Number("#hits"), 2);
    world.Step(11);  // past pg3's interrupt at 0.5
    // After the third attack the chain wraps round to the first.
    Run("assert(hero:OnApplyCombo(nil))");
    EXPECT_EQ(Number("hero.current_state_"), eAS_Combo1);
    EXPECT_EQ(Number("#hits"), 3);
    Run("assert(hits[1] == hero.LuaComp.UID and hero:GetSkillItem().ID == 1001)");
    Run("assert(hero:GetSkillItem(eAS.eAS_Combo3).AttackAnimation == 'pg3')");
    // No press: back to Stand at the clip's end.
    world.Step(13);
    EXPECT_EQ(hero.state(), eAS_Stand);
}

// Commands that arrive in the same frame are all accepted but wait their turn, and one step
// consumes one of them.
TEST_F(LuaActionsTest, AMonsterTakesThreeServerCommandsOnePerFrame) {
    Character monster = Make("Monster", {.model = "Wolf", .lua = true});
    Expose("monster", monster.asm_);
    world.Step();
    Run(R"(
        assert(monster:ApplySkillID(5001, 1, 0, nil))
        assert(monster:ApplySkillID(5002, 1, 0, nil))
        assert(monster:ApplySkillID(7003, 1, 0, nil)))");
    const eAS expected[] = {eAS_GeneralAttack, eAS_GeneralAttack, eAS_Die};
    // The first two commands lead to the same state, so only the skill ID shows that the second
    // was taken up.
    const int skill[] = {5001, 5002, 7003};
    for (int i = 0; i < 3; ++i) {
        world.Step();
        EXPECT_EQ(Number("monster.current_state_"), expected[i]) << i;
        EXPECT_EQ(Number("monster:GetSkillItem().ID"), skill[i]) << i;
    }
    world.Step();
    EXPECT_EQ(monster.state(), eAS_Die);
    // An end event must not bring a dead monster back to Stand.
    Run("monster:OnAnimationEnd()");
    EXPECT_EQ(monster.state(), eAS_Die);
    EXPECT_EQ(Number("died"), 0);  // only the hero's death is told
}

// The script's property 12 decides: while it is 1 the hero may not leave Die for Stand, and once
// it is 0 the same call succeeds.
TEST_F(LuaActionsTest, ADeadHeroStaysDeadUntilTheServerSaysOtherwise) {
    Character hero = Make("Hero", {.lua = true});
    Expose("hero", hero.asm_);
    world.Step();
    Run("heroDie = 1; hero.UseEquipSkill = true; hero:ApplySkillID(7003, 1, 0, nil)");
    world.Step();
    EXPECT_EQ(hero.state(), eAS_Die);
    world.Step(11);  // the die clip's end at 0.5
    EXPECT_EQ(Number("died"), 1);
    Run("assert(not hero:GotoState(eAS.eAS_Stand)); heroDie = 0; assert(hero:GotoState(eAS.eAS_Stand))");
}

TEST_F(LuaActionsTest, TheBindingSurfaceGuardsItsContract) {
    Character hero = Make("Hero", {.lua = true});
    Expose("hero", hero.asm_);
    // Returns the message of the error a script raised, or an empty string if it ran through.
    auto error = [&](const std::string& code) -> std::string {
        try {
            Run(code);
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    };
    // A missing argument must raise an error that names the method, and the state must stay
    // untouched.
    EXPECT_NE(error("hero:GotoBeHit()").find("GotoBeHit"), std::string::npos);
    EXPECT_EQ(hero.state(), eAS_Stand);
    // LuaComp can be read by scripts but not assigned.
    EXPECT_FALSE(error("hero.LuaComp = nil").empty());
    Run("assert(eAS.IntToEnum(12) == eAS.eAS_Run)");
    Run("hero.attackEffectScale = 2; hero.next_state_ = eAS.eAS_Combo3; hero.target_ = hero.transform");
    EXPECT_FLOAT_EQ(hero.asm_->attackEffectScale, 2.f);
    EXPECT_EQ(hero.asm_->next_state_, eAS_Combo3);
    EXPECT_EQ(hero.asm_->target_.Get(), hero.go->transform());
    Run("hero:PlayAnimation('pg2'); hero:PlayAnimation()");
    Run("assert(hero:LoadEffect('fx/x', 'root') ~= nil)");
    // The simulator's events as scripts see and replace them.
    lua_State* L = LuaManager::Instance().LuaState_;
    // events_ appears in Lua as a table from clip name to a list counted from 1, so ev.pg1[1] is
    // the hit at 0.25. Assigning a table replaces the whole C++ map, leaving one entry.
    script::bind::Push(L, hero.aes);
    lua_setglobal(L, "aes");
    Run(R"(
        local ev = aes.events_
        local w = ev.pg1[1]
        assert(w.event_.functionName == 'OnAnimationHit' and math.abs(w.event_.time - 0.25) < 1e-6)
        aes.events_ = {only = {w}}
        aes:Play('only')
        assert(aes.current_animation_ == 'only'))");
    ASSERT_TRUE(hero.aes->events_);
    EXPECT_EQ(hero.aes->events_->size(), 1u);
    // Clearing the events is allowed, and SetModel builds them again from the event table.
    Run("aes.events_ = nil; aes:Reset(); aes:SetModel()");
    EXPECT_TRUE(hero.aes->events_);
}

}  // namespace
}  // namespace actions_test
