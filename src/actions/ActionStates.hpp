/*
 * Layers the states so that each class adds only what differs from AvartarStateBase. One middle
 * layer passes attack buttons straight to the manager, a second adds movement and step sound on
 * top of it, and a third reads its skill from the vocation row. The final classes supply their eAS
 * value, their animation through Create, and the exits they refuse through CanGotoState. Objects
 * come from MakeActionState and need Create before they are entered.
 */
#pragma once
// Every action state: its animation and skill, the transitions it allows out of itself, its
// answers to attack and move requests, and what it does on entry and exit.
#include <memory>

#include "config/tables/SkillVocation.pb.h"
#include "src/actions/AvartarStateBase.hpp"

/// A new state object for `e`; null for eAS_Max and unknown values.
std::unique_ptr<AvartarStateBase> MakeActionState(eAS e);

/// Stand, Idle, Ready, Run, HorseStand, HorseRun and BeHit answer attacks at any time.
class FreeAttackState : public AvartarStateBase {
  public:
    bool OnApplyCombo() override;
    bool OnApplyGeneralAttack(std::int32_t skillID) override;
    bool OnApplyVocationAttack(eAS e) override;
};

// Entry is overridden to do nothing, so the base entry work is skipped and the empty animation
// name set by Create is not used there.
class NullState final : public AvartarStateBase {
  public:
    eAS State() const override { return eAS_Null; }
    void Create(AvartarStateManager* owner, std::int32_t nVocation) override;
    void OnEnable() override {}
};

class StandState final : public FreeAttackState {
  public:
    eAS State() const override { return eAS_Stand; }
    void Create(AvartarStateManager* owner, std::int32_t nVocation) override;
    bool OnSetNavDestination(eng::Vector3 dst) override;
    bool CanAutoSelectEnemy() override { return true; }
};

// Has no answer of its own to a move request, so the base class decides, unlike Stand, which goes
// to Run.
class IdleState final : public FreeAttackState {
  public:
    eAS State() const override { return eAS_Idle; }
    void Create(AvartarStateManager* owner, std::int32_t nVocation) override;
    bool CanAutoSelectEnemy() override { return true; }
};

class ReadyState final : public FreeAttackState {
  public:
    eAS State() const override { return eAS_Ready; }
    void Create(AvartarStateManager* owner, std::int32_t nVocation) override;
    bool CanAutoSelectEnemy() override { return true; }
};

/// Run and HorseRun: a looping step sound for the hero, movement stopped when left.
class MovingState : public FreeAttackState {
  public:
    bool OnSetNavDestination(eng::Vector3 dst) override;
    bool CanAutoSelectEnemy() override { return true; }
    void OnEnable() override;

  protected:
    // Name of the looping sound; an empty string means the state is silent.
    virtual const std::string& StepSound() const = 0;
    // True also drops the navigation destination; false ends only the hero's sound.
    void StopMoving(bool movement);
};

class RunState final : public MovingState {
  public:
    eAS State() const override { return eAS_Run; }
    void Create(AvartarStateManager* owner, std::int32_t nVocation) override;
    // A running character is neither hit nor knocked down out of its run. Dying and the attacks
    // still get through.
    bool CanGotoState(eAS dst) override { return dst != eAS_BeHit && dst != eAS_KnockDown; }
    void OnTransition(eAS dst) override;

  protected:
    const std::string& StepSound() const override;
};

class HorseRunState final : public MovingState {
  public:
    eAS State() const override { return eAS_HorseRun; }
    void Create(AvartarStateManager* owner, std::int32_t nVocation) override;
    bool CanGotoState(eAS dst) override;
    void OnTransition(eAS dst) override;
    // Despawning ends the ride without a target state, so the destination and the sound are
    // stopped here as OnTransition would do.
    void OnDespawned() override { StopMoving(true); }
    void OnNavArrived() override;

  protected:
    const std::string& StepSound() const override;
};

/// The states whose skill comes from the vocation row: combo steps, vocation attacks, angry.
class VocationSkillState : public AvartarStateBase {
  public:
    using SkillField = std::int32_t (schemes::SkillVocation::Item::*)() const;
    // Takes a pointer to the getter that yields the skill id, so one class serves many columns.
    // With &Item::combo1, Create calls row->combo1().
    explicit VocationSkillState(SkillField field) : field_(field) {}
    void Create(AvartarStateManager* owner, std::int32_t nVocation) override;
    void OnEnable() override;
    // The skill is not broken off by a hit; every other target is allowed.
    bool CanGotoState(eAS dst) override { return dst != eAS_BeHit; }
    // A destination given during a skill takes the base class's separate route for skills, not the
    // direct SendToAgent of the moving states.
    bool OnSetNavDestination(eng::Vector3 dst) override { return OnSetNavDestinaionSkill(dst); }

  private:
    // Fixed for the life of the object. The vocation is not, since Create reads the column again
    // for whatever vocation it is given.
    SkillField field_;
};

