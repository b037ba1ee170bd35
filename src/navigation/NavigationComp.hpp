#pragma once
// Moves a character on the navigation surface: turns a request to walk to a point or in a
// direction into a destination, asks the action state machine whether the character may move,
// watches for arrival and then tells the state machine and the scripts. It also owns four small
// per-frame motions: facing another object, facing a skill's target while attacking, a timed
// straight dash, and a smooth change of the model's size. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/math/Math.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "src/actions/ActionPartners.hpp"
#include "src/core/TimerManagerSyncTargets.hpp"

class AvartarStateManager;

/// A notification without arguments: subscribers called in the order they were added. Invoke
/// calls a copy of the list, so a subscriber may change it.
class StopNotification {
  public:
    using Handler = std::function<void()>;

    /// Returns a token for Remove (never 0).
    int Add(Handler handler);
    void Remove(int token);
    /// Replaces every subscriber with this one (an empty handler clears the list).
    void Set(Handler handler);
    void Clear() { handlers_.clear(); }
    bool Empty() const { return handlers_.empty(); }
    std::size_t Count() const { return handlers_.size(); }
    /// The most recently added subscriber, or null.
    const Handler* Last() const { return handlers_.empty() ? nullptr : handlers_.back().second.get(); }
    void Invoke() const;

  private:
    std::vector<std::pair<int, std::shared_ptr<const Handler>>> handlers_;
    int next_ = 1;
};

class NavigationComp : public eng::Behaviour, public ActionNavigation, public IRunDestinationSource {
  public:
    /// The destination was dropped.
    class DStop : public StopNotification {};
    /// A facing rotation ended.
    class DStopRotation : public StopNotification {};

    NavigationComp();
    ~NavigationComp() override;
    std::string_view GetKindName() const override { return "NavigationComp"; }

    // ---- fields, in order ----
    eng::Ref<eng::NavMeshAgent> nav_mesh_agent_;
    float run_speed_ = 100;  ///< look-ahead factor of SetNavDirection
    DStop eStop;
    DStopRotation eStopRotation;
    eng::Ref<eng::GameObject> effect_;  ///< destination marker, hidden on stop or steering
    float rotate_speed = 10;            ///< for scripts; the own turning uses a fixed step

    bool m_isRotating = false;
    eng::Ref<eng::GameObject> m_rotate_target;
    bool m_keepRotate = false;
    bool m_isDashing = false;
    eng::Vector3 m_dashStartPos{0};
    eng::Vector3 m_dashTarget{0};
    float m_dashBeginTime = 0;     ///< seconds of game time
    float m_dashDurationTime = 0;  ///< seconds
    bool m_isScaling = false;
    float m_scaleValue = 1;
    float m_scaleSpeed = 1;  ///< scale units per second
    eng::Ref<AvartarStateManager> m_fsm;
    bool m_skipDestinationStop = false;
    std::string m_luaCallbackOnStop;
    /// Area mask of every surface query: the bit of "Walkable", set by the first ground snap.
    static int m_navLayer;
    bool direction_moving_ = false;
    bool has_destination_ = false;
    bool told_no_area_mask_ = false;  // the warning for requests refused for want of a mask
    eng::Vector3 destination_{0};

    // ---- requests ----
    /// Walk to dst; syn asks for the server to be told (the hero only). False when refused.
    bool SetNavDestination(eng::Vector3 dst, bool syn);
    /// Walk in a stick direction: a short destination just ahead, renewed on every call.
    void SetNavDirection(eng::Vector3 dir, bool syn);
    /// The agent stands within its stopping distance of its destination.
    bool HasArrived() const;
    /// Drops the destination, tells eStop, clears the agent's path, hides the marker.
    void Stop();
    bool GetHasDestination() const { return has_destination_; }
    /// Writing false also tells eStop (the agent's path is kept).
    void SetHasDestination(bool value);
    const std::string& GetLuaCallbackOnStop() const { return m_luaCallbackOnStop; }
    void SetLuaCallbackOnStop(std::string name) { m_luaCallbackOnStop = std::move(name); }

    /// Puts the character back onto the surface if it is off it.
    void AdjustPosition();
    void InitNavMeshAgent();
    /// Switches to the agent of go (a mount); nothing changes when go has none.
    void SetNavAgent(eng::GameObject* go);
    void SetRotationTarget(eng::GameObject* go, bool keepRotate);
    void StopRotation();
    /// durationTime in seconds; under 0.001 teleports at once.
    void StartDash(eng::Vector3 targetPos, float durationTime);
    void StopDash();
    bool IsDashing() const { return m_isDashing; }
    /// Multiplies the size by fScaleRate over fTime seconds (at once under 0.01).
    void SetScale(float fScaleRate, float fTime);
    /// Back to the defaults for a pooled object set up again; the state machine is kept.
    void Reset();

    // ---- partners ----
    bool NavHasDestination() const override { return has_destination_; }
    void NavStop() override { Stop(); }
    bool NavHasAgent() const override { return static_cast<bool>(nav_mesh_agent_); }
    void NavInitAgent() override { InitNavMeshAgent(); }
    bool NavSetAgentDestination(eng::Vector3 dst) override;
    bool HasRunDestination() const override { return has_destination_; }
    eng::Vector3 RunDestination() const override { return destination_; }

    /// The frame step (public so the tests and tools can drive one directly).
    void Update() override;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDespawned() override;

  private:
    bool GetAdjustPosition(eng::Vector3 curPos, eng::Vector3& result);
    void DoWarp(eng::Vector3 targetPos);
    void HideEffect();
    void StepArrival();
    void StepFacingRules();
    /// The target of the current attack when its skill asks to face it; sets smoothRequested.
    void StepAttackFacing(bool& smoothRequested);
    void StepSmoothTurning(bool requested);
    void StepDash();
    void StepScale();
    void NotifyScale();
};
