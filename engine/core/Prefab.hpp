#pragma once
// Templates: JSON descriptions of an object tree, instantiated into the world.
//   { "name", "tag", "layer", "active", "position", "rotation" (Euler), "scale",
//     "components": [ {"type": "Animator", "controller": "hero"}, ...], "children": [ ... ] }
// A component field may name another object of the same template by its path from the
// template's root ("Hero", "Rig/Camera"; "." is the root itself); see ReferenceField.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "engine/core/GameObject.hpp"
#include "engine/core/TypeRegistry.hpp"

namespace eng {

class Prefab {
  public:
    /// Builds the tree inactive, sets every field, then activates it, so Awake sees the fields.
    /// Local placement is relative to parent. Unknown component types are logged and skipped.
    /// A key that the format or the component type does not know is an error naming `file`,
    /// the key and the nearest known key; nothing is built then.
    static GameObject* Instantiate(const nlohmann::json& description, Transform* parent = nullptr,
                                   std::string_view file = "template");
    /// The error for the first unknown key of the tree, or "" when every key is known. `where`
    /// names the tree inside the file ("the root", "terrain", "roots[2]").
    static std::string CheckKeys(const nlohmann::json& description, std::string_view file,
                                 std::string_view where = "the root");
    /// CheckKeys, and every component's type must be one a template can add (the nearest one is
    /// named): what a publish refuses, where the client only leaves the component out.
    static std::string CheckTemplate(const nlohmann::json& description, std::string_view file,
                                     std::string_view where = "the root");

    /// A copy of a scene object under parent (local placement kept), named "<name>(Clone)".
    /// An object built from a template is built again from it and takes the original's placement;
    /// any other object is copied by its name, tag, layer, placement and component types.
    static GameObject* Clone(GameObject& original, Transform* parent = nullptr);

    /// Runs `resolve` with the root of the template being instantiated once its tree is built,
    /// before it wakes. Outside an instantiation it logs and does nothing.
    static void Defer(std::function<void(GameObject& root)> resolve);
    /// The object at `path` from `root`: "." or "" is the root, else Transform::Find's path.
    static GameObject* FindInTemplate(GameObject& root, std::string_view path);
};

/// A template field holding a reference to another object of the same template, given by path.
template <class T, class C>
TypeInfo::FieldReader ReferenceField(Ref<C> T::*member, std::string fieldName);

}  // namespace eng

#include "engine/core/Prefab.inl"
