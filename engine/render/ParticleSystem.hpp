#pragma once
// Particle systems as state: whether a system plays, is paused or has stopped, how long it has
// run, and whether it still has (or will make) particles. No particle is simulated one by one:
// a system is alive while it plays (a system that does not loop stops once its duration and the
// last particle's lifetime have passed), while paused, and for one particle lifetime after Stop.
// Time is game time (scaled).
#include <string_view>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"

namespace eng {

/// The platform's numbers.
enum class ParticleSystemSimulationSpace : int { Local = 0, World = 1, Custom = 2 };
enum class ParticleSystemShapeType : int {
    Sphere = 0,
    Hemisphere = 2,
    Cone = 4,
    Box = 5,
    Mesh = 6,
    Circle = 10,
    Edge = 12
};

/// Where particles are born.
struct ParticleShapeModule {
    bool enabled = true;
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
    Vector3 box{1};    ///< edge lengths of the box shape
    float radius = 1;  ///< sphere, hemisphere, cone and circle shapes
    float angle = 25;  ///< cone, degrees
};

class ParticleSystem final : public Behaviour {
  public:
    std::string_view GetKindName() const override { return "ParticleSystem"; }

    float duration = 5;  ///< seconds of one emission cycle
    bool loop = true;
    float startDelay = 0;     ///< seconds
    float startLifetime = 5;  ///< seconds a particle lives
    float startSize = 1;      ///< world units
    float startSpeed = 5;     ///< world units per second
    Color startColor{1, 1, 1, 1};
    bool playOnAwake = true;  ///< starts from the beginning each time the object becomes active
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    ParticleShapeModule shape;

    /// Starts from the beginning, or resumes a paused system. With children: every system below.
    void Play(bool withChildren = true);
    void Pause(bool withChildren = true);
    /// Stops emitting; the particles already made live out their lifetime.
    void Stop(bool withChildren = true);
    /// Removes the particles now.
    void Clear(bool withChildren = true);
    /// Has particles or will make more. With children: this system or any below it.
    bool IsAlive(bool withChildren = true) const;

    bool isPlaying() const { return state_ == State::Playing; }
    bool isPaused() const { return state_ == State::Paused; }
    bool isStopped() const { return state_ == State::Stopped || state_ == State::Dying; }
    /// Seconds since the system started playing (within the current cycle when looping).
    float GetTime() const;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    enum class State { Stopped, Playing, Paused, Dying };
    void PlayOne();
    void PauseOne();
    void StopOne();
    void ClearOne();
    bool AliveOne() const;
    template <class F>
    void ForEach(bool withChildren, F&& f);

    State state_ = State::Stopped;
    float time_ = 0;       // seconds played
    float dyingLeft_ = 0;  // seconds the last particles still live after Stop
};

}  // namespace eng
