#pragma once
// A simpler 2D camera placer for the object it sits on: the orbit point of the 2D mode around the
// target, clamped into a rectangle, with no smoothing and no turning. Placed each frame and on
// start and enable.
#include "engine/core/Component.hpp"
#include "engine/core/Transform.hpp"
#include "engine/math/Math.hpp"

class CameraController2D : public eng::Behaviour {
  public:
    float alpha_ = 0.81f;  ///< polar angle from straight up, radians
    float beta_ = 0;       ///< azimuth, radians
    float distance_ = 16;
    eng::Vector3 map_right_bottom_{0};           ///< kept for the scenes; not used
    eng::Vector3 camera_inner_left_top_{0};      ///< x: lowest camera x; z: highest camera z
    eng::Vector3 camera_inner_right_bottom_{0};  ///< x: highest camera x; z: lowest camera z

    eng::Transform* GetTarget() const { return target_.Get(); }
    void SetTarget(eng::Transform* target) { target_ = target; }

    void Place();

  protected:
    void OnEnable() override { Place(); }
    void Start() override { Place(); }
    void Update() override { Place(); }

  private:
    eng::Ref<eng::Transform> target_;
};
