#pragma once
// The base of every action state: what a state inherits unless it says otherwise, and the effect
// operations that states share.
#include <cstdint>
#include <string>
#include <string_view>

#include "config/tables/Skill.pb.h"
#include "engine/core/GameObject.hpp"
#include "engine/math/Math.hpp"
#include "src/actions/eAS.hpp"

class AvartarStateManager;

/// An effect instance handed out by a pool, with the spawn it came from: once the pool hands the
/// same object to someone else, the old reference no longer counts.
struct SpawnedEffect {
    eng::Ref<eng::GameObject> object;
    std::uint64_t serial = 0;
    explicit operator bool() const { return static_cast<bool>(object); }
    eng::GameObject* Get() const { return object.Get(); }
};

class AvartarStateBase {
  public:
    AvartarStateBase() = default;
    AvartarStateBase(const AvartarStateBase&) = delete;
    AvartarStateBase& operator=(const AvartarStateBase&) = delete;
    virtual ~AvartarStateBase() = default;

    /// The state this object plays.
    virtual eAS State() const = 0;

    // ---- the virtual operations, in slot order ----
    virtual void Create(AvartarStateManager* owner, std::int32_t nVocation);
    virtual void OnEnable();
    virtual void OnDisable() {}
    virtual void OnDespawned() {}
    virtual bool CanGotoState(eAS /*dst*/) { return true; }
    virtual bool OnApplyCombo();
    virtual bool OnApplyGeneralAttack(std::int32_t skillID);
    virtual bool OnApplyVocationAttack(eAS e);
    virtual void OnAnimationEndImp() {}
    virtual void OnAnimationHitImp() {}
    virtual void SetGhostShadowDestination(eng::Vector3 /*dst*/, eAS /*nextState*/) {}
    /// Called on the state being left, with the state being entered.
    virtual void OnTransition(eAS /*dst*/) {}
    virtual bool CanAutoSelectEnemy() { return false; }
    virtual bool OnSetNavDestination(eng::Vector3 dst);
    virtual void OnNavArrived();
    virtual bool SetStateAnimation(const std::string& strAnimation);

    // ---- plain operations ----
    /// A move order during an attack: cancels into Run when the skill allows it or the interrupt
    /// point has passed, moves without leaving the attack when the skill can move, else refuses.
    bool OnSetNavDestinaionSkill(eng::Vector3 dst);
    void PlayAnimation();
    /// An effect from the "skillfx" pool (poolType set) or the "fx" pool, or null.
    SpawnedEffect LoadEffect(std::string_view f, std::string_view bone, bool poolType);
    void LoadAttackEffect();
    void DestroyAttackEffect();
    void LoadBeHitEffect(const schemes::Skill::Item* row);

    bool Interrupted = false;
    const schemes::Skill::Item* skill_item_ = nullptr;
    std::string animation_ = "stand";
    AvartarStateManager* m_asm = nullptr;  ///< the owner, which outlives its states
    eng::Ref<eng::GameObject> gameObject;
    SpawnedEffect attack_effect_;
    SpawnedEffect attack_effect2_;

  protected:
    /// The character's kind (its tag) now.
    bool IsKind(std::string_view tag) const;
    /// No attack or hit effects for this character now.
    bool EffectsPaused() const;
    /// Sends the destination to the character's agent; false when there is none or it refuses.
    bool SendToAgent(eng::Vector3 dst) const;
};
