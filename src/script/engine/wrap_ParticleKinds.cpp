/*
 * Gives Lua the particle system's shape module and the older emitter and animator kinds. The shape
 * is handed out as a small handle that looks up its system on each access, while emitter and
 * animator settings are mostly bound straight to their fields.
 */
#include "engine/render/LegacyParticles.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineKinds.hpp"

namespace script::engine_wraps {
namespace {

using eng::ParticleEmitter;
using eng::ParticleSystem;

/// The shape module of a system, as scripts hold it: writes go to the system (which may go).
struct ShapeModule {
    // Holds a reference that turns null when the system is destroyed, so a script may keep the
    // module longer than the system lives.
    eng::Ref<ParticleSystem> system;
    // Each getter and setter comes through here, so each one throws a script error instead of
    // touching a destroyed system. The returned reference is meant for immediate use and is not to
    // be stored.
    eng::ParticleShapeModule& Get() const {
        ParticleSystem* s = system.Get();
        if (!s) throw std::runtime_error("ShapeModule: its particle system was destroyed");
        return s->shape;
    }
};

// Makes a new handle on each read of shape; two handles to one system still change the same
// settings.
ShapeModule Shape(ParticleSystem& p) {
    return {eng::Ref<ParticleSystem>(&p)};
}
bool Enabled(const ShapeModule& m) {
    return m.Get().enabled;
}
void SetEnabled(ShapeModule& m, bool v) {
    m.Get().enabled = v;
}
int Type(const ShapeModule& m) {
    return static_cast<int>(m.Get().shapeType);
}
void SetType(ShapeModule& m, int v) {
    // The shape type crosses as its enum number and is cast back as given.
    m.Get().shapeType = static_cast<eng::ParticleSystemShapeType>(v);
}
eng::Vector3 Box(const ShapeModule& m) {
    return m.Get().box;
}
void SetBox(ShapeModule& m, eng::Vector3 v) {
    m.Get().box = v;
}
float Radius(const ShapeModule& m) {
    return m.Get().radius;
}
void SetRadius(ShapeModule& m, float v) {
    m.Get().radius = v;
}
float Angle(const ShapeModule& m) {
    return m.Get().angle;
}
void SetAngle(ShapeModule& m, float v) {
    m.Get().angle = v;
}

// Emit0 leaves the amount to the emitter, while Emit1 passes the script's own count.
void Emit0(ParticleEmitter& e) {
    e.Emit();
}
void Emit1(ParticleEmitter& e, int n) {
    e.Emit(n);
}
// Returns a copy, so changing a color in the list does not touch the animator until the script
// assigns the list to colorAnimation again.
std::vector<eng::Color> Colors(const eng::ParticleAnimator& a) {
    return a.colorAnimation;
}
// Replaces the whole list, whatever its length.
void SetColors(eng::ParticleAnimator& a, std::vector<eng::Color> c) {
    a.colorAnimation = std::move(c);
}

}  // namespace

void RegisterParticleKinds(lua_State* L) {
    bind::Class<ParticleSystem, eng::Behaviour>(L, "ParticleSystem").ReadOnly<&Shape>("shape");
    // The dot is part of the registered name, which mirrors the nested type.
    bind::Class<ShapeModule>(L, "ParticleSystem.ShapeModule")
        .Property<&Enabled, &SetEnabled>("enabled")
        .Property<&Type, &SetType>("shapeType")
        .Property<&Box, &SetBox>("box")
        .Property<&Radius, &SetRadius>("radius")
        .Property<&Angle, &SetAngle>("angle");
    bind::Class<ParticleEmitter, eng::Behaviour>(L, "ParticleEmitter")
        .Method<&Emit0, &Emit1>("Emit")
        .Method<&ParticleEmitter::ClearParticles>("ClearParticles")
        .ReadOnly<&ParticleEmitter::particleCount>("particleCount")
        .Field<&ParticleEmitter::emit>("emit")
        .Field<&ParticleEmitter::minSize>("minSize")
        .Field<&ParticleEmitter::maxSize>("maxSize")
        .Field<&ParticleEmitter::minEnergy>("minEnergy")
        .Field<&ParticleEmitter::maxEnergy>("maxEnergy")
        .Field<&ParticleEmitter::minEmission>("minEmission")
        .Field<&ParticleEmitter::maxEmission>("maxEmission")
        .Field<&ParticleEmitter::worldVelocity>("worldVelocity")
        .Field<&ParticleEmitter::localVelocity>("localVelocity")
        .Field<&ParticleEmitter::useWorldSpace>("useWorldSpace");
    bind::Class<eng::ParticleAnimator, eng::Behaviour>(L, "ParticleAnimator")
        .Field<&eng::ParticleAnimator::doesAnimateColor>("doesAnimateColor")
        .Property<&Colors, &SetColors>("colorAnimation")
        .Field<&eng::ParticleAnimator::force>("force")
        .Field<&eng::ParticleAnimator::rndForce>("rndForce")
        .Field<&eng::ParticleAnimator::damping>("damping")
        .Field<&eng::ParticleAnimator::sizeGrow>("sizeGrow")
        .Field<&eng::ParticleAnimator::autodestruct>("autodestruct");
}

}  // namespace script::engine_wraps
