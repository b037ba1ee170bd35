#pragma once
// A self-running showcase camera: circles a focus object forever, sweeping its radius, elevation
// and azimuth back and forth between fixed key values. Its elevation is measured from the
// horizontal plane (the follow camera's polar angle is from the vertical).
#include "engine/core/Component.hpp"
#include "engine/core/Transform.hpp"
#include "src/camera/SmoothValuef.hpp"

class CameraFly : public eng::Behaviour {
  public:
    float offsetY_ = 3;  ///< height of the look-at point above the focus
    eng::Ref<eng::Transform> focus_;
    SmoothValuef radius_{{6.f, 1.6f}, 3.f};
    SmoothValuef alpha_{{0.f, 0.47123894f}, 6.f};                      ///< elevation, radians (0 to 0.15 pi)
    SmoothValuef beta_{{-1.5707964f, -0.7853982f, -2.3561945f}, 6.f};  ///< azimuth: -pi/2, -pi/4, -3pi/4

  protected:
    void Update() override;
};
