/*
 * Runs one character's actions as a state machine: the object's tag selects which states are
 * built, and one of them is current at a time. A transition checks that the target exists, usually
 * asks the current state for leave, runs Leave, fills in the next state's animation and skill, and
 * then calls its OnEnable. Server skills wait in commands_ and are applied from Update or at an
 * animation's end, while a Hero without useEquipSkill follows next_state_ instead. Animation
 * events drive hits, the interrupt point and the move to the next action. States must be built
 * before Init_ runs.
 */
#include "src/actions/AvartarStateManager.hpp"

#include <span>

#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "src/actions/ActionPartners.hpp"
#include "src/actions/ActionStates.hpp"
#include "src/actions/AnimationEventSimulator.hpp"
#include "src/config/SchemeCenter.hpp"
#include "src/core/Premier.hpp"
#include "src/core/TimerManagerComp.hpp"
#include "src/network/SynComp.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/LuaMonoBehavior.hpp"
#include "src/util/Helper.hpp"

namespace {

const schemes::Skill::Item* SkillRow(std::int32_t id) {
    return Premier::Instance().GetSchemeCenter().GetSkillScheme().GetItem(id);
}

// The states of each kind of character, in building order.
constexpr eAS kPlayerStates[] = {eAS_Null,
                                 eAS_Stand,
                                 eAS_Idle,
                                 eAS_Run,
                                 eAS_Ready,
                                 eAS_Combo1,
                                 eAS_Combo2,
                                 eAS_Combo3,
                                 eAS_VocationAttack1,
                                 eAS_VocationAttack2,
                                 eAS_VocationAttack3,
                                 eAS_VocationAttack4,
                                 eAS_BeHit,
                                 eAS_KnockDown,
                                 eAS_GetUp,
                                 eAS_Die,
                                 eAS_GeneralAttack,
                                 eAS_Angry,
                                 eAS_HorseRun,
                                 eAS_HorseStand,
                                 eAS_EscortRun,
                                 eAS_EscortStand,
                                 eAS_Fly};
constexpr eAS kMonsterStates[] = {eAS_Null,      eAS_Stand, eAS_Idle, eAS_Run,           eAS_Ready, eAS_BeHit,
                                  eAS_KnockDown, eAS_GetUp, eAS_Die,  eAS_GeneralAttack, eAS_Born};
constexpr eAS kNpcStates[] = {eAS_Null, eAS_Stand, eAS_Idle, eAS_Born};

}  // namespace

AvartarStateManager::AvartarStateManager() = default;
AvartarStateManager::~AvartarStateManager() = default;

LuaDataComp* AvartarStateManager::GetLuaComp() const {
    return m_luaDataCache.Get();
}

bool AvartarStateManager::IsKind(std::string_view tag) const {
    return gameObject() && gameObject()->CompareTag(tag);
}

AvartarStateBase* AvartarStateManager::FindState(eAS e) const {
    // The range test is needed because ApplySkillID casts a table value straight to eAS, so an
    // out-of-range number can arrive here.
    return e >= 0 && e < eAS_Max ? states_[e].get() : nullptr;
}

void AvartarStateManager::WarnNoKey(eAS e) const {
    eng::Debug::LogWarning(fmt::format("AvartarStateManager no key {0} size={1}", eASName(e), order_.size()));
}

ActionNavigation* AvartarStateManager::GetNavigation() {
    // A component already queued for destruction is not used; the lookup is made afresh. When none
    // is found the cache stays empty, so the next call searches again.
    if (auto* c = navigation_.Get(); c && !c->IsDestroyQueued()) return dynamic_cast<ActionNavigation*>(c);
    auto* nav = gameObject()->GetComponent<ActionNavigation>();
    navigation_ = dynamic_cast<eng::Component*>(nav);
    return nav;
}

bool AvartarStateManager::SetAgentDestination(eng::Vector3 dst) {
    // When a navigation component exists its answer is final; the bare agent is not tried after a
    // refusal.
    if (ActionNavigation* nav = GetNavigation()) return nav->NavSetAgentDestination(dst);
    auto* agent = gameObject()->GetComponent<eng::NavMeshAgent>();
    return agent && agent->SetDestination(dst);
}

