#pragma once
// Turns a bare character object into the player's hero: the position-sync timer, a sound source,
// the audio listener, navigation with its agent settings, the action state machine, the follow
// camera on the main camera, the sphere shake and the movement sync. Runs on every enable
// (creation and each reuse from the pool); each step first checks whether its component is
// there, so only the agent settings are written again. Also drives the guide arrow.
#include <cstdint>
#include <string_view>

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/math/Math.hpp"

class HeroComp : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "HeroComp"; }

    /// 0 or less: no guide arrow; greater than 0: the arrow is driven.
    std::int32_t arrowType = 0;
    eng::Ref<eng::GameObject> arrowObj;
    /// Takes precedence over targetPos.
    eng::Ref<eng::GameObject> arrowTarget;
    /// A height above 10000 means that there is no point.
    eng::Vector3 targetPos{0};

    /// Squared distance beyond which the arrow shows (15 world units).
    static constexpr float kArrowShowSqrDistance = 225.f;

    // Public: the scripts run the set-up and the tear-down directly.
    void OnEnable() override;
    void OnDestroy() override;

  protected:
    void Update() override;
};
