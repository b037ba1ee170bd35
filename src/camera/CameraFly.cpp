/*
 * Each frame advances three independent sweeps and places the main camera on a sphere around the
 * focus from their current values.
 */
#include "src/camera/CameraFly.hpp"

#include <cmath>

#include "engine/core/Time.hpp"
#include "engine/render/Camera.hpp"

void CameraFly::Update() {
    if (!focus_) return;
    const float dt = static_cast<float>(eng::Time::deltaTime);
    radius_.Update(dt);
    alpha_.Update(dt);
    beta_.Update(dt);
    // Checked after the sweeps advance, so they keep running while there is no main camera.
    eng::Camera* camera = eng::Camera::main();
    if (!camera) return;
    const eng::Vector3 look = focus_->GetPosition() + eng::Vector3(0, offsetY_, 0);
    const float r = radius_.current_, a = alpha_.current_, b = beta_.current_;
    eng::Transform* t = camera->transform();
    // With radius 6, elevation 0 and azimuth -pi/2 the offset is (0, 0, -6), level with the
    // look-at point.
    t->SetPosition(
        look + eng::Vector3(r * std::cos(a) * std::cos(b), r * std::sin(a), r * std::cos(a) * std::sin(b)));
    t->LookAt(look);
}
