#pragma once
// A light-side camera that keeps a fixed direction and distance from the hero and drives a
// projector, so that a real-time shadow of the hero can be rendered onto the ground.
#include "engine/core/Component.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Projector.hpp"

class ShadowCamera : public eng::Behaviour {
  public:
    eng::Ref<eng::Camera> sc_;  ///< the shadow camera
    float distance_ = 6.26f;
    float alpha_ = 0.94f;  ///< polar angle from the vertical, radians
    float beta_ = 3.63f;   ///< azimuth, radians
    eng::Ref<eng::Projector> projector_;
    eng::Ref<eng::Transform> hero_;  ///< what to follow

  protected:
    void Update() override;
};

/// Puts `own` at distance × (sin α cos β, cos α, sin α sin β) from the hero, turns the shadow
/// camera to the hero with the main camera's field of view, and gives the projector own's
/// position and rotation and the shadow camera's field of view. Camera and projector may be null.
void PlaceShadowCamera(eng::Transform& own, eng::Camera* shadowCamera, eng::Projector* projector,
                       const eng::Transform& hero, float distance, float alpha, float beta);
