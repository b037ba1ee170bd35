/*
 * Lets scripts drive a ParticleSystemControler. Methods and plain values are bound directly, while
 * the level objects and the system list, held as references, pass through small adapters that turn
 * them into pointers and back.
 */
#include "src/effects/EffectWraps.hpp"
#include "src/effects/ParticleSystemControler.hpp"
#include "src/script/bind/Kit.hpp"

namespace effects_wraps {
namespace {

using PSC = ParticleSystemControler;

eng::GameObject* Level1(PSC& c) {
    return c.levelObject1.Get();
}
eng::GameObject* Level2(PSC& c) {
    return c.levelObject2.Get();
}
eng::GameObject* Level3(PSC& c) {
    return c.levelObject3.Get();
}
void SetLevel1(PSC& c, eng::GameObject* go) {
    c.levelObject1 = go;
}
void SetLevel2(PSC& c, eng::GameObject* go) {
    c.levelObject2 = go;
}
void SetLevel3(PSC& c, eng::GameObject* go) {
    c.levelObject3 = go;
}
// Builds a new list and leaves out empty references, so positions can differ from ps_: {A, empty,
// B} reaches the script as {A, B}.
std::vector<eng::ParticleSystem*> GetSystems(PSC& c) {
    std::vector<eng::ParticleSystem*> out;
    for (auto& ps : c.ps_)
        if (ps) out.push_back(ps.Get());
    return out;
}
// Replaces the whole list. To add one system, a script reads ps_, extends the list and assigns it
// back.
void SetSystems(PSC& c, std::vector<eng::ParticleSystem*> list) {
    c.ps_.clear();
    for (eng::ParticleSystem* ps : list) c.ps_.emplace_back(ps);
}
void SetParent(PSC& c, eng::Transform* t) {
    c.SetParent(t);
}

}  // namespace

// Parent can only be assigned; doing so calls the component's SetParent.
void RegisterParticleSystemControler(lua_State* L) {
    script::bind::Class<PSC, eng::Behaviour>(L, "ParticleSystemControler")
        .Method<&PSC::Pause>("Pause")
        .Method<&PSC::Resume>("Resume")
        .Method<&PSC::InitLevelObject>("InitLevelObject")
        .Method<&PSC::OnFpsChanged>("OnFpsChanged")
        .Method<&PSC::SetScale>("SetScale")
        .Property<&Level1, &SetLevel1>("levelObject1")
        .Property<&Level2, &SetLevel2>("levelObject2")
        .Property<&Level3, &SetLevel3>("levelObject3")
        .Field<&PSC::lifeTime>("lifeTime")
        .Field<&PSC::inherit_rotation_>("inherit_rotation_")
        .Property<&GetSystems, &SetSystems>("ps_")
        .Field<&PSC::offsetY_>("offsetY_")
        .WriteOnly<&SetParent>("Parent");
}

}  // namespace effects_wraps