// ---- building

void AvartarStateManager::Awake() {
    m_luaDataCache = gameObject()->GetComponent<LuaDataComp>();
    // Init_ walks order_ and enters Stand, so the states have to exist by then.
    BuildStates();
    Init_();
}

void AvartarStateManager::BuildStates() {
    const eng::GameObject* go = gameObject();
    std::span<const eAS> kinds;
    if (go->CompareTag("Hero") || go->CompareTag("Dummy"))
        kinds = kPlayerStates;
    else if (go->CompareTag("Monster"))
        kinds = kMonsterStates;
    else if (go->CompareTag("NPC"))
        kinds = kNpcStates;
    // Any other object keeps an empty machine.
    for (eAS e : kinds) {
        states_[e] = MakeActionState(e);
        // order_ only borrows the pointers; states_ owns the objects, so an entry there must not
        // be replaced while order_ still lists it.
        order_.push_back(states_[e].get());
    }
}

void AvartarStateManager::Init_() {
    if (!m_luaDataCache) m_luaDataCache = gameObject()->GetComponent<LuaDataComp>();
    std::int32_t nVocation = 1;
    if (LuaDataComp* lua = m_luaDataCache.Get()) {
        // Entity properties PLAYER_FIELD_GENRE (64) and PLAYER_FIELD_VOCATION (4).
        const std::int32_t genre = LuaManager::Instance().GetEntityProperty(lua->UID, 64);
        const std::int32_t vocation = LuaManager::Instance().GetEntityProperty(lua->UID, 4);
        // Genre 2 with vocation 3 gives row 203. Without a LuaDataComp the value stays 1.
        nVocation = vocation + 100 * genre;
    }
    vocation_ = nVocation;
    // Of the three state lists only the player one has eAS_Combo1, so monsters and NPCs skip this
    // check. A missing row is only logged and initialisation goes on.
    if (FindState(eAS_Combo1) &&
        !Premier::Instance().GetSchemeCenter().GetSkillVocationScheme().GetItem(nVocation))
        eng::Debug::LogWarning(
            fmt::format("AvartarStateManager {0}: no vocation row {1}", gameObject()->GetName(), nVocation));
    for (AvartarStateBase* s : order_) s->Create(this, nVocation);
    UpdateAnimator();
    // On the first run the current state is eAS_Null. Each state list includes it, which gives
    // GotoState a state object to leave.
    GotoState(eAS_Stand);
}

// ---- transitions

void AvartarStateManager::Leave(AvartarStateBase& current, eAS dst, bool destroyAttackEffect) {
    // current_state_ changes last, so the hooks of the state being left still see it as current.
    // The caller must then prepare the new state and call its OnEnable; Leave does neither.
    if (destroyAttackEffect) current.DestroyAttackEffect();
    current.OnTransition(dst);
    current.OnDisable();
    current_state_ = dst;
}