// One step of the combo. It does not derive from FreeAttackState, so a press does not restart at
// Combo1 but queues the following step.
class ComboState final : public VocationSkillState {
  public:
    ComboState(eAS self, eAS following, SkillField field)
        : VocationSkillState(field), self_(self), following_(following) {}
    eAS State() const override { return self_; }
    bool OnApplyCombo() override;

  private:
    eAS self_;
    // Target of the next press, set by the factory; for Combo3 it is Combo1.
    eAS following_;
};

class VocationAttackState final : public VocationSkillState {
  public:
    VocationAttackState(eAS self, SkillField field) : VocationSkillState(field), self_(self) {}
    eAS State() const override { return self_; }
    // Arriving at a destination must not end the attack, so the event is swallowed.
    void OnNavArrived() override {}

  private:
    eAS self_;
};

// Entry and exit belong together: OnEnable puts motion blur on the main camera for a hero, and
// OnDisable removes it.
class AngryState final : public VocationSkillState {
  public:
    AngryState() : VocationSkillState(&schemes::SkillVocation::Item::angry) {}
    eAS State() const override { return eAS_Angry; }
    void OnEnable() override;
    void OnDisable() override;
};

class GeneralAttackState final : public AvartarStateBase {
  public:
    eAS State() const override { return eAS_GeneralAttack; }
    void Create(AvartarStateManager* owner, std::int32_t nVocation) override;
    void OnEnable() override;
    bool CanGotoState(eAS dst) override;
};

class BeHitState final : public FreeAttackState {
  public:
    eAS State() const override { return eAS_BeHit; }
    void Create(AvartarStateManager* owner, std::int32_t nVocation) override;
    // Being hit blocks only the general attack. Combo and vocation attacks inherited from
    // FreeAttackState are still allowed, so a player can break out with them.
    bool CanGotoState(eAS dst) override { return dst != eAS_GeneralAttack; }
    bool OnSetNavDestination(eng::Vector3 dst) override;
    void OnNavArrived() override;
};

/// KnockDown, GetUp, Born: a plain animation, every transition allowed.
class PlainState final : public AvartarStateBase {
  public:
    PlainState(eAS self, const char* animation) : self_(self), startAnimation_(animation) {}
    eAS State() const override { return self_; }
    void Create(AvartarStateManager* owner, std::int32_t nVocation) override;

  private:
    eAS self_;
    // Holds the pointer, not a copy, so the text must outlive the state until Create has run. The
    // factory passes string literals, which last for the whole program.
    const char* startAnimation_;
};

class DieState final : public AvartarStateBase {
  public:
    eAS State() const override { return eAS_Die; }
    void Create(AvartarStateManager* owner, std::int32_t nVocation) override;
    bool CanGotoState(eAS dst) override;
    // A dead character refuses to move; false tells the caller that the destination was not taken.
    bool OnSetNavDestination(eng::Vector3) override { return false; }
};

class FlyState final : public AvartarStateBase {
  public:
    eAS State() const override { return eAS_Fly; }
    void Create(AvartarStateManager* owner, std::int32_t nVocation) override;
    // The only way out is Stand. A hit, an attack or even Die is refused until the character has
    // landed there.
    bool CanGotoState(eAS dst) override { return dst == eAS_Stand; }
    bool OnSetNavDestination(eng::Vector3) override { return false; }
    void OnNavArrived() override {}
};

class HorseStandState final : public FreeAttackState {
  public:
    eAS State() const override { return eAS_HorseStand; }
    void Create(AvartarStateManager* owner, std::int32_t nVocation) override;
    // Hits are refused for every character here, Monsters included, which is stricter than in
    // HorseRun.
    bool CanGotoState(eAS dst) override { return dst != eAS_BeHit; }
    bool OnSetNavDestination(eng::Vector3 dst) override;
    void OnNavArrived() override;
};

// Derives from the base directly, so it lacks the immediate attack answers that HorseStand has. A
// destination leads to EscortRun.
class EscortStandState final : public AvartarStateBase {
  public:
    eAS State() const override { return eAS_EscortStand; }
    void Create(AvartarStateManager* owner, std::int32_t nVocation) override;
    bool OnSetNavDestination(eng::Vector3 dst) override;
    void OnNavArrived() override {}
};

class EscortRunState final : public AvartarStateBase {
  public:
    eAS State() const override { return eAS_EscortRun; }
    void Create(AvartarStateManager* owner, std::int32_t nVocation) override;
    bool CanGotoState(eAS dst) override;
    bool OnSetNavDestination(eng::Vector3 dst) override;
    void OnNavArrived() override {}
    // Enemies may be selected automatically while running under escort, but not while standing
    // under it, where the base answer applies.
    bool CanAutoSelectEnemy() override { return true; }
    void OnTransition(eAS dst) override;
};
