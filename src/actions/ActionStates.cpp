/*
 * Creates the state objects of a character and implements what they do. The factory turns an eAS
 * value into an object, Create binds that object to its manager and chooses its animation and
 * skill, and OnEnable runs on entry, so Create has to come first. From then on the states act
 * through the shared manager in m_asm: they ask it for transitions when an attack, a destination
 * or an arrival comes in. CanGotoState is where a state refuses to be left, and OnTransition or
 * OnDisable takes back what entry started, such as the step sound or the camera blur.
 */
#include "src/actions/ActionStates.hpp"

#include "engine/audio/AudioSource.hpp"
#include "engine/core/Log.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/ImageEffects.hpp"
#include "src/actions/ActionPartners.hpp"
#include "src/actions/AvartarStateManager.hpp"
#include "src/config/SchemeCenter.hpp"
#include "src/core/Premier.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/LuaMonoBehavior.hpp"
#include "src/util/Helper.hpp"

using Vocation = schemes::SkillVocation::Item;

// The object comes back without owner, animation or skill, so Create must run on it before use.
// The switch has no default label, which lets a compiler warn about an enumerator without a case.
std::unique_ptr<AvartarStateBase> MakeActionState(eAS e) {
    switch (e) {
        case eAS_Null:
            return std::make_unique<NullState>();
        case eAS_Combo1:
            // The second argument is the step that follows. The three steps form a ring, 1 to 2, 2
            // to 3 and 3 back to 1, so steady pressing goes round without end.
            return std::make_unique<ComboState>(eAS_Combo1, eAS_Combo2, &Vocation::combo1);
        case eAS_Combo2:
            return std::make_unique<ComboState>(eAS_Combo2, eAS_Combo3, &Vocation::combo2);
        case eAS_Combo3:
            return std::make_unique<ComboState>(eAS_Combo3, eAS_Combo1, &Vocation::combo3);
        case eAS_VocationAttack1:
            return std::make_unique<VocationAttackState>(e, &Vocation::vocationattack1);
        case eAS_VocationAttack2:
            return std::make_unique<VocationAttackState>(e, &Vocation::vocationattack2);
        case eAS_VocationAttack3:
            return std::make_unique<VocationAttackState>(e, &Vocation::vocationattack3);
        case eAS_VocationAttack4:
            return std::make_unique<VocationAttackState>(e, &Vocation::vocationattack4);
        case eAS_Angry:
            return std::make_unique<AngryState>();
        case eAS_GeneralAttack:
            return std::make_unique<GeneralAttackState>();
        case eAS_Stand:
            return std::make_unique<StandState>();
        case eAS_Idle:
            return std::make_unique<IdleState>();
        case eAS_Run:
            return std::make_unique<RunState>();
        case eAS_Ready:
            return std::make_unique<ReadyState>();
        case eAS_Die:
            return std::make_unique<DieState>();
        case eAS_BeHit:
            return std::make_unique<BeHitState>();
        case eAS_KnockDown:
            return std::make_unique<PlainState>(eAS_KnockDown, "knockdown");
        case eAS_GetUp:
            return std::make_unique<PlainState>(eAS_GetUp, "getup");
        case eAS_HorseStand:
            return std::make_unique<HorseStandState>();
        case eAS_HorseRun:
            return std::make_unique<HorseRunState>();
        case eAS_EscortStand:
            return std::make_unique<EscortStandState>();
        case eAS_EscortRun:
            return std::make_unique<EscortRunState>();
        case eAS_Fly:
            return std::make_unique<FlyState>();
        case eAS_Born:
            return std::make_unique<PlainState>(eAS_Born, "born");
        case eAS_Max:
            break;
    }
    return nullptr;
}

namespace {

// The qualified call runs the base version directly. A plain s.Create would dispatch to the
// derived Create that called this helper and recurse without end. Clearing skill_item_ leaves the
// state without a skill from an earlier Create.
void CreateWith(AvartarStateBase& s, AvartarStateManager* owner, std::int32_t nVocation,
                const char* animation) {
    s.AvartarStateBase::Create(owner, nVocation);
    s.animation_ = animation;
    s.skill_item_ = nullptr;
}

}  // namespace

// ---- attack answers of the states that take the button at any time

bool FreeAttackState::OnApplyCombo() {
    // The state refuses nothing itself: the manager's answer to the transition is the answer to
    // the button. The other two attack requests work the same way.
    return m_asm->GotoState(eAS_Combo1);
}
bool FreeAttackState::OnApplyGeneralAttack(std::int32_t skillID) {
    return m_asm->GotoGeneralState(skillID);
}
bool FreeAttackState::OnApplyVocationAttack(eAS e) {
    return m_asm->GotoState(e);
}

// ---- plain states

