#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/core/Transform.hpp"

namespace eng {

/// A scene object: name, tag, layer, active flag, a transform and its components.
class GameObject final : public Object {
  public:
    /// Made in the world, active, at the origin. The world owns it.
    static GameObject* Create(std::string name = "GameObject");
    /// First active object of that name; a '/' path walks down from a root.
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
    /// Deferred to the end of the frame; children go with it.
    static void Destroy(Object* object);
    static void DestroyImmediate(Object* object);
    static void DontDestroyOnLoad(GameObject* object);

    ~GameObject() override;

    Transform* transform() const { return transform_; }
    const std::string& GetTag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int GetLayer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool IsDestroyQueued() const { return destroyQueued_; }
    bool IsKeptAcrossLoads() const { return keepAcrossLoads_; }
    std::string_view GetKindName() const override { return "GameObject"; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component), FindTypeOf(typeid(T)));
        return raw;
    }
    /// By registered type name (scripts, templates); null and an error log for unknown names.
    Component* AddComponent(std::string_view typeName);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyQueued_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyQueued_) out.push_back(t);
        return out;
    }
    Component* GetComponent(std::string_view typeName) const;
    /// Searches this object, then its children depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    /// Calls every component that handles the message. With required and no receiver, logs an
    /// error naming the missing receiver. Inactive objects get no messages.
    bool SendMessage(std::string_view message, const MessageArg& arg = {}, bool required = true);
    /// The same on this object and all its descendants.
    void BroadcastMessage(std::string_view message, const MessageArg& arg = {}, bool required = false);

  private:
    friend class World;
    friend class Component;
    friend class Transform;
    explicit GameObject(std::string name);
    static const TypeInfo* FindTypeOf(const std::type_info& type);
    void Attach(std::unique_ptr<Component> component, const TypeInfo* type);
    void UpdateActiveInHierarchy(bool parentActive);
    void BroadcastChildren(std::string_view message, const MessageArg& arg, bool& received);

    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyQueued_ = false;
    bool keepAcrossLoads_ = false;
    bool dead_ = false;           // its end has run; the world deletes it at the next sweep
    std::size_t worldIndex_ = 0;  // its slot in the world's list
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->Children())
        if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (Transform* child : transform_->Children())
        for (T* t : child->gameObject()->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->GetParent())
        if (auto* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

}  // namespace eng
