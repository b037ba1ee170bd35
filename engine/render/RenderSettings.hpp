/*
 * Holds all settings in static members, so the whole program shares one set and no object is
 * needed to reach them. The initial values here are the same as those Reset writes, so a changed
 * default has to be changed in both places.
 */
#pragma once
// The quality levels and the scene's render settings, as data scripts read and set.
#include <string>
#include <vector>

#include "engine/math/Math.hpp"

namespace eng {

// Numbering starts at 1, so a zero is none of the modes.
enum class FogMode : int { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

struct QualitySettings {
    static inline std::vector<std::string> names{"Fastest", "Fast",      "Simple",
                                                 "Good",    "Beautiful", "Fantastic"};
    /// Clamped to the levels there are; the level's own settings follow it.
    static int GetQualityLevel() { return level_; }
    // Overwrites antiAliasing, shadowDistance, pixelLightCount and vSyncCount, so values set by
    // hand for these must be set after the level.
    static void SetQualityLevel(int level, bool applyExpensiveChanges = true);
    static inline int antiAliasing = 2;
    static inline float shadowDistance = 40;
    static inline int pixelLightCount = 2;
    static inline int vSyncCount = 1;
    // From here down the settings do not depend on the level; only Reset or a direct write changes
    // them.
    static inline float lodBias = 1;
    static inline int masterTextureLimit = 0;
    static inline int maximumLODLevel = 0;
    static inline int particleRaycastBudget = 256;
    static inline bool softVegetation = false;
    static void Reset();

  private:
    // Private so that changes pass through the clamp. It starts at "Good", whose table values are
    // the defaults above.
    static inline int level_ = 3;
};

struct RenderSettings {
    static inline bool fog = false;
    static inline Color fogColor{0.5f, 0.5f, 0.5f, 1};
    static inline FogMode fogMode = FogMode::ExponentialSquared;
    static inline float fogDensity = 0.01f;
    static inline float fogStartDistance = 0;
    static inline float fogEndDistance = 300;
    static inline Color ambientLight{0.2f, 0.2f, 0.2f, 1};
    static inline float ambientIntensity = 1;
    static inline float flareStrength = 1;
    static inline float haloStrength = 0.5f;
    static void Reset();
};

}  // namespace eng