void NullState::Create(AvartarStateManager* owner, std::int32_t nVocation) {
    CreateWith(*this, owner, nVocation, "");
}
void StandState::Create(AvartarStateManager* owner, std::int32_t nVocation) {
    CreateWith(*this, owner, nVocation, "stand");
}
void IdleState::Create(AvartarStateManager* owner, std::int32_t nVocation) {
    CreateWith(*this, owner, nVocation, "idle");
}
void ReadyState::Create(AvartarStateManager* owner, std::int32_t nVocation) {
    CreateWith(*this, owner, nVocation, "ready");
}
void PlainState::Create(AvartarStateManager* owner, std::int32_t nVocation) {
    CreateWith(*this, owner, nVocation, startAnimation_);
}
void DieState::Create(AvartarStateManager* owner, std::int32_t nVocation) {
    CreateWith(*this, owner, nVocation, "die");
}
// Fly shows the stand animation; what sets it apart is which requests and transitions it refuses.
void FlyState::Create(AvartarStateManager* owner, std::int32_t nVocation) {
    CreateWith(*this, owner, nVocation, "stand");
}
void GeneralAttackState::Create(AvartarStateManager* owner, std::int32_t nVocation) {
    CreateWith(*this, owner, nVocation, "pg1");
}
void BeHitState::Create(AvartarStateManager* owner, std::int32_t nVocation) {
    CreateWith(*this, owner, nVocation, "behit");
}
void HorseStandState::Create(AvartarStateManager* owner, std::int32_t nVocation) {
    CreateWith(*this, owner, nVocation, "ride");
}
// Standing and running under escort both use the ride animation of HorseStand, so the change
// between them is not visible in the animation name.
void EscortStandState::Create(AvartarStateManager* owner, std::int32_t nVocation) {
    CreateWith(*this, owner, nVocation, "ride");
}
void EscortRunState::Create(AvartarStateManager* owner, std::int32_t nVocation) {
    CreateWith(*this, owner, nVocation, "ride");
}
void RunState::Create(AvartarStateManager* owner, std::int32_t nVocation) {
    CreateWith(*this, owner, nVocation, "run");
}
void HorseRunState::Create(AvartarStateManager* owner, std::int32_t nVocation) {
    CreateWith(*this, owner, nVocation, "riderun");
}

// The agent is requested before the destination is sent, since the component may not know one yet.
// If the destination is refused the character stays in Stand and the caller gets false; Run is
// entered only after it was taken.
bool StandState::OnSetNavDestination(eng::Vector3 dst) {
    if (ActionNavigation* nav = m_asm->GetNavigation(); nav && !nav->NavHasAgent()) nav->NavInitAgent();
    if (!SendToAgent(dst)) return false;
    m_asm->GotoState(eAS_Run);
    return true;
}

// ---- moving: Run and HorseRun

bool MovingState::OnSetNavDestination(eng::Vector3 dst) {
    // The character is already moving, so only the target changes and no transition is needed. The
    // answer is true even when SendToAgent returns false.
    SendToAgent(dst);
    return true;
}

// Plays the step sound through the character's own AudioSource. A character that is not a hero, an
// empty sound name, a clip that cannot be read or a missing source each end the method quietly,
// after the base entry work is done.
void MovingState::OnEnable() {
    AvartarStateBase::OnEnable();
    if (!IsKind("Hero") || StepSound().empty()) return;
    auto clip = ActionHooks::ReadSound(StepSound());
    if (!clip) return;
    auto* source = gameObject ? gameObject->GetComponent<eng::AudioSource>() : nullptr;
    if (!source) return;
    source->clip = std::move(clip);
    source->volume = 1;
    source->rolloffMode = eng::AudioRolloffMode::Linear;
    source->spread = 360;
    source->playOnAwake = false;
    source->loop = true;
    source->Play();
}

// With movement false the destination is kept and only the hero's sound ends; with true both end.
// NavStop is called only while a destination exists.
void MovingState::StopMoving(bool movement) {
    if (movement)
        if (ActionNavigation* nav = m_asm->GetNavigation(); nav && nav->NavHasDestination()) nav->NavStop();
    if (IsKind("Hero") && gameObject)
        if (auto* source = gameObject->GetComponent<eng::AudioSource>()) source->Stop();
}

const std::string& RunState::StepSound() const {
    return Helper::strHeroWalkStepSound;
}
const std::string& HorseRunState::StepSound() const {
    return Helper::strHeroRideStepSound;
}

void RunState::OnTransition(eAS dst) {
    // Mounting or starting an escort keeps the character moving; only the step sound ends.
    StopMoving(!(dst == eAS_EscortRun || dst == eAS_HorseRun));
}

// A hit does not throw a rider out of the run, except a Monster. All other transitions are
// allowed.
bool HorseRunState::CanGotoState(eAS dst) {
    return dst != eAS_BeHit || IsKind("Monster");
}

// On the way to Run both the destination and the sound source are left alone, so the walk goes on
// and RunState's entry can put its own clip on the same source.
void HorseRunState::OnTransition(eAS dst) {
    if (dst != eAS_Run) StopMoving(true);
}

void HorseRunState::OnNavArrived() {
    m_asm->GotoState(eAS_HorseStand);
}

// ---- states that carry a skill of the vocation row

