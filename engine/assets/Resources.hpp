#pragma once
// Built-in resources: files under Application::resourcesPath(), loaded by their path without
// extension ("scp/3620font" finds Resources/scp/3620font.txt), ignoring letter case. Main thread.
#include <cstddef>
#include <memory>
#include <string_view>

#include "engine/assets/Asset.hpp"

namespace eng {

class Resources {
  public:
    /// The asset, kept for later loads; none when no file answers or it does not decode. Paths
    /// that leave the resources folder (absolute, "..") answer none.
    static std::shared_ptr<Asset> Load(std::string_view path);
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return std::dynamic_pointer_cast<T>(Load(path));
    }
    /// Lets go of every kept asset (built-in or from a loaded bundle) that nobody else holds;
    /// returns how many.
    static std::size_t UnloadUnusedAssets();
    /// Forgets every kept built-in asset (tests).
    static void Reset();
};

}  // namespace eng
