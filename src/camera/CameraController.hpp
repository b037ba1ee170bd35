#pragma once
// The follow camera: keeps its target in view from the main camera, in one of three ways chosen
// each frame. Orbit (default): glides to a point on a sphere around the target, given by a polar
// angle from straight up, an azimuth and a distance, without turning. Follow (IsFollow): trails
// behind the target at an elevation and looks at it (IsFly for flying). Guide (IsGuide): leaves the
// camera where the scripts put it. In the 2D scene mode it uses its 2D angle and distance and keeps
// the camera inside a rectangle. A camera action overrides distance and field of view while it runs.
#include "engine/core/Component.hpp"
#include "engine/core/Transform.hpp"
#include "engine/math/Math.hpp"

class CameraController : public eng::Behaviour {
  public:
    float offsetY_ = 0;       ///< height above the target's origin looked at after a reset
    float alpha_temp_ = 0;    ///< orbit polar angle, radians, 0 = straight above the target
    float alpha_2d_ = 0.81f;  ///< polar angle in 2D mode
    float beta_temp_ = 0;     ///< orbit azimuth, radians
    float speed_ = 0.1f;      ///< smoothing time of the orbit glide, seconds
    eng::Ref<eng::Transform> target_;
    eng::Vector3 tCameraSpeed_{0};  ///< velocity state of the orbit glide
    float distance_temp_ = 16;      ///< orbit radius
    float distance_2d_ = 16;        ///< orbit radius in 2D mode

  private:
    bool isFollow = false;
    bool isGuide = false;

  public:
    bool isFly = false;
    float followCamAngle = 20;  ///< degrees above the target in follow mode
    float followCamDistance = 10;
    float followCamSpeed = 0.01f;  ///< share of the way per frame when swinging behind the target
    float followCamTargetY = 0;    ///< height added to the look direction in follow mode
    bool followCamIsCoerceAngle = false;

  private:
    float oldAlpha_ = 0;  // effective angles at start-up
    float oldBeta_ = 0;
    float m_curFOV = 60;  // the main camera's normal field of view, degrees

  public:
    bool isInAction = false;
    float actionCurFov = 0;                     ///< field of view during the action (scripts animate it)
    float actionCurDistance = 0;                ///< distance during the action (scripts animate it)
    eng::Vector3 camera_inner_left_bottom_{0};  ///< 2D: lower corner (x, z) of the camera's rectangle
    eng::Vector3 camera_inner_right_top_{0};    ///< 2D: upper corner (x, z)

    /// Effective angles and distance: the 2D values in 2D mode (azimuth 0). Writes always go to
    /// the 3D fields.
    float GetAlpha() const;
    void SetAlpha(float radians) { alpha_temp_ = radians; }
    float GetBeta() const;
    void SetBeta(float radians) { beta_temp_ = radians; }
    float GetDistance() const;
    void SetDistance(float d) { distance_temp_ = d; }

    bool GetIsFollow() const { return isFollow; }
    /// Leaving follow mode snaps the camera back onto the orbit.
    void SetIsFollow(bool follow);
    bool GetIsGuide() const { return isGuide; }
    void SetIsGuide(bool guide);
    float GetFieldOfView() const { return m_curFOV; }
    /// Also sets the main camera's field of view at once.
    void SetFieldOfView(float degrees);

    /// The action's distance while one runs, else the follow distance in follow mode, else the
    /// orbit distance.
    float CurrentDistance() const;
    /// The point on the orbit for the target's position now (the target must be set).
    eng::Vector3 OrbitDestination() const;

    void DoCameraAction();
    void StopCameraAction();

    /// The public reset entry (also run on every enable): puts the main camera on the orbit,
    /// looking at the target.
    void OnEnable() override;

    float GetOldAlpha() const { return oldAlpha_; }
    float GetOldBeta() const { return oldBeta_; }

  protected:
    void Start() override;
    void LateUpdate() override;

  private:
    void ResetCamera();
    void PlaceFollow(eng::Transform& camera);
};
