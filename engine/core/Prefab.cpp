/*
 * Turns a JSON description into live objects by recursion, one Build call per node. A node is
 * created, switched off, placed, given its components and their fields, then its children, and
 * switched on last. Missing keys fall back to defaults, and component fields are set by name
 * through readers from the type registry, so a reader that throws costs a warning and not the
 * tree.
 */
#include "engine/core/Prefab.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.hpp"
#include "engine/core/JsonMath.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/TypeRegistry.hpp"

namespace eng {

namespace {
GameObject* Build(const nlohmann::json& d, Transform* parent) {
    GameObject* go = GameObject::Create(d.value("name", std::string("GameObject")));
    // Has to come before AddComponent, or components would wake before the field loop had filled
    // them.
    go->SetActive(false);
    // False keeps the local values untouched, so the placement read below counts from the parent.
    if (parent) go->transform()->SetParent(parent, false);
    go->SetTag(d.value("tag", std::string("Untagged")));
    go->SetLayer(d.value("layer", 0));
    Transform* t = go->transform();
    if (auto it = d.find("position"); it != d.end()) t->SetLocalPosition(it->get<Vector3>());
    if (auto it = d.find("rotation"); it != d.end()) t->SetLocalEulerAngles(it->get<Vector3>());
    if (auto it = d.find("scale"); it != d.end()) t->SetLocalScale(it->get<Vector3>());
    if (auto it = d.find("components"); it != d.end() && it->is_array()) {
        for (const auto& cd : *it) {
            std::string type = cd.value("type", std::string());
            Component* c = go->AddComponent(type);
            if (!c) continue;
            const TypeInfo* info = c->GetTypeInfo();
            for (auto field = cd.begin(); field != cd.end(); ++field) {
                if (field.key() == "type") continue;
                const TypeInfo::FieldReader* reader = info ? info->FindField(field.key()) : nullptr;
                if (!reader) continue;  // editor-only and unknown fields are ignored
                try {
                    (*reader)(*c, field.value());
                } catch (const std::exception& e) {
                    Debug::LogWarning(fmt::format("template '{0}': field {1}.{2}: {3}", go->GetName(), type,
                                                  field.key(), e.what()));
                }
            }
        }
    }
    // Children are built while this node is still off, so one marked active stays inactive in the
    // hierarchy until its ancestors are switched on.
    if (auto it = d.find("children"); it != d.end() && it->is_array())
        for (const auto& child : *it) Build(child, t);
    go->SetActive(d.value("active", true));
    return go;
}
}  // namespace

GameObject* Prefab::Instantiate(const nlohmann::json& description, Transform* parent) {
    if (!description.is_object()) {
        Debug::LogError("template is not a JSON object");
        return nullptr;
    }
    return Build(description, parent);
}

}  // namespace eng
