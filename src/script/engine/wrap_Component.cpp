/*
 * Gives Lua the members that components share, and the enabled state of behaviours. The getters go
 * through the owning game object, so a component answers for its object's tag and siblings.
 */
#include "engine/core/GameObject.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineWraps.hpp"

namespace script::engine_wraps {
namespace {

eng::GameObject* GetGameObject(const eng::Component& c) {
    return c.gameObject();
}
eng::Transform* GetTransform(const eng::Component& c) {
    return c.transform();
}
eng::Component* GetComponent(const eng::Component& c, std::string_view type) {
    // A component without a game object finds nothing and returns null, where a direct call would
    // go through a null pointer.
    return c.gameObject() ? c.gameObject()->GetComponent(type) : nullptr;
}
std::string GetTag(const eng::Component& c) {
    return c.gameObject() ? c.gameObject()->GetTag() : std::string();
}

}  // namespace

void RegisterComponent(lua_State* L) {
    bind::Class<eng::Component, eng::Object>(L, "Component")
        .ReadOnly<&GetGameObject>("gameObject")
        .ReadOnly<&GetTransform>("transform")
        .ReadOnly<&GetTag>("tag")
        .Method<&GetComponent>("GetComponent");
    // Names Component as its base, so Component is registered first.
    bind::Class<eng::Behaviour, eng::Component>(L, "Behaviour")
        .Property<&eng::Behaviour::GetEnabled, &eng::Behaviour::SetEnabled>("enabled")
        .ReadOnly<&eng::Behaviour::isActiveAndEnabled>("isActiveAndEnabled");
}

}  // namespace script::engine_wraps