bool AvartarStateManager::GotoState(eAS dst, const AvartarStateSyn* ass) {
    // Checked before anything is changed, so a failed request leaves the current action running.
    if (!FindState(dst)) {
        WarnNoKey(dst);
        return false;
    }
    AvartarStateBase* current = CurrentState();
    if (!current) {
        eng::Debug::LogWarning(fmt::format("AvartarStateManager current_state_ no key {0} size={1}",
                                           eASName(current_state_), order_.size()));
        return false;
    }
    // Standing while the navigation still walks somewhere means running.
    if (dst == eAS_HorseStand || (dst == eAS_Stand && dst != current_state_)) {
        // A Stand request with a destination pending becomes Run. If the character is already
        // running, the same-state test below then returns false and the run simply continues.
        const eAS moving = dst == eAS_Stand ? eAS_Run : eAS_HorseRun;
        ActionNavigation* nav = GetNavigation();
        // A kind without the running state (non-player characters) stands instead.
        if (nav && nav->NavHasDestination() && FindState(moving)) dst = moving;
    }
    // Without this exemption a command could not restart the state it is already in, such as two
    // general attacks in a row.
    if (!ass) {
        if (dst == current_state_ || !current->CanGotoState(dst)) return false;
    }
    // Only death removes the attack effect here; for other targets that is left to the hooks of
    // the state being left. GotoGeneralState and GotoBeHit, by contrast, always remove it.
    Leave(*current, dst, dst == eAS_Die);
    AvartarStateBase* next = FindState(dst);
    // The command's data has to be in place before OnEnable, whose base version plays animation_
    // at once. Empty or null fields leave the state's earlier values alone.
    if (ass) {
        if (!ass->animation.empty()) next->animation_ = ass->animation;
        if (eng::Transform* target = ass->target.Get()) {
            eng::Transform* self = transform();
            self->LookAt(*target);
            // LookAt also tilts the character when the target is higher or lower, so only the turn
            // about the vertical axis is kept.
            eng::Vector3 e = self->GetEulerAngles();
            self->SetEulerAngles({0, e.y, 0});
            target_ = ass->target;
        }
        if (ass->skill_item) next->skill_item_ = ass->skill_item;
        // This comes after the turn towards the target, so for a Dummy the orientation in the
        // command wins.
        if (IsKind("Dummy")) {
            eng::Vector3 e = transform()->GetEulerAngles();
            transform()->SetEulerAngles({e.x, ass->orientation, e.z});
        }
    }
    next->OnEnable();
    return true;
}

bool AvartarStateManager::GotoGeneralState(std::int32_t skillID) {
    AvartarStateBase* state = FindState(eAS_GeneralAttack);
    if (!state) {
        WarnNoKey(eAS_GeneralAttack);
        return false;
    }
    AvartarStateBase* current = CurrentState();
    // A general attack cannot restart itself by this path; the current state may refuse it as
    // well.
    if (!current || current_state_ == eAS_GeneralAttack || !current->CanGotoState(eAS_GeneralAttack))
        return false;
    Leave(*current, eAS_GeneralAttack, true);
    // "pg1" remains when the skill is unknown or its row names no animation. With an unknown
    // skill, skill_item_ also keeps its earlier row.
    state->animation_ = "pg1";
    if (const auto* row = SkillRow(skillID)) {
        if (!row->attackanimation().empty()) state->animation_ = row->attackanimation();
        state->skill_item_ = row;
    }
    state->OnEnable();
    return true;
}

// Returns true only when the character really enters eAS_BeHit. A hit during BeHit or during an
// action that refuses it still shows its effect but returns false.
bool AvartarStateManager::GotoBeHit(std::int32_t skillID) {
    const auto* row = SkillRow(skillID);
    AvartarStateBase* state = FindState(eAS_BeHit);
    if (!state) {
        WarnNoKey(eAS_BeHit);
        return false;
    }
    AvartarStateBase* current = CurrentState();
    if (!current) return false;
    // A further hit replays the animation directly, without Leave or OnEnable, so the state's
    // Interrupted flag is not reset.
    if (current_state_ == eAS_BeHit) {
        if (row && !row->behitanimation().empty()) state->animation_ = row->behitanimation();
        state->PlayAnimation();
        state->LoadBeHitEffect(row);
        return false;
    }
    if (!current->CanGotoState(eAS_BeHit)) {
        // The action goes on; the hit still shows.
        current->LoadBeHitEffect(row);
        return false;
    }
    Leave(*current, eAS_BeHit, true);
    state->animation_ = "behit";
    if (row) {
        if (!row->behitanimation().empty()) state->animation_ = row->behitanimation();
        // "0" in the table means no sound, just as LoadEffect treats "0" as no effect.
        if (!row->hitsound().empty() && row->hitsound() != "0") PlaySound(row->hitsound());
        state->skill_item_ = row;
        // Runs after Leave, which returned the old attack effects, and before OnEnable starts the
        // animation.
        state->LoadBeHitEffect(row);
    }
    state->OnEnable();
    return true;
}

