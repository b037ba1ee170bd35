#include "src/camera/CameraController.hpp"

#include <cmath>
#include <limits>

#include "engine/core/Time.hpp"
#include "engine/render/Camera.hpp"
#include "src/core/GameGlobal.hpp"

namespace {

constexpr float kNoSpeedLimit = std::numeric_limits<float>::infinity();
// cos(41.2 degrees): headings that differ more than this make the follow camera swing behind.
constexpr float kFollowHeadingCos = 0.75204843f;

}  // namespace

float CameraController::GetAlpha() const {
    return GameGlobal::tIs2D_ ? alpha_2d_ : alpha_temp_;
}
float CameraController::GetBeta() const {
    return GameGlobal::tIs2D_ ? 0.f : beta_temp_;
}
float CameraController::GetDistance() const {
    return GameGlobal::tIs2D_ ? distance_2d_ : distance_temp_;
}

void CameraController::SetIsFollow(bool follow) {
    isFollow = follow;
    if (!follow) ResetCamera();
}

void CameraController::SetIsGuide(bool guide) {
    isGuide = guide;
    if (!guide) ResetCamera();
}

void CameraController::SetFieldOfView(float degrees) {
    m_curFOV = degrees;
    if (eng::Camera* camera = eng::Camera::main()) camera->fieldOfView = degrees;
}

float CameraController::CurrentDistance() const {
    if (isInAction) return actionCurDistance;
    if (isFollow) return followCamDistance;
    return GetDistance();
}

eng::Vector3 CameraController::OrbitDestination() const {
    const eng::Vector3 t = target_->GetPosition();
    const float d = CurrentDistance(), a = GetAlpha(), b = GetBeta();
    if (GameGlobal::tIs2D_) {
        // The height is absolute; with the azimuth read as 0 the camera sits on the -z side.
        return {t.x + d * std::sin(a) * std::sin(b), d * std::cos(a), t.z - d * std::sin(a) * std::cos(b)};
    }
    return {t.x + d * std::sin(a) * std::cos(b), t.y + d * std::cos(a), t.z + d * std::sin(a) * std::sin(b)};
}

void CameraController::DoCameraAction() {
    actionCurFov = m_curFOV;
    actionCurDistance = CurrentDistance();  // before the flag: a running action keeps its distance
    isInAction = true;
}

void CameraController::StopCameraAction() {
    if (eng::Camera* camera = eng::Camera::main()) camera->fieldOfView = m_curFOV;
    isInAction = false;
}

void CameraController::OnEnable() {
    ResetCamera();
}

void CameraController::Start() {
    oldAlpha_ = GetAlpha();
    oldBeta_ = GetBeta();
    if (eng::Camera* camera = eng::Camera::main()) m_curFOV = camera->fieldOfView;
    ResetCamera();
}

void CameraController::ResetCamera() {
    if (!target_) return;
    eng::Camera* camera = eng::Camera::main();
    if (!camera) return;
    eng::Transform* t = camera->transform();
    t->SetPosition(OrbitDestination());
    t->LookAt(target_->GetPosition() + eng::Vector3(0, offsetY_, 0));
}

void CameraController::LateUpdate() {
    if (!target_) return;
    eng::Camera* camera = eng::Camera::main();
    if (!camera) return;
    eng::Transform& t = *camera->transform();
    const float dt = static_cast<float>(eng::Time::deltaTime);

    if (GameGlobal::tIs2D_) {
        eng::Vector3 p = eng::Math::SmoothDamp(t.GetPosition(), OrbitDestination(), tCameraSpeed_, speed_,
                                               kNoSpeedLimit, dt);
        // Raised to the lower bound first, then lowered to the upper one.
        if (p.x < camera_inner_left_bottom_.x) p.x = camera_inner_left_bottom_.x;
        if (p.x > camera_inner_right_top_.x) p.x = camera_inner_right_top_.x;
        if (p.z < camera_inner_left_bottom_.z) p.z = camera_inner_left_bottom_.z;
        if (p.z > camera_inner_right_top_.z) p.z = camera_inner_right_top_.z;
        t.SetPosition(p);
        return;  // follow, guide and the action's field of view are 3D only
    }

    if (isFollow) {
        PlaceFollow(t);
    } else if (!isGuide) {
        // The glide does not turn the camera: it keeps the orientation of the last reset.
        t.SetPosition(eng::Math::SmoothDamp(t.GetPosition(), OrbitDestination(), tCameraSpeed_, speed_,
                                            kNoSpeedLimit, dt));
    }
    if (isInAction) camera->fieldOfView = actionCurFov;
}

void CameraController::PlaceFollow(eng::Transform& t) {
    const eng::Vector3 target = target_->GetPosition();
    const eng::Vector3 targetForward = target_->GetForward();
    eng::Vector3 position = t.GetPosition();
    const eng::Vector3 rel = target - position;  // before any move of this frame

    const float d = CurrentDistance();
    const float angle = followCamAngle * static_cast<float>(M_PI) / 180.f;
    const float h = d * std::sin(angle), r = d * std::cos(angle);

    if (glm::dot(t.GetForward(), targetForward) < kFollowHeadingCos || followCamIsCoerceAngle)
        position =
            eng::Math::Lerp(position, target - targetForward * r + eng::Vector3(0, h, 0), followCamSpeed);

    if (isFly) {
        const eng::Vector3 dest = target + eng::Math::Normalize(position - target) * followCamDistance;
        position = eng::Math::Lerp(position, dest, 0.01f);
    } else {
        const eng::Vector3 q(position.x, target.y + h, position.z);
        const eng::Vector3 dest = target + eng::Math::Normalize(q - target) * r;
        position = eng::Math::Lerp(position, dest, 0.5f);
        // The angle offset (4 sin da cos(db + pi/2), 4 cos(da + pi/2), 4 sin da sin db), written
        // with cos(x + pi/2) = -sin x so that it is exactly zero while the angles are at their
        // start-up values. Through it a shake, which jitters the angles, also moves this camera.
        const float da = GetAlpha() - oldAlpha_, db = GetBeta() - oldBeta_;
        const eng::Vector3 offset(-4 * std::sin(da) * std::sin(db), -4 * std::sin(da),
                                  4 * std::sin(da) * std::sin(db));
        position += t.GetForward() + offset;
    }
    t.SetPosition(position);
    t.SetForward(rel + eng::Vector3(0, followCamTargetY, 0));
}
