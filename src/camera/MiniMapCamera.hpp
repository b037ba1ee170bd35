#pragma once
// A top-down camera for the minimap: hovers height_ above the hero and turns with the main
// camera's heading. Runs in the fixed physics step.
#include "engine/core/Component.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/Camera.hpp"

class MiniMapCamera : public eng::Behaviour {
  public:
    eng::Ref<eng::Camera> camera_;  ///< the minimap camera (set in the scene)
    eng::Ref<eng::Transform> hero_;
    float height_ = 70;

  protected:
    void FixedUpdate() override;
};

/// Registers "MiniMapCamera" with its template fields: "height_", and "camera_" and "hero_" as
/// paths of objects of the same template ("Hero", "MapCamera").
void RegisterMiniMapCameraType();