void AvartarStateManager::GotoNextState() {
    if (IsKind("Hero") && !useEquipSkill) {
        // A refused next_state_ is kept and tried again on the next call; it falls back to Stand
        // only once it has been entered.
        if (GotoState(next_state_)) next_state_ = eAS_Stand;
        return;
    }
    // A command for a state this character lacks could never be applied and would hold back
    // every command behind it: it is dropped.
    bool dropped = false;
    // Only the front is examined, so the loop stops at the first command that can be applied and
    // keeps the order of the rest.
    while (!commands_.empty() && !FindState(commands_.front().state_)) {
        eng::Debug::LogWarning(fmt::format("AvartarStateManager no key {0} size={1}: command dropped",
                                           eASName(commands_.front().state_), order_.size()));
        commands_.pop_front();
        dropped = true;
    }
    if (commands_.empty()) {
        // When the queue held nothing but dropped commands, the current action is left alone
        // instead of being cut off by Stand.
        if (dropped) return;
        next_state_ = eAS_Stand;
        GotoState(eAS_Stand);
        return;
    }
    // A copy: the transition may run scripts that change the queue.
    const AvartarStateSyn command = commands_.front();
    // The command leaves the queue only after it was applied. The second emptiness test is needed
    // because a transition that reaches Reset has already cleared the queue, and pop_front on an
    // empty deque is undefined.
    if (GotoState(command.state_, &command) && !commands_.empty()) commands_.pop_front();
}

void AvartarStateManager::Update() {
    // A waiting command does not wait for the animation to end: it is tried on the next update,
    // and at most one is applied per call.
    if (!commands_.empty()) GotoNextState();
}

bool AvartarStateManager::OnApplyCombo(eng::Transform* t) {
    // The target is stored even when the state then refuses the attack.
    target_ = t;
    AvartarStateBase* current = CurrentState();
    return current && current->OnApplyCombo();
}

bool AvartarStateManager::OnApplyGeneralAttack(std::int32_t skillID) {
    AvartarStateBase* current = CurrentState();
    return current && current->OnApplyGeneralAttack(skillID);
}

bool AvartarStateManager::OnApplyVocationAttack(eng::Transform* t, eAS e) {
    target_ = t;
    AvartarStateBase* current = CurrentState();
    return current && current->OnApplyVocationAttack(e);
}

bool AvartarStateManager::ApplySkillID(std::int32_t id, std::int32_t, float orientation,
                                       eng::Transform* target) {
    const auto* row = SkillRow(id);
    if (!row) {
        // An unknown skill is logged and nothing is queued, yet the result is still true, so
        // callers cannot use it to detect a bad ID.
        eng::Debug::Log(fmt::format("错误的技能id={0}", id));
        return true;
    }
    AvartarStateSyn command;
    // The skill's style is itself the number of the state to enter. A style this character has no
    // state for is queued all the same and dropped later by GotoNextState.
    command.state_ = static_cast<eAS>(row->skillstyle());
    command.target = target;
    command.orientation = orientation;
    command.skill_item = row;
    // Other styles leave the animation empty, which makes GotoState keep the one already set on
    // the target state.
    if (row->skillstyle() == eAS_GeneralAttack) command.animation = row->attackanimation();
    commands_.push_back(std::move(command));
    return true;
}

bool AvartarStateManager::SetSkillItem(eAS dst, std::int32_t nSkillID) {
    AvartarStateBase* state = FindState(dst);
    if (!state) {
        WarnNoKey(dst);
        return false;
    }
    const auto* row = SkillRow(nSkillID);
    if (!row) {
        eng::Debug::LogWarning(fmt::format("AvartarStateManager SetSkillItem no skill {0}", nSkillID));
        return false;
    }
    // Only prepares the state: nothing plays until it is entered or its animation is replayed.
    // Both lookups come first, so a failure changes nothing.
    state->skill_item_ = row;
    state->animation_ = row->attackanimation();
    return true;
}

bool AvartarStateManager::SetStateAnimation(eAS state, std::optional<std::string> strAnimation) {
    AvartarStateBase* s = FindState(state);
    // An absent name and a missing state both fall through to the error below; an empty string
    // counts as a name and is passed on.
    if (strAnimation && s) return s->SetStateAnimation(*strAnimation);
    eng::Debug::LogError(
        fmt::format("SetStateAnimation 状态不存在 {0}  {1}", gameObject()->GetName(), eASName(state)));
    return false;
}

