/*
 * Counts legacy particles by keeping the seconds each one has left. Each update ages the live
 * particles, removes the expired ones and then adds those the emission rate has earned, carrying
 * fractions over to the next step. The animator reads the emitter's private state to decide when
 * to destroy their shared object. Field registration makes both kinds configurable by name.
 */
#include "engine/render/LegacyParticles.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.hpp"
#include "engine/core/JsonMath.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/TypeRegistry.hpp"

namespace eng {

void ParticleEmitter::Emit() {
    // Halves round away from zero, so a range of 2 to 3 emits 3.
    Emit(static_cast<int>(std::lround((minEmission + maxEmission) * 0.5f)));
}

void ParticleEmitter::Emit(int count) {
    // Lifetime is fixed at birth; changing the energy range later leaves living particles alone.
    const float energy = (minEnergy + maxEnergy) * 0.5f;
    for (int i = 0; i < count; ++i) ages_.push_back(energy);
    if (count > 0) hadParticles_ = true;
}

void ParticleEmitter::ClearParticles() {
    // hadParticles_ stays set, so clearing counts as dying out for an animator with autodestruct.
    ages_.clear();
}

void ParticleEmitter::Step(float dt) {
    // Ageing comes before emission, so particles born in this step keep their full energy.
    for (float& left : ages_) left -= dt;
    std::erase_if(ages_, [](float left) { return left <= 1e-4f; });  // float steps leave a little over
    if (!emit) {
        // Dropping the fraction makes emission start from zero when it is switched on again.
        owed_ = 0;
        return;
    }
    owed_ += (minEmission + maxEmission) * 0.5f * dt;
    // At 50 per second and a step of 0.03, 1.5 are owed: one is born and 0.5 carried, then the
    // next step owes 2 and makes both. The small slack lets 1.99995 count as 2; the slightly
    // negative remainder is made up by later steps.
    const int born = static_cast<int>(std::floor(owed_ + 1e-4f));
    owed_ -= static_cast<float>(born);
    Emit(born);
}

void ParticleEmitter::Update() {
    Step(static_cast<float>(Time::deltaTime));
}

void ParticleAnimator::LateUpdate() {
    if (!autodestruct) return;
    auto* emitter = gameObject()->GetComponent<ParticleEmitter>();
    // hadParticles_ keeps a new emitter from being destroyed before its first particle.
    if (emitter && emitter->hadParticles_ && emitter->ages_.empty()) GameObject::Destroy(gameObject());
}

void RegisterLegacyParticleTypes() {
    auto& registry = TypeRegistry::Instance();
    if (registry.Find("ParticleEmitter")) return;
    TypeInfo& e = registry.Register<ParticleEmitter>("ParticleEmitter");
    e.fields["emit"] = FieldOf(&ParticleEmitter::emit);
    e.fields["minSize"] = FieldOf(&ParticleEmitter::minSize);
    e.fields["maxSize"] = FieldOf(&ParticleEmitter::maxSize);
    e.fields["minEnergy"] = FieldOf(&ParticleEmitter::minEnergy);
    e.fields["maxEnergy"] = FieldOf(&ParticleEmitter::maxEnergy);
    e.fields["minEmission"] = FieldOf(&ParticleEmitter::minEmission);
    e.fields["maxEmission"] = FieldOf(&ParticleEmitter::maxEmission);
    e.fields["worldVelocity"] = FieldOf(&ParticleEmitter::worldVelocity);
    e.fields["localVelocity"] = FieldOf(&ParticleEmitter::localVelocity);
    e.fields["useWorldSpace"] = FieldOf(&ParticleEmitter::useWorldSpace);
    TypeInfo& a = registry.Register<ParticleAnimator>("ParticleAnimator");
    a.fields["doesAnimateColor"] = FieldOf(&ParticleAnimator::doesAnimateColor);
    a.fields["force"] = FieldOf(&ParticleAnimator::force);
    a.fields["rndForce"] = FieldOf(&ParticleAnimator::rndForce);
    a.fields["damping"] = FieldOf(&ParticleAnimator::damping);
    a.fields["sizeGrow"] = FieldOf(&ParticleAnimator::sizeGrow);
    a.fields["autodestruct"] = FieldOf(&ParticleAnimator::autodestruct);
}

}  // namespace eng
