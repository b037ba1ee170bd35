#pragma once
// Templates: JSON descriptions of an object tree, instantiated into the world.
//   { "name", "tag", "layer", "active", "position", "rotation" (Euler), "scale",
//     "components": [ {"type": "Animator", "controller": "hero"}, ... ], "children": [ ... ] }
#include <nlohmann/json_fwd.hpp>

namespace eng {

class GameObject;
class Transform;

class Prefab {
public:
    /// Builds the tree inactive, sets every field, then activates it, so Awake sees the fields.
    /// Local placement is relative to parent. Unknown component types are logged and skipped.
    static GameObject* Instantiate(const nlohmann::json& description, Transform* parent = nullptr);
};

}  // namespace eng
