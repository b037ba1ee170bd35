#pragma once
// The legacy particle kinds: an emitter that makes particles at a rate, each living its energy
// in seconds, and an animator that moves them and may destroy the object once the last one died.
// Particles are counted, not drawn; rates and lifetimes use the middle of their ranges, so the
// counts are exact for tests. Game time.
#include <string_view>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"

namespace eng {

class ParticleEmitter final : public Behaviour {
  public:
    std::string_view GetKindName() const override { return "ParticleEmitter"; }
    bool emit = true;
    float minSize = 0.1f, maxSize = 0.1f;
    float minEnergy = 3, maxEnergy = 3;        ///< seconds a particle lives
    float minEmission = 50, maxEmission = 50;  ///< particles per second
    Vector3 worldVelocity{0};
    Vector3 localVelocity{0};
    bool useWorldSpace = true;

    /// Particles alive now.
    int particleCount() const { return static_cast<int>(ages_.size()); }
    /// One second's worth of particles at once (the middle of the emission range).
    void Emit();
    void Emit(int count);
    void ClearParticles();
    /// One step of dt seconds.
    void Step(float dt);

  protected:
    void Update() override;

  private:
    std::vector<float> ages_;  // seconds left per particle
    float owed_ = 0;           // fractional particles carried between steps
    bool hadParticles_ = false;
    friend class ParticleAnimator;
};

class ParticleAnimator final : public Behaviour {
  public:
    std::string_view GetKindName() const override { return "ParticleAnimator"; }
    bool doesAnimateColor = true;
    std::vector<Color> colorAnimation{Color{1, 1, 1, 1}, Color{1, 1, 1, 1}, Color{1, 1, 1, 1},
                                      Color{1, 1, 1, 1}, Color{1, 1, 1, 1}};
    Vector3 force{0};
    Vector3 rndForce{0};
    float damping = 1;
    float sizeGrow = 0;
    /// Destroys the object once its emitter has had particles and has none left.
    bool autodestruct = false;

  protected:
    void LateUpdate() override;
};

/// Registers "ParticleEmitter" and "ParticleAnimator" with their template fields (the members'
/// names). Safe to call more than once.
void RegisterLegacyParticleTypes();

}  // namespace eng
