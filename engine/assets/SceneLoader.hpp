#pragma once
// Opening a scene by name: the ".scene" entry of a loaded bundle (or a built-in resource) is
// read and replaces the world's scene. Main thread.
#include <memory>
#include <string_view>

#include "engine/assets/Asset.hpp"

namespace eng {

class SceneLoader {
public:
    /// The scene document that answers `name` in a loaded bundle, else among the built-in
    /// resources; none when there is none.
    static std::shared_ptr<JsonAsset> FindScene(std::string_view name);
    /// Loads the scene in place of the current one; false (and logged) when it is not found.
    static bool LoadScene(std::string_view name);
};

}  // namespace eng