const schemes::Skill::Item* AvartarStateManager::GetSkillItem() const {
    AvartarStateBase* s = CurrentState();
    return s ? s->skill_item_ : nullptr;
}

const schemes::Skill::Item* AvartarStateManager::GetSkillItem(eAS e) const {
    AvartarStateBase* s = FindState(e);
    return s ? s->skill_item_ : nullptr;
}

bool AvartarStateManager::IsAttacking() const {
    AvartarStateBase* s = CurrentState();
    // Past the interrupt point an attack no longer counts, although its state is still current.
    return IsAttackState(current_state_) && s && !s->Interrupted;
}

bool AvartarStateManager::IsStand() const {
    return current_state_ == eAS_Stand || current_state_ == eAS_HorseStand ||
           current_state_ == eAS_EscortStand;
}

bool AvartarStateManager::CanAutoSelectEnemy() {
    AvartarStateBase* s = CurrentState();
    return s && s->CanAutoSelectEnemy();
}

void AvartarStateManager::Reset() {
    if (order_.empty()) return;
    next_state_ = eAS_Stand;
    // Must come before Init_: if Stand were still current, GotoState would refuse it as the same
    // state and its OnEnable would not run.
    current_state_ = eAS_Null;
    attackEffectScale = 1;
    commands_.clear();
    target_.Reset();
    Init_();
}

void AvartarStateManager::OnSpawned() {
    Init_();
}

void AvartarStateManager::OnDespawned() {
    if (AvartarStateBase* s = CurrentState()) s->OnDespawned();
}

// ---- navigation

bool AvartarStateManager::OnSetNavDestination(eng::Vector3 dst) {
    // Without an agent the order is refused before the state is asked, so it cannot switch to
    // running with nothing to move it.
    if (!gameObject()->GetComponent<eng::NavMeshAgent>()) return false;
    AvartarStateBase* s = CurrentState();
    return s && s->OnSetNavDestination(dst);
}

void AvartarStateManager::OnNavArrived() {
    if (AvartarStateBase* s = CurrentState()) s->OnNavArrived();
}

// ---- animation events

void AvartarStateManager::OnAnimationEnd() {
    AvartarStateBase* s = CurrentState();
    if (!s) return;
    // The hook may change the state, so current_state_ is read afterwards. Death is where the
    // chain stops: no next action follows, and for a Hero the script is told instead.
    s->OnAnimationEndImp();
    if (current_state_ != eAS_Die) {
        GotoNextState();
    } else if (IsKind("Hero")) {
        LuaManager::Instance().RunLuaFunction("AIModule.OnHeroDie");
    }
}

void AvartarStateManager::OnAnimationHit(eng::AnimationEvent*) {
    AvartarStateBase* s = CurrentState();
    if (!s) return;
    // Only the Hero sends these updates, and they go out before the state and the script handle
    // the hit.
    if (IsKind("Hero") && s->skill_item_) {
        const auto& row = *s->skill_item_;
        if (row.canmove())
            if (auto* timers = gameObject()->GetComponent<TimerManagerComp>())
                timers->ForceTimer(eTimer_SynPosition);
        if (row.damageparameter1() == 2 && row.damageparameter4() >= 1)
            if (auto* syn = gameObject()->GetComponent<SynComp>()) syn->SyncOrientation();
    }
    s->OnAnimationHitImp();
    // The script receives the entity's UID. Without a LuaDataComp or a hit function this step is
    // skipped, but the state has already handled the hit.
    if (LuaDataComp* lua = GetLuaComp())
        if (script::LuaFunction hit = Helper::GetLuaAIModuleHitFunc()) hit.Call({lua->UID});
}

void AvartarStateManager::OnAnimationInterrupted(eng::AnimationEvent*) {
    // From here on the base handlers accept combos, other attacks and a cancelling move, and
    // IsAttacking turns false. The base OnEnable clears the flag when a state is entered.
    if (AvartarStateBase* s = CurrentState()) s->Interrupted = true;
}
