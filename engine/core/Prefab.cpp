/*
 * Builds trees of game objects from JSON templates and copies existing ones. Instantiate checks
 * the whole description first, builds the tree inactive, runs the deferred references, and only
 * then applies the active flags, so that parts wake with their fields set. It then remembers the
 * description for the root, and Clone uses it to build a copy the same way, falling back to
 * CopyPlain for objects without one. Two static tables carry state between calls: the remembered
 * descriptions and the stack of deferred references.
 */
#include "engine/core/Prefab.hpp"

#include <nlohmann/json.hpp>
#include <unordered_map>
#include <vector>

#include "engine/core/JsonKeys.hpp"
#include "engine/core/JsonMath.hpp"
#include "engine/core/JsonText.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/TypeRegistry.hpp"

namespace eng {

namespace {

// The keys that Build and SetActiveTree read. A new one must be listed here too, or Check refuses
// templates that use it.
constexpr std::string_view kObjectKeys[] = {"name",     "tag",   "layer",      "active",  "position",
                                            "rotation", "scale", "components", "children"};

// The template each object was built from, so a copy of it can be built the same way. Pruned
// of destroyed objects as it grows.
struct Sources {
    // Keyed by slot index alone, which is reused after an object dies; the Ref stored beside it
    // tells whether the entry still belongs to a live object.
    std::unordered_map<std::uint32_t, std::pair<Ref<GameObject>, std::shared_ptr<const nlohmann::json>>>
        byIndex;
    std::size_t pruneAt = 64;
};

Sources& SourceTable() {
    static Sources s;
    return s;
}

void Remember(GameObject* go, std::shared_ptr<const nlohmann::json> description) {
    auto& s = SourceTable();
    if (s.byIndex.size() >= s.pruneAt) {
        std::erase_if(s.byIndex, [](const auto& e) { return !e.second.first; });
        // The limit follows the survivors, so pruning stays rare: 50 left give 100, while 24 left
        // give 48, raised to 64.
        s.pruneAt = std::max<std::size_t>(64, s.byIndex.size() * 2);
    }
    s.byIndex[go->GetHandle().index] = {Ref<GameObject>(go), std::move(description)};
}

std::shared_ptr<const nlohmann::json> SourceOf(GameObject& go) {
    auto& s = SourceTable();
    auto it = s.byIndex.find(go.GetHandle().index);
    // A reused slot may still have its former owner's entry. That entry's Ref no longer resolves,
    // so the new object is not given a foreign template.
    if (it == s.byIndex.end() || it->second.first.Get() != &go) return nullptr;
    return it->second.second;
}

// Deferred reference fields of the instantiation in progress (nested ones stack).
std::vector<std::vector<std::function<void(GameObject&)>>>& Pending() {
    static std::vector<std::vector<std::function<void(GameObject&)>>> stack;
    return stack;
}

void KnownFields(const TypeInfo* info, std::vector<std::string_view>& out) {
    // Fields of base types are accepted as well, so the whole chain is walked.
    for (const TypeInfo* t = info; t; t = t->base)
        for (const auto& [name, reader] : t->fields) out.push_back(name);
}

// A component type the registry cannot add, with the nearest one it can; empty when it can.
std::string UnknownTypeMessage(const nlohmann::json& cd, std::string_view file, const std::string& at) {
    auto type = cd.find("type");
    if (type == cd.end() || !type->is_string())
        return fmt::format("{0}: {1}: a component needs \"type\", the name of a component type", file, at);
    const std::string name = type->get<std::string>();
    const TypeInfo* info = TypeRegistry::Instance().Find(name);
    // A type registered without a factory cannot be created from a template, so it is reported
    // like an unknown name.
    if (info && info->factory) return {};
    const std::vector<std::string_view> names = TypeRegistry::Instance().AddableNames();
    const std::string nearest = ClosestKey(name, names);
    return fmt::format("{0}: {1}: \"{2}\" is not a component type{3}", file, at, name,
                       nearest.empty() ? std::string() : fmt::format(" (did you mean \"{0}\"?)", nearest));
}

// Walks the description depth first and throws at the first fault, creating no objects. `where`
// grows on the way down, as in "the root.children[1].components[0]", so the message points at the
// exact element.
void Check(const nlohmann::json& d, std::string_view file, const std::string& where, bool knownTypes) {
    if (!d.is_object())
        throw std::runtime_error(
            fmt::format("{0}: {1} is {2}, not a JSON object (an object with \"name\", "
                        "\"components\", \"children\", ...)",
                        file, where, JsonKindName(d)));
    RequireKnownKeys(d, kObjectKeys, file, where);
    if (auto it = d.find("components"); it != d.end()) {
        if (!it->is_array())
            throw std::runtime_error(
                fmt::format("{0}: {1}.components is {2}, not a list", file, where, JsonKindName(*it)));
        for (std::size_t i = 0; i < it->size(); ++i) {
            const auto& cd = (*it)[i];
            const std::string at = fmt::format("{0}.components[{1}]", where, i);
            if (!cd.is_object())
                throw std::runtime_error(
                    fmt::format("{0}: {1} is {2}, not a JSON object", file, at, JsonKindName(cd)));
            // With `knownTypes` an unusable type is an error here; without it Build logs the
            // component and leaves it out.
            if (knownTypes)
                if (std::string unknown = UnknownTypeMessage(cd, file, at); !unknown.empty())
                    throw std::runtime_error(unknown);
            auto type = cd.find("type");
            const TypeInfo* info = type != cd.end() && type->is_string()
                                       ? TypeRegistry::Instance().Find(type->get<std::string>())
                                       : nullptr;
            if (!info) continue;  // logged and skipped when built
            // "type" selects the component and is skipped when fields are read, so it has to be
            // allowed by hand.
            std::vector<std::string_view> known{"type"};
            KnownFields(info, known);
            RequireKnownKeys(cd, known, file, at);
        }
    }
    if (auto it = d.find("children"); it != d.end()) {
        if (!it->is_array())
            throw std::runtime_error(
                fmt::format("{0}: {1}.children is {2}, not a list", file, where, JsonKindName(*it)));
        for (std::size_t i = 0; i < it->size(); ++i)
            Check((*it)[i], file, fmt::format("{0}.children[{1}]", where, i), knownTypes);
    }
}

// Creates one object with its components, then its children, and returns it inactive. Wrong types
// in the object's own keys, such as a text "layer", throw out of the whole build, while a bad
// component field costs only that field.
GameObject* Build(const nlohmann::json& d, Transform* parent, std::string_view file,
                  const std::string& where) {
    GameObject* go = GameObject::Create(d.value("name", std::string("GameObject")));
    // Stays off until SetActiveTree, so components are not woken before their fields and
    // references are in place.
    go->SetActive(false);
    if (parent) go->transform()->SetParent(parent, false);
    go->SetTag(d.value("tag", std::string("Untagged")));
    go->SetLayer(d.value("layer", 0));
    Transform* t = go->transform();
    if (auto it = d.find("position"); it != d.end()) t->SetLocalPosition(it->get<Vector3>());
    if (auto it = d.find("rotation"); it != d.end()) t->SetLocalEulerAngles(it->get<Vector3>());
    if (auto it = d.find("scale"); it != d.end()) t->SetLocalScale(it->get<Vector3>());
    if (auto it = d.find("components"); it != d.end() && it->is_array()) {
        for (std::size_t i = 0; i < it->size(); ++i) {
            const auto& cd = (*it)[i];
            // Skipped, said with the file and the nearest type instead of AddComponent's plain error.
            if (std::string unknown =
                    UnknownTypeMessage(cd, file, fmt::format("{0}.components[{1}]", where, i));
                !unknown.empty()) {
                Debug::LogError(unknown + "; the component is left out");
                continue;
            }
            // UnknownTypeMessage came back empty, so "type" is present and is text.
            const std::string type = cd["type"].get<std::string>();
            Component* c = go->AddComponent(type);
            if (!c) continue;
            const TypeInfo* info = c->GetTypeInfo();
            // nlohmann::json sorts object keys by default, so fields are applied in key order and
            // not in the order of the file.
            for (auto field = cd.begin(); field != cd.end(); ++field) {
                if (field.key() == "type") continue;
                const TypeInfo::FieldReader* reader = info ? info->FindField(field.key()) : nullptr;
                if (!reader) continue;
                // Caught per field: the failed one is logged and the remaining fields are still
                // read. A reader may call Prefab::Defer here when its target may not be built yet.
                try {
                    (*reader)(*c, field.value());
                } catch (const std::exception& e) {
                    Debug::LogWarning(fmt::format("template '{0}': field {1}.{2}: {3}", go->GetName(), type,
                                                  field.key(), e.what()));
                }
            }
        }
    }
    if (auto it = d.find("children"); it != d.end() && it->is_array())
        for (std::size_t i = 0; i < it->size(); ++i)
            Build((*it)[i], t, file, fmt::format("{0}.children[{1}]", where, i));
    return go;
}

void SetActiveTree(GameObject* go, const nlohmann::json& d) {
    // Children first, so that activating the root wakes each part once with its own flag.
    if (auto it = d.find("children"); it != d.end() && it->is_array()) {
        const auto& children = go->transform()->Children();
        // Child i is paired with description i, which relies on Build adding the children in list
        // order. The double bound leaves children beyond the description untouched.
        for (std::size_t i = 0; i < it->size() && i < children.size(); ++i)
            SetActiveTree(children[i]->gameObject(), (*it)[i]);
    }
    go->SetActive(d.value("active", true));
}

void CopyPlacement(const GameObject& from, GameObject& to) {
    to.transform()->SetLocalPosition(from.transform()->GetLocalPosition());
    to.transform()->SetLocalRotation(from.transform()->GetLocalRotation());
    to.transform()->SetLocalScale(from.transform()->GetLocalScale());
}

// Built inactive; the caller sets the top's active flag, which wakes the tree once.
GameObject* CopyPlain(const GameObject& original, Transform* parent) {
    GameObject* copy = GameObject::Create(original.GetName());
    copy->SetActive(false);
    if (parent) copy->transform()->SetParent(parent, false);
    copy->SetTag(original.GetTag());
    copy->SetLayer(original.GetLayer());
    // Only component types carry over; their fields keep the values a newly added component has.
    for (const auto& c : original.Components()) {
        // The transform is skipped because the new object already has its own, and components
        // waiting to be destroyed are not copied.
        if (c.get() == original.transform() || c->IsDestroyQueued()) continue;
        if (const TypeInfo* info = c->GetTypeInfo(); info && info->factory) copy->AddComponent(info->name);
    }
    // Iterates over a copy of the list, so the loop stays valid if the original's children change
    // meanwhile.
    for (Transform* child : std::vector<Transform*>(original.transform()->Children())) {
        GameObject* part = CopyPlain(*child->gameObject(), copy->transform());
        CopyPlacement(*child->gameObject(), *part);
        // Sets the part's own flag while `copy` above it is still inactive, so it does not wake
        // yet.
        part->SetActive(child->gameObject()->activeSelf());
    }
    return copy;
}

}  // namespace

// Returns the message of the first fault, or an empty string when there is none. Unknown component
// types pass, unlike in CheckTemplate.
std::string Prefab::CheckKeys(const nlohmann::json& description, std::string_view file,
                              std::string_view where) {
    try {
        Check(description, file, std::string(where), false);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

std::string Prefab::CheckTemplate(const nlohmann::json& description, std::string_view file,
                                  std::string_view where) {
    try {
        Check(description, file, std::string(where), true);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

GameObject* Prefab::Instantiate(const nlohmann::json& description, Transform* parent, std::string_view file) {
    if (!description.is_object()) {
        Debug::LogError(fmt::format("{0}: template is not a JSON object", file));
        return nullptr;
    }
    // Faults found here are logged and give null before any object exists.
    if (std::string error = CheckKeys(description, file); !error.empty()) {
        Debug::LogError(error);
        return nullptr;
    }
    // Each build gets its own list, because a component may instantiate another template while
    // this one is being built; deferred work then goes to the innermost build.
    Pending().emplace_back();
    GameObject* go = nullptr;
    try {
        go = Build(description, parent, file, "the root");
    } catch (...) {
        // Without this pop, an enclosing build's later references would land in the failed build's
        // list.
        Pending().pop_back();
        throw;
    }
    // Taken off the stack before the callbacks run, so a callback that instantiates a template
    // does not disturb the list being walked.
    auto resolves = std::move(Pending().back());
    Pending().pop_back();
    // The tree is complete now, so a path can reach parts built after the field that names them.
    for (auto& resolve : resolves) resolve(*go);
    SetActiveTree(go, description);
    // Only the root is recorded, with its own copy of the JSON. Cloning one of its children
    // therefore goes through CopyPlain, unless that child was instantiated by itself.
    if (go) Remember(go, std::make_shared<const nlohmann::json>(description));
    return go;
}

void Prefab::Defer(std::function<void(GameObject& root)> resolve) {
    // Outside a build there is no root to resolve against, so the callback is dropped with a
    // warning.
    if (Pending().empty()) {
        Debug::LogWarning("an object reference by path is only read while a template is built");
        return;
    }
    Pending().back().push_back(std::move(resolve));
}

GameObject* Prefab::FindInTemplate(GameObject& root, std::string_view path) {
    // An empty path or "." means the root itself.
    if (path.empty() || path == ".") return &root;
    Transform* t = root.transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

GameObject* Prefab::Clone(GameObject& original, Transform* parent) {
    GameObject* copy = nullptr;
    // The shared pointer keeps the description alive during the build, even if the nested Remember
    // prunes or replaces its table entry.
    if (auto source = SourceOf(original)) {
        copy = Instantiate(*source, parent);
        if (!copy) return nullptr;
    } else {
        copy = CopyPlain(original, parent);
    }
    // Name and placement come from the original as it is now, not from its template: a lamp moved
    // since it was built is copied where it stands, as "Lamp(Clone)" for "Lamp".
    copy->SetName(original.GetName() + "(Clone)");
    CopyPlacement(original, *copy);
    // Must come last for a plain copy, which is still inactive and wakes here. A copy from a
    // template already had its template's flag applied, and this brings it in line with the
    // original.
    copy->SetActive(original.activeSelf());
    return copy;
}

}  // namespace eng
