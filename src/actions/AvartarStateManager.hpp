#pragma once
// The action state machine of one character: one state object per action, the transitions
// between them, the queue of server-driven commands, and the animation events that move it on.
// Requests come from the scripts, the navigation component, the animation events and the
// command queue. Main thread only.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/tables/Skill.pb.h"
#include "engine/anim/AnimationEvent.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "src/actions/AvartarStateBase.hpp"
#include "src/actions/AvartarStateSyn.hpp"
#include "src/actions/eAS.hpp"

class AnimationEventSimulator;
class ActionNavigation;
class LuaDataComp;
namespace eng {
class NavMeshAgent;
}

class AvartarStateManager : public eng::Behaviour {
  public:
    AvartarStateManager();
    ~AvartarStateManager() override;
    std::string_view GetKindName() const override { return "AvartarStateManager"; }

    // ---- fields, in order ----
    eAS next_state_ = eAS_Stand;
    eAS current_state_ = eAS_Null;
    float attackEffectScale = 1;
    eng::Ref<eng::Transform> target_;
    std::deque<AvartarStateSyn> commands_;
    std::vector<eng::Ref<eng::Animator>> animators;
    eng::Ref<AnimationEventSimulator> m_aes;
    eng::Ref<LuaDataComp> m_luaDataCache;
    bool useEquipSkill = false;

    LuaDataComp* GetLuaComp() const;
    bool GetUseEquipSkill() const { return useEquipSkill; }
    void SetUseEquipSkill(bool use) { useEquipSkill = use; }

    // ---- transitions ----
    /// The general transition; with a command neither the same-state nor the CanGotoState test
    /// is made.
    bool GotoState(eAS dst, const AvartarStateSyn* ass = nullptr);
    bool GotoGeneralState(std::int32_t skillID);
    /// skillID is the attacker's skill.
    bool GotoBeHit(std::int32_t skillID);
    void GotoNextState();
    bool OnApplyCombo(eng::Transform* t);
    bool OnApplyGeneralAttack(std::int32_t skillID);
    bool OnApplyVocationAttack(eng::Transform* t, eAS e);
    /// Queues a command for skill `id`; `level` is not used. Always true.
    bool ApplySkillID(std::int32_t id, std::int32_t level, float orientation, eng::Transform* target);
    bool SetSkillItem(eAS dst, std::int32_t nSkillID);
    bool SetStateAnimation(eAS state, std::optional<std::string> strAnimation);
    const schemes::Skill::Item* GetSkillItem() const;
    const schemes::Skill::Item* GetSkillItem(eAS e) const;
    bool IsAttacking() const;
    bool IsStand() const;
    bool CanAutoSelectEnemy();
    void Reset();

    // ---- navigation ----
    bool OnSetNavDestination(eng::Vector3 dst);
    void OnNavArrived();

    // ---- animation and presentation ----
    /// Replays the current state's animation.
    void PlayAnimation();
    /// Plays a named animation on every controller of the character and on its event simulator.
    void PlayAnimation(std::string_view animation_name);
    void UpdateAnimator();
    /// A fight sound, only within hearing range of the hero.
    void PlaySound(std::string_view strSoundFile);
    /// An effect through the current state into the "fx" pool (for scripts); null without one.
    eng::GameObject* LoadEffect(std::string_view f, std::string_view bone);
    /// Returns fx to the "fx" pool when that pool has it out.
    void DestoryEffect(eng::GameObject* fx);
    void OnBeHit(eng::GameObject* /*killer*/) {}

    // ---- animation events (also message handlers) ----
    void OnAnimationEnd();
    void OnAnimationHit(eng::AnimationEvent* e);
    void OnAnimationInterrupted(eng::AnimationEvent* e);
    void OnAnimationShake(eng::AnimationEvent* e);
    void OnAnimationSound(eng::AnimationEvent* e);
    void OnAnimationDie(eng::AnimationEvent* e);
    void OnAnimationDash(eng::AnimationEvent* e);

    // ---- for the states ----
    /// The state object of `e`, or null when the character lacks it.
    AvartarStateBase* FindState(eAS e) const;
    AvartarStateBase* CurrentState() const { return FindState(current_state_); }
    std::size_t StateCount() const { return order_.size(); }
    /// The states in building order.
    const std::vector<AvartarStateBase*>& States() const { return order_; }
    ActionNavigation* GetNavigation();
    /// Sends a destination to the character's agent, through the navigation component when
    /// there is one; false when there is no agent or it refuses.
    bool SetAgentDestination(eng::Vector3 dst);
    eng::GameObject* Owner() const { return gameObject(); }
    bool IsKind(std::string_view tag) const;
    /// The vocation row ID worked out by the last Init_.
    std::int32_t Vocation() const { return vocation_; }

  protected:
    void Awake() override;
    void Update() override;
    void OnSpawned() override;
    void OnDespawned() override;

  private:
    void BuildStates();
    void Init_();
    /// Leaves the current state for `dst` without any test (steps of the transitions).
    void Leave(AvartarStateBase& current, eAS dst, bool destroyAttackEffect);
    void WarnNoKey(eAS e) const;

    std::array<std::unique_ptr<AvartarStateBase>, eAS_Max> states_{};
    std::vector<AvartarStateBase*> order_;
    bool animatorsCollected_ = false;
    eng::Ref<eng::Component> navigation_;
    std::int32_t vocation_ = 1;
};
