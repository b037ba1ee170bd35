#pragma once
// The resource manager's links to the layers above it, set at start-up (internal).
#include <functional>
#include <set>
#include <string>

#include "src/resources/HotResManager.hpp"

struct HotResHooks {
    HotResManager::UnpackHost unpack;
    HotResManager::ModelHooks model;
    std::function<bool()> is2D;
    std::function<std::string()> urlVer;
    /// Bundles whose background load is in flight, so a second request does not open them twice.
    std::set<std::string, std::less<>> loadingInBackground;

    static HotResHooks& Get();
};