void VocationSkillState::Create(AvartarStateManager* owner, std::int32_t nVocation) {
    // Two lookups in a row: the vocation number finds the row, then field_ reads a skill id from
    // it, and that id finds the skill. For Combo2 the id is row->combo2(). A miss in either lookup
    // leaves skill_item_ null.
    AvartarStateBase::Create(owner, nVocation);
    SchemeCenter& center = Premier::Instance().GetSchemeCenter();
    const Vocation* row = center.GetSkillVocationScheme().GetItem(nVocation);
    skill_item_ = row ? center.GetSkillScheme().GetItem((row->*field_)()) : nullptr;
    // Without a skill the state plays its start animation and loads no effects.
    animation_ = skill_item_ ? skill_item_->attackanimation() : std::string("stand");
}

void VocationSkillState::OnEnable() {
    AvartarStateBase::OnEnable();
    LoadAttackEffect();
}

// The press is stored, not acted on at once. In Combo1 it stores Combo2, and further presses
// during that step store the same value, so no step is skipped. It has to be stored before the
// early OnAnimationEnd call below.
bool ComboState::OnApplyCombo() {
    m_asm->next_state_ = following_;
    // Past the interrupt point the next step starts at once.
    if (Interrupted) m_asm->OnAnimationEnd();
    return true;
}

// A blur component already on the main camera is reused, so entry does not stack a second one.
// Without a main camera the state works as usual, just without blur.
void AngryState::OnEnable() {
    VocationSkillState::OnEnable();
    if (!IsKind("Hero")) return;
    eng::Camera* camera = eng::Camera::main();
    if (!camera) return;
    eng::GameObject* go = camera->gameObject();
    auto* blur = go->GetComponent<eng::MotionBlur>();
    if (!blur) blur = go->AddComponent<eng::MotionBlur>();
    blur->blurAmount = 0.6f;
    blur->shaderName = "Hidden/MotionBlur";
    blur->SetEnabled(true);
}

// The component is destroyed, not switched off, so the null checks cover a camera or blur that is
// already gone.
void AngryState::OnDisable() {
    if (!IsKind("Hero")) return;
    if (eng::Camera* camera = eng::Camera::main())
        if (auto* blur = camera->gameObject()->GetComponent<eng::MotionBlur>())
            eng::GameObject::Destroy(blur);
}

// ---- general attack

void GeneralAttackState::OnEnable() {
    // Create sets no skill here, because a general attack is requested by skill id and not read
    // from the vocation row.
    AvartarStateBase::OnEnable();
    LoadAttackEffect();
}

// Only a hit is questioned. It gets through when the Lua component has InterruptAttack set, or
// when the character has no such component.
bool GeneralAttackState::CanGotoState(eAS dst) {
    if (dst != eAS_BeHit) return true;
    LuaDataComp* lua = m_asm->GetLuaComp();
    return !lua || lua->InterruptAttack;
}

// ---- being hit

bool BeHitState::OnSetNavDestination(eng::Vector3 dst) {
    // A move request cuts the hit reaction short. Unlike Stand, it goes to Run whatever the agent
    // answers.
    SendToAgent(dst);
    m_asm->GotoState(eAS_Run);
    return true;
}

void BeHitState::OnNavArrived() {
    m_asm->GotoNextState();
}

// ---- dying

bool DieState::CanGotoState(eAS dst) {
    // This check comes before the list of allowed targets, so while the property is above 0 even
    // Stand and Idle are refused to a hero. A hero without a Lua component is treated like any
    // other character.
    if (IsKind("Hero")) {
        LuaDataComp* lua = m_asm->GetLuaComp();
        // Entity property 12 (PLAYER_FIELD_DIE): the hero stays dead until the server says so.
        if (lua && LuaManager::Instance().GetEntityProperty(lua->UID, 12) > 0) return false;
    }
    return dst == eAS_Stand || dst == eAS_Idle;
}

// ---- riding and escorting

bool HorseStandState::OnSetNavDestination(eng::Vector3 dst) {
    // The agent gets the destination before the state changes, and the change is requested even if
    // the agent refuses.
    SendToAgent(dst);
    m_asm->GotoState(eAS_HorseRun);
    return true;
}

void HorseStandState::OnNavArrived() {
    m_asm->GotoState(eAS_HorseStand);
}

bool EscortStandState::OnSetNavDestination(eng::Vector3 dst) {
    SendToAgent(dst);
    m_asm->GotoState(eAS_EscortRun);
    return true;
}

// The same rule as for HorseRun: a hit ends the escort run only for a Monster.
bool EscortRunState::CanGotoState(eAS dst) {
    return dst != eAS_BeHit || IsKind("Monster");
}

bool EscortRunState::OnSetNavDestination(eng::Vector3 dst) {
    SendToAgent(dst);
    return true;
}

// Any exit drops the destination, whatever the target state. This state starts no step sound, so
// there is none to stop.
void EscortRunState::OnTransition(eAS) {
    if (ActionNavigation* nav = m_asm->GetNavigation(); nav && nav->NavHasDestination()) nav->NavStop();
}
