#include "src/camera/ShakeCameraSphereComp.hpp"

#include <limits>
#include <random>

#include "engine/core/GameObject.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/Time.hpp"
#include "engine/render/Camera.hpp"
#include "src/camera/CameraController.hpp"

namespace {

// Like a timed call: it fires even if the shake was restarted or stopped meanwhile, and then ends
// whatever shake is running.
eng::Routine DisableAfter(eng::Ref<ShakeCameraSphereComp> shake, double seconds) {
    // Game time is a sum of steps: 6 steps of 0.05 fall a hair short of 0.3 (and 0.3 as a float a
    // hair above it), which must not cost a seventh frame.
    constexpr double kTolerance = 1e-4;
    const double due = eng::Time::time + seconds - kTolerance;
    auto over = [due] { return eng::Time::time >= due; };
    co_await eng::Until(over);
    if (shake) shake->SetEnabled(false);
}

// Draws from the enclosing square until a point lands in the circle, which about 79% (pi/4) do;
// this spreads the points evenly over the disc.
eng::Vector2 RandomInsideUnitCircle() {
    static std::minstd_rand generator(20140611u);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    while (true) {
        eng::Vector2 p(unit(generator), unit(generator));
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

}  // namespace

CameraController* ShakeCameraSphereComp::MainController() {
    eng::Camera* camera = eng::Camera::main();
    return camera ? camera->gameObject()->GetComponent<CameraController>() : nullptr;
}

void ShakeCameraSphereComp::Awake() {
    SetEnabled(false);
}

void ShakeCameraSphereComp::OnEnable() {
    saved_ = false;
    if (CameraController* camera = MainController()) {
        alpha_ = camera->GetAlpha();
        beta_ = camera->GetBeta();
        saved_ = true;
    }
    speed_ = 0;
    current_ = range_;
    eng::RoutineScheduler::Instance().Start(nullptr,
                                            DisableAfter(eng::Ref<ShakeCameraSphereComp>(this), time_));
}

void ShakeCameraSphereComp::Update() {
    if (!pauseShake) return;
    CameraController* camera = MainController();
    if (!camera) return;
    current_ = eng::Math::SmoothDamp(current_, 0.f, speed_, time_, std::numeric_limits<float>::infinity(),
                                     static_cast<float>(eng::Time::deltaTime));
    rand_ = RandomInsideUnitCircle() * current_;
    // Offsets are added to the stored angles, not the current ones, so they cannot pile up: at
    // current_ 0.1 neither angle moves more than 0.1 from its stored value.
    camera->SetAlpha(alpha_ + rand_.x);
    camera->SetBeta(beta_ + rand_.y);
}

void ShakeCameraSphereComp::Restore() {
    // Only angles taken at this start go back: a camera that appeared later keeps its own.
    if (saved_) {
        if (CameraController* camera = MainController()) {
            camera->SetAlpha(alpha_);
            camera->SetBeta(beta_);
        }
    }
    speed_ = 0;
    current_ = range_;
}

void ShakeCameraSphereComp::OnDisable() {
    Restore();
}

void ShakeCameraSphereComp::OnDespawned() {
    Restore();
}
