/*
 * Lets scripts copy prefabs, scene objects and components through four forms of Instantiate. Each
 * form calls Copy to make the object under an optional parent; the forms with a position and
 * rotation then pass the result through Placed.
 */
#include "engine/assets/Asset.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Prefab.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineKinds.hpp"

namespace script::engine_wraps {
namespace {

// A template (from ReadModel and the like), a scene object or a component of one, copied into the
// scene. A component's copy is the same component of the copied object.
eng::Object* Copy(const LuaValue& original, eng::Transform* parent) {
    eng::Object* o = original.ToEngineObject();
    // Checked first because the last throw reads the kind name from o.
    if (!o) throw std::runtime_error("the object to copy is nil or destroyed");
    if (auto* prefab = dynamic_cast<eng::PrefabAsset*>(o)) return prefab->Instantiate(parent);
    if (auto* go = dynamic_cast<eng::GameObject*>(o)) return eng::Prefab::Clone(*go, parent);
    if (auto* c = dynamic_cast<eng::Component*>(o)) {
        // A component cannot be copied alone: its whole game object is cloned, and the matching
        // component is looked up in the clone.
        eng::GameObject* copy = eng::Prefab::Clone(*c->gameObject(), parent);
        if (!copy) return nullptr;
        const auto& from = c->gameObject()->Components();
        const auto& to = copy->Components();
        // Matches by position, so a game object with two components of one kind still gives the
        // right one: the component at index 2 yields to[2]. This relies on Clone keeping the order
        // of components.
        for (std::size_t i = 0; i < from.size() && i < to.size(); ++i)
            if (from[i].get() == c) return to[i].get();
        // Reached when the copy has fewer components than the index needs; then the kind name
        // decides.
        return copy->GetComponent(c->GetKindName());
    }
    throw std::runtime_error(fmt::format("a {0} cannot be copied", o->GetKindName()));
}

eng::Object* Instantiate1(LuaValue original) {
    return Copy(original, nullptr);
}
eng::Object* Instantiate2(LuaValue original, eng::Transform* parent) {
    return Copy(original, parent);
}
// Runs after the parent is set, so the position and rotation are world values whatever the parent
// is. A null o fails both casts, leaves t null and is returned as it came.
eng::Object* Placed(eng::Object* o, eng::Vector3 position, eng::Quaternion rotation) {
    eng::Transform* t = nullptr;
    if (auto* go = dynamic_cast<eng::GameObject*>(o)) t = go->transform();
    if (auto* c = dynamic_cast<eng::Component*>(o)) t = c->transform();
    if (t) {
        t->SetPosition(position);
        t->SetRotation(rotation);
    }
    return o;
}
eng::Object* Instantiate3(LuaValue original, eng::Vector3 position, eng::Quaternion rotation) {
    return Placed(Copy(original, nullptr), position, rotation);
}
eng::Object* Instantiate4(LuaValue original, eng::Vector3 position, eng::Quaternion rotation,
                          eng::Transform* parent) {
    return Placed(Copy(original, parent), position, rotation);
}

}  // namespace

void RegisterInstantiate(lua_State* L) {
    // Object's members were copied into GameObject when it was registered: both get it.
    bind::Class<eng::Object>(L, "Object")
        .Static<&Instantiate1, &Instantiate2, &Instantiate3, &Instantiate4>("Instantiate");
    bind::Class<eng::GameObject, eng::Object>(L, "GameObject")
        .Static<&Instantiate1, &Instantiate2, &Instantiate3, &Instantiate4>("Instantiate");
}

}  // namespace script::engine_wraps
