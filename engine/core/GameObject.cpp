/*
 * Implements scene objects: creation, lookup by name and tag, attaching components, active state
 * and message delivery. The world owns the objects, each object owns its components, and parents
 * and children are reached through the transform. Activation and messages run component code that
 * may add components or change the active state during a walk, so those loops go by index and
 * recheck what they rely on. Components queued for destruction stay in the list but are skipped.
 */
#include "engine/core/GameObject.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/core/World.hpp"

namespace eng {

// The transform bypasses Attach, so World::Activate is not called for it and its links, type and
// awoken flag are set by hand. Being pushed first, it sits at index 0.
GameObject::GameObject(std::string name) : Object(std::move(name)) {
    auto t = std::unique_ptr<Transform>(new Transform());
    transform_ = t.get();
    t->gameObject_ = this;
    t->typeInfo_ = TypeRegistry::Instance().Find<Transform>();
    t->awoken_ = true;
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Components go in reverse order so the transform is last.
    while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(std::string name) {
    return World::Instance().CreateGameObject(std::move(name));
}

GameObject* GameObject::Find(std::string_view name) {
    if (name.empty()) return nullptr;
    std::size_t slash = name.find('/');
    if (slash != std::string_view::npos) {
        std::string_view rootName = name.substr(0, slash);
        std::string_view rest = name.substr(slash + 1);
        bool rootOnly = rootName.empty();
        // A leading slash leaves the first part empty, so the name is split again: "/Root/Arm" and
        // "Root/Arm" both give root "Root" and rest "Arm".
        if (rootOnly) {
            slash = rest.find('/');
            rootName = rest.substr(0, slash);
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        }
        // Several roots may share a name; when the rest of the path is not found, or is inactive,
        // under one, the next is tried.
        for (auto& go : World::Instance().Objects()) {
            if (go->transform_->GetParent() || go->GetName() != rootName || go->destroyQueued_) continue;
            Transform* t = go->transform_->Find(rest);
            if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
        }
        return nullptr;
    }
    for (auto& go : World::Instance().Objects())
        if (go->activeInHierarchy_ && !go->destroyQueued_ && go->GetName() == name) return go.get();
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (auto& go : World::Instance().Objects())
        if (go->activeInHierarchy_ && !go->destroyQueued_ && go->tag_ == tag) return go.get();
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (auto& go : World::Instance().Objects())
        if (go->activeInHierarchy_ && !go->destroyQueued_ && go->tag_ == tag) out.push_back(go.get());
    return out;
}

void GameObject::Destroy(Object* object) {
    World::Instance().Destroy(object);
}
void GameObject::DestroyImmediate(Object* object) {
    World::Instance().DestroyImmediate(object);
}

void GameObject::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // Only whole roots are kept; a child goes with its root.
    object->transform_->GetRoot()->gameObject()->keepAcrossLoads_ = true;
}

const TypeInfo* GameObject::FindTypeOf(const std::type_info& type) {
    return TypeRegistry::Instance().Find(std::type_index(type));
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
    // For a single-instance type the existing component is returned, so calling again is harmless
    // and logs nothing. This comes before the factory check, so it also works for types that
    // cannot be made by name.
    if (type && type->singleInstance)
        if (Component* existing = GetComponent(typeName)) return existing;
    if (!type || !type->factory) {
        Debug::LogError(
            fmt::format("AddComponent: '{0}' is not a component type that can be added", typeName));
        return nullptr;
    }
    auto component = type->factory();
    Component* raw = component.get();
    Attach(std::move(component), type);
    return raw;
}

Component* GameObject::GetComponent(std::string_view typeName) const {
    // Skipping queued components lets a replacement be added, and found, before the old one is
    // gone.
    for (auto& c : components_)
        if (!c->destroyQueued_ && c->IsA(typeName)) return c.get();
    return nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> component, const TypeInfo* type) {
    Component* raw = component.get();
    raw->gameObject_ = this;
    raw->typeInfo_ = type;
    components_.push_back(std::move(component));
    // Activated only once the owner, type and list entry are set, because activation may run code
    // that uses them. On an inactive object this waits until UpdateActiveInHierarchy turns the
    // object on.
    if (activeInHierarchy_) World::Instance().Activate(*raw);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* parent = transform_->GetParent();
    // An object is effectively active only if its own flag and its parent's effective state are
    // both true. Setting the flag under an inactive parent therefore stores it but activates
    // nothing yet.
    UpdateActiveInHierarchy(!parent || parent->gameObject()->activeInHierarchy_);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    bool now = activeSelf_ && parentActive;
    // Also ends the descent: a child switched off by its own flag does not change when its parent
    // is switched on, so its whole subtree is left alone.
    if (now == activeInHierarchy_) return;
    // Stored before the callbacks run, so they see the new state and a nested SetActive compares
    // against it.
    activeInHierarchy_ = now;
    World& world = World::Instance();
    // Components added by these callbacks are activated when attached, so go by the count now.
    std::size_t count = components_.size();
    // The first bound leaves out components added meanwhile; the second guards against the list
    // shrinking.
    for (std::size_t i = 0; i < count && i < components_.size(); ++i) {
        if (activeInHierarchy_ != now) return;  // a callback flipped us again; that call did the rest
        Component& c = *components_[i];
        if (c.destroyQueued_) continue;
        if (now)
            world.Activate(c);
        else
            world.Deactivate(c, true);
    }
    auto children = transform_->Children();
    // Passes the current member rather than `now`, so if a callback in one child flips this
    // object, later children get the newer state.
    for (Transform* child : children) child->gameObject()->UpdateActiveInHierarchy(activeInHierarchy_);
}

bool GameObject::SendMessage(std::string_view message, const MessageArg& arg, bool required) {
    bool received = false;
    if (activeInHierarchy_) {
        std::size_t count = components_.size();
        // The count is fixed at the start, so components added by a handler do not get this
        // message.
        for (std::size_t i = 0; i < count && i < components_.size(); ++i) {
            Component& c = *components_[i];
            if (c.destroyQueued_) continue;
            const TypeInfo::MessageHandler* handler =
                c.typeInfo_ ? c.typeInfo_->FindMessage(message) : nullptr;
            // A handler registered for the type takes precedence; OnMessage is asked only when
            // there is none, so a component never receives the same message twice.
            if (handler) {
                (*handler)(c, arg);
                received = true;
            } else if (c.OnMessage(message, arg)) {
                received = true;
            }
        }
    }
    if (!received && required)
        Debug::LogError(fmt::format("SendMessage {0} has no receiver! (object '{1}')", message, GetName()));
    return received;
}

void GameObject::BroadcastMessage(std::string_view message, const MessageArg& arg, bool required) {
    // Passes false for `required`, so a missing receiver is judged once for the whole tree instead
    // of being logged for each object.
    bool received = SendMessage(message, arg, false);
    auto children = transform_->Children();
    for (Transform* child : children) {
        GameObject* go = child->gameObject();
        // The call stands left of || so that it is always made; the other way round, delivery
        // would stop after the first receiver.
        received = go->SendMessage(message, arg, false) || received;
        go->BroadcastChildren(message, arg, received);
    }
    if (!received && required)
        Debug::LogError(
            fmt::format("BroadcastMessage {0} has no receiver! (object '{1}')", message, GetName()));
}

// Visits depth first, each child before its own children, and gathers the result in the caller's
// flag. Inactive objects are still walked, but SendMessage delivers nothing to them.
void GameObject::BroadcastChildren(std::string_view message, const MessageArg& arg, bool& received) {
    auto children = transform_->Children();
    for (Transform* child : children) {
        GameObject* go = child->gameObject();
        received = go->SendMessage(message, arg, false) || received;
        go->BroadcastChildren(message, arg, received);
    }
}

}  // namespace eng
