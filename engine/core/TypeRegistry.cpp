/*
 * Keeps one TypeInfo per component type, found by name or by C++ type, and answers lookups by
 * walking the chain of bases. byName_ owns the entries and byType_ only points at them, so
 * pointers handed out stay good as both maps grow. A base must be registered before the types that
 * derive from it, which is why the constructor adds the built-in kinds.
 */
#include "engine/core/TypeRegistry.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Component.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"

namespace eng {

bool TypeInfo::IsA(std::string_view typeName) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t->name == typeName) return true;
    return false;
}

// The nearest type wins, so a handler on a derived type hides one of the same name on its base.
const TypeInfo::MessageHandler* TypeInfo::FindMessage(std::string_view message) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        // Skips building a std::string key for a type that has no handlers.
        if (t->messages.empty()) continue;
        auto it = t->messages.find(std::string(message));
        if (it != t->messages.end()) return &it->second;
    }
    return nullptr;
}

const TypeInfo::FieldReader* TypeInfo::FindField(std::string_view field) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        auto it = t->fields.find(std::string(field));
        if (it != t->fields.end()) return &it->second;
    }
    return nullptr;
}

TypeRegistry& TypeRegistry::Instance() {
    // Built at the first call, so registration works whichever file asks first.
    static TypeRegistry registry;
    return registry;
}

TypeRegistry::TypeRegistry() {
    // With no base, this entry ends every chain that reaches it.
    Add(typeid(Component), "Component", "");
    TypeInfo& behaviour = Add(typeid(Behaviour), "Behaviour", "Component");
    // Every behaviour can start switched off.
    FieldReader enabled(
        [](Component& c, const nlohmann::json& j) { static_cast<Behaviour&>(c).SetEnabled(j.get<bool>()); });
    // Set by hand because building a FieldReader from a callable fills only read.
    enabled.shape = "boolean";
    enabled.value = [](const Component& c) {
        return nlohmann::json(static_cast<const Behaviour&>(c).GetEnabled());
    };
    behaviour.fields["enabled"] = std::move(enabled);
    TypeInfo& transform = Add(typeid(Transform), "Transform", "Component");
    transform.singleInstance = true;
}

// Adding a name again reuses its entry, so pointers, fields and messages already there survive.
TypeInfo& TypeRegistry::Add(std::type_index type, std::string name, std::string_view baseName) {
    auto it = byName_.find(name);
    // The key takes a copy, because name is moved into the entry below.
    if (it == byName_.end()) it = byName_.emplace(name, std::make_unique<TypeInfo>()).first;
    TypeInfo& info = *it->second;
    info.name = std::move(name);
    if (!baseName.empty()) {
        info.base = Find(baseName);
        // The type stays registered with a null base, so inherited fields and messages are not
        // found through it.
        if (!info.base) Debug::LogError(fmt::format("type {0}: unknown base type {1}", info.name, baseName));
    }
    byType_[type] = &info;
    return info;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> all;
    for (const auto& [name, info] : byName_) all.push_back(info.get());
    std::sort(all.begin(), all.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
    return all;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

// The views point at the map's keys, so they are good only while those entries exist.
std::vector<std::string_view> TypeRegistry::AddableNames() const {
    std::vector<std::string_view> names;
    for (const auto& [name, info] : byName_)
        if (info->factory) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

}  // namespace eng
