#include "src/mode2d/CameraController2D.hpp"

#include <cmath>

void CameraController2D::Place() {
    if (!target_) return;
    const eng::Vector3 t = target_->GetPosition();
    const float d = distance_, a = alpha_, b = beta_;
    eng::Vector3 p(t.x + d * std::sin(a) * std::sin(b), t.y + d * std::cos(a),
                   t.z - d * std::sin(a) * std::cos(b));
    // x: raised to the left edge, then lowered to the right one. z: lowered to the top edge, then
    // raised to the bottom one. With a rectangle smaller than the view the order decides.
    if (p.x < camera_inner_left_top_.x) p.x = camera_inner_left_top_.x;
    if (p.x > camera_inner_right_bottom_.x) p.x = camera_inner_right_bottom_.x;
    if (p.z > camera_inner_left_top_.z) p.z = camera_inner_left_top_.z;
    if (p.z < camera_inner_right_bottom_.z) p.z = camera_inner_right_bottom_.z;
    transform()->SetPosition(p);
}
