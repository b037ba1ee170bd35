#pragma once
// A homing projectile: flies at `speed` towards a transform or a fixed point, and at the end of
// its flight (close enough, target gone, or too old) shows its impact effect and goes back to the
// "fx" pool.
#include <string>
#include <string_view>

#include "engine/core/Component.hpp"
#include "engine/core/Transform.hpp"

class FollowEffectComp final : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "FollowEffectComp"; }

    float speed = 0;        ///< world units per second
    float minDistance = 0;  ///< world units: the flight ends this close to the target
    float maxLifeTime = 0;  ///< seconds of game time
    bool autoRotate = false;
    bool isHighPriority = false;    ///< the impact effect ignores the skill effect cap
    std::string explodeEffectName;  ///< resource path of the impact effect; empty: none

    /// Follow a transform. Refused with a warning while a flight is under way.
    void Init(eng::Transform* sTarget, float fSpeed, float fMinDistance, float fMaxLifeTime);
    /// Fly to a fixed point.
    void InitEx(float x, float y, float z, float fSpeed, float fMinDistance, float fMaxLifeTime);

    bool IsActive() const { return m_active; }

  protected:
    void Update() override;

  private:
    bool Begin(float fSpeed, float fMinDistance, float fMaxLifeTime);
    void EndFlight();
    void ShowImpact();

    float m_beginTime = 0;
    float m_lastTime = 0;
    bool m_active = false;
    int m_nMode = 0;  // 0 follow a transform, 1 fly to a point
    eng::Ref<eng::Transform> m_target;
    eng::Vector3 m_targetPos{0};
};
