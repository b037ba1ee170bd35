/*
 * Gives Lua the members common to engine objects: the name, the instance ID and the two ways to
 * destroy.
 */
#include "engine/core/GameObject.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineWraps.hpp"

namespace script::engine_wraps {
namespace {

std::string GetName(const eng::Object& o) {
    return o.GetName();
}
void SetName(eng::Object& o, std::string name) {
    o.SetName(std::move(name));
}
// Destroying what is already gone is not an error for scripts.
void Destroy(LuaValue o) {
    if (eng::Object* obj = o.ToEngineObject()) eng::GameObject::Destroy(obj);
}
// Takes a LuaValue, as Destroy does, so that nil or a destroyed object reaches this check and is
// skipped quietly.
void DestroyImmediate(LuaValue o) {
    if (eng::Object* obj = o.ToEngineObject()) eng::GameObject::DestroyImmediate(obj);
}

}  // namespace

void RegisterObject(lua_State* L) {
    bind::Class<eng::Object>(L, "Object")
        .Property<&GetName, &SetName>("name")
        .Method<&eng::Object::GetInstanceID>("GetInstanceID")
        .Static<&Destroy>("Destroy")
        .Static<&DestroyImmediate>("DestroyImmediate");
}

}  // namespace script::engine_wraps
