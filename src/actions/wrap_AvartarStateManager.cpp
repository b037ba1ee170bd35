/*
 * Binds the character state manager to Lua. Most methods are bound directly; small adapter
 * functions stand in where a method is overloaded, takes arguments that scripts don't supply, or
 * returns a table row that scripts need wrapped. State changes, skill application, animation and
 * effects thus all reach the same manager object that the C++ code drives.
 */
#include "src/actions/ActionsBindings.hpp"
#include "src/actions/AvartarStateManager.hpp"
#include "src/script/LuaMonoBehavior.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/bind/PbRow.hpp"

namespace actions_wraps {
namespace {

using M = AvartarStateManager;
using script::bind::PbRow;

// Wraps a skill item as the row type that scripts read.
PbRow Row(const schemes::Skill::Item* item) {
    return {item, nullptr};
}

// Scripts never pass a command: the second argument, if any, is ignored.
bool GotoState1(M& m, eAS dst) {
    return m.GotoState(dst);
}
bool GotoState2(M& m, eAS dst, script::LuaValue) {
    return m.GotoState(dst);
}
// PlayAnimation is overloaded, so its bare address would be ambiguous as a template argument. This
// adapter and the next each fix one overload, and both are offered under a single script name.
void PlayCurrent(M& m) {
    m.PlayAnimation();
}
void PlayNamed(M& m, std::string_view name) {
    m.PlayAnimation(name);
}
PbRow SkillOfCurrent(M& m) {
    return Row(m.GetSkillItem());
}
PbRow SkillOfState(M& m, eAS e) {
    return Row(m.GetSkillItem(e));
}
// An omitted animation travels on as an empty optional, which stays distinct from an empty string.
bool SetStateAnimation(M& m, eAS state, std::optional<std::string> animation) {
    return m.SetStateAnimation(state, std::move(animation));
}
// Scripts get null when the manager has no current state.
eng::GameObject* LoadEffect(M& m, std::string_view f, std::string_view bone) {
    return m.LoadEffect(f, bone);
}
LuaDataComp* GetLuaComp(M& m) {
    return m.GetLuaComp();
}

}  // namespace

// Names given two functions, such as GotoState and GetSkillItem, accept either argument form. The
// state members are bound as plain fields, so assigning current_state_ from a script does not run
// GotoState.
void RegisterAvartarStateManager(lua_State* L) {
    script::bind::Class<M, eng::Behaviour>(L, "AvartarStateManager")
        .Method<&M::UpdateAnimator>("UpdateAnimator")
        .Method<&M::IsAttacking>("IsAttacking")
        .Method<&M::SetSkillItem>("SetSkillItem")
        .Method<&GotoState1, &GotoState2>("GotoState")
        .Method<&M::GotoGeneralState>("GotoGeneralState")
        .Method<&M::GotoNextState>("GotoNextState")
        .Method<&M::OnApplyCombo>("OnApplyCombo")
        .Method<&M::OnApplyGeneralAttack>("OnApplyGeneralAttack")
        .Method<&M::OnApplyVocationAttack>("OnApplyVocationAttack")
        .Method<&M::OnAnimationEnd>("OnAnimationEnd")
        .Method<&SetStateAnimation>("SetStateAnimation")
        .Method<&SkillOfCurrent, &SkillOfState>("GetSkillItem")
        .Method<&M::OnBeHit>("OnBeHit")
        .Method<&M::GotoBeHit>("GotoBeHit")
        .Method<&M::CanAutoSelectEnemy>("CanAutoSelectEnemy")
        .Method<&PlayCurrent, &PlayNamed>("PlayAnimation")
        .Method<&M::OnSetNavDestination>("OnSetNavDestination")
        .Method<&M::OnNavArrived>("OnNavArrived")
        .Method<&M::IsStand>("IsStand")
        .Method<&M::ApplySkillID>("ApplySkillID")
        .Method<&LoadEffect>("LoadEffect")
        .Method<&M::DestoryEffect>("DestoryEffect")
        .Method<&M::Reset>("Reset")
        .Field<&M::next_state_>("next_state_")
        .Field<&M::current_state_>("current_state_")
        .Field<&M::attackEffectScale>("attackEffectScale")
        .Field<&M::target_>("target_")
        .Property<&M::GetUseEquipSkill, &M::SetUseEquipSkill>("UseEquipSkill")
        .ReadOnly<&GetLuaComp>("LuaComp");
}

}  // namespace actions_wraps
