#pragma once
// Shakes the view by jittering the follow camera's two orbit angles with a random offset whose size
// decays to zero. A shake starts when the component is enabled and ends when it is disabled (or
// despawned); it disables itself time_ seconds after each start. The component starts disabled:
// to shake, set range_ and time_, then disable and enable it.
#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"

class CameraController;

class ShakeCameraSphereComp : public eng::Behaviour {
  public:
    float current_ = 0;   ///< present amplitude, radians
    float range_ = 0.1f;  ///< amplitude at the start of a shake, radians
    float speed_ = 0;     ///< velocity state of the decay
    float time_ = 0.3f;   ///< seconds: duration, and the smoothing time of the decay

  private:
    float alpha_ = 0;  // the camera's angles at the start of the shake
    float beta_ = 0;

  public:
    bool pauseShake = true;  ///< the jitter is applied only while this is true
    eng::Vector2 rand_{0};   ///< last offset: x to the polar angle, y to the azimuth

    void OnEnable() override;
    void OnDisable() override;

  protected:
    void Awake() override;
    void Update() override;
    void OnDespawned() override;

  private:
    static CameraController* MainController();
    void Restore();
    bool saved_ = false;  // angles were taken from a camera at this start
};
