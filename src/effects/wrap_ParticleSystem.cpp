// The engine's particle systems as scripts see them.
#include "engine/render/ParticleSystem.hpp"
#include "src/effects/EffectWraps.hpp"
#include "src/script/bind/Kit.hpp"

namespace effects_wraps {
namespace {
using eng::ParticleSystem;
// The functions ending in 0 pass no flag, so the engine's own behaviour for a bare call applies;
// those ending in 1 pass on the flag the script gave.
void Play0(ParticleSystem& p) {
    p.Play();
}
void Play1(ParticleSystem& p, bool c) {
    p.Play(c);
}
void Pause0(ParticleSystem& p) {
    p.Pause();
}
void Pause1(ParticleSystem& p, bool c) {
    p.Pause(c);
}
void Stop0(ParticleSystem& p) {
    p.Stop();
}
void Stop1(ParticleSystem& p, bool c) {
    p.Stop(c);
}
void Clear0(ParticleSystem& p) {
    p.Clear();
}
void Clear1(ParticleSystem& p, bool c) {
    p.Clear(c);
}
bool Alive0(const ParticleSystem& p) {
    return p.IsAlive();
}
bool Alive1(const ParticleSystem& p, bool c) {
    return p.IsAlive(c);
}
// The enum crosses as its plain integer, the same number that the ParticleSystemSimulationSpace
// table gives to scripts.
int GetSpace(const ParticleSystem& p) {
    return static_cast<int>(p.simulationSpace);
}
void SetSpace(ParticleSystem& p, int v) {
    // The number is cast without a lookup, so a script has to pass one of the registered enum
    // values.
    p.simulationSpace = static_cast<eng::ParticleSystemSimulationSpace>(v);
}
// The shape module's settings, flattened: the module is a value inside the system.
bool ShapeEnabled(const ParticleSystem& p) {
    return p.shape.enabled;
}
void SetShapeEnabled(ParticleSystem& p, bool v) {
    p.shape.enabled = v;
}
// Works like GetSpace: the integer matches the names in the ParticleSystemShapeType table.
int ShapeType(const ParticleSystem& p) {
    return static_cast<int>(p.shape.shapeType);
}
void SetShapeType(ParticleSystem& p, int v) {
    p.shape.shapeType = static_cast<eng::ParticleSystemShapeType>(v);
}
// Returns a copy. A script that changes one side of the box has to assign the whole vector back to
// shapeBox for the system to see it.
eng::Vector3 ShapeBox(const ParticleSystem& p) {
    return p.shape.box;
}
void SetShapeBox(ParticleSystem& p, eng::Vector3 v) {
    p.shape.box = v;
}
}  // namespace

void RegisterParticleSystem(lua_State* L) {
    // These numbers have to agree with the engine's enum, since GetSpace and SetSpace cast between
    // the two without any mapping.
    script::bind::Enum(L, "ParticleSystemSimulationSpace", {{"Local", 0}, {"World", 1}, {"Custom", 2}});
    // The values have gaps, for example Box is 5, Mesh 6 and Circle 10, so scripts should use the
    // names and not count on from one shape to the next.
    script::bind::Enum(L, "ParticleSystemShapeType",
                       {{"Sphere", 0},
                        {"Hemisphere", 2},
                        {"Cone", 4},
                        {"Box", 5},
                        {"Mesh", 6},
                        {"Circle", 10},
                        {"Edge", 12}});
    // The playing, paused and stopped states and the time are read only: scripts change playback
    // through Play, Pause, Stop and Clear. The shape settings appear as properties of the system
    // itself, so a script needs no separate object for the module.
    script::bind::Class<ParticleSystem, eng::Behaviour>(L, "ParticleSystem")
        .Method<&Play0, &Play1>("Play")
        .Method<&Pause0, &Pause1>("Pause")
        .Method<&Stop0, &Stop1>("Stop")
        .Method<&Clear0, &Clear1>("Clear")
        .Method<&Alive0, &Alive1>("IsAlive")
        .ReadOnly<&ParticleSystem::isPlaying>("isPlaying")
        .ReadOnly<&ParticleSystem::isPaused>("isPaused")
        .ReadOnly<&ParticleSystem::isStopped>("isStopped")
        .ReadOnly<&ParticleSystem::GetTime>("time")
        .Field<&ParticleSystem::duration>("duration")
        .Field<&ParticleSystem::loop>("loop")
        .Field<&ParticleSystem::startDelay>("startDelay")
        .Field<&ParticleSystem::startLifetime>("startLifetime")
        .Field<&ParticleSystem::startSize>("startSize")
        .Field<&ParticleSystem::startSpeed>("startSpeed")
        .Field<&ParticleSystem::startColor>("startColor")
        .Field<&ParticleSystem::playOnAwake>("playOnAwake")
        .Property<&GetSpace, &SetSpace>("simulationSpace")
        .Property<&ShapeEnabled, &SetShapeEnabled>("shapeEnabled")
        .Property<&ShapeType, &SetShapeType>("shapeType")
        .Property<&ShapeBox, &SetShapeBox>("shapeBox");
}

}  // namespace effects_wraps
