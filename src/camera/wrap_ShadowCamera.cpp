/*
 * Exposes ShadowCamera to Lua scripts. Its camera, projector and placement values are plain
 * fields, while hero_ goes through a getter and setter so that scripts may assign more than one
 * kind of object to it.
 */
#include "engine/core/GameObject.hpp"
#include "src/camera/CameraBindings.hpp"
#include "src/camera/ShadowCamera.hpp"
#include "src/script/bind/Kit.hpp"

namespace camera_wraps {
namespace {

eng::Transform* GetHero(const ShadowCamera& s) {
    return s.hero_.Get();
}
// Scripts hand over the hero's object or its transform; either will do.
void SetHero(ShadowCamera& s, script::LuaValue v) {
    // A null object fails both casts, so nil is told from a wrong type only by the IsNil test. A
    // wrong type throws and leaves hero_ as it was.
    eng::Object* o = v.ToEngineObject();
    if (auto* t = dynamic_cast<eng::Transform*>(o))
        s.hero_ = t;
    else if (auto* go = dynamic_cast<eng::GameObject*>(o))
        s.hero_ = go->transform();
    else if (v.IsNil())
        s.hero_.Reset();
    else
        script::bind::ThrowMessage("ShadowCamera.hero_: Transform or GameObject expected");
}

}  // namespace

void RegisterShadowCamera(lua_State* L) {
    script::bind::Class<ShadowCamera, eng::Behaviour>(L, "ShadowCamera")
        .Field<&ShadowCamera::sc_>("sc_")
        .Field<&ShadowCamera::distance_>("distance_")
        .Field<&ShadowCamera::alpha_>("alpha_")
        .Field<&ShadowCamera::beta_>("beta_")
        .Field<&ShadowCamera::projector_>("projector_")
        .Property<&GetHero, &SetHero>("hero_");
}

}  // namespace camera_wraps
