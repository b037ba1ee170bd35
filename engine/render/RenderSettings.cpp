/*
 * Applies quality levels from fixed tables and puts both groups of settings back to their starting
 * values.
 */
#include "engine/render/RenderSettings.hpp"

#include <algorithm>

namespace eng {

// A level outside the list moves to the nearest end: with six names, 9 becomes 5 and -1 becomes 0.
// `names` must not be empty, or the clamp has no valid range.
void QualitySettings::SetQualityLevel(int level, bool) {
    level_ = std::clamp(level, 0, static_cast<int>(names.size()) - 1);
    // Each level's settings, from the fastest to the most beautiful.
    static constexpr int kAntiAliasing[] = {0, 0, 0, 2, 4, 8};
    static constexpr float kShadowDistance[] = {15, 20, 20, 40, 70, 150};
    static constexpr int kPixelLights[] = {0, 0, 1, 2, 3, 4};
    // `names` can be made longer than the tables, so levels past 5 use the last column.
    const int i = std::min(level_, 5);
    antiAliasing = kAntiAliasing[i];
    shadowDistance = kShadowDistance[i];
    pixelLightCount = kPixelLights[i];
    vSyncCount = i >= 3 ? 1 : 0;
}

void QualitySettings::Reset() {
    names = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    // Comes after `names` is restored, because the level is clamped to that list's length.
    SetQualityLevel(3);
    lodBias = 1;
    masterTextureLimit = 0;
    maximumLODLevel = 0;
    particleRaycastBudget = 256;
    softVegetation = false;
}

void RenderSettings::Reset() {
    fog = false;
    fogColor = {0.5f, 0.5f, 0.5f, 1};
    fogMode = FogMode::ExponentialSquared;
    fogDensity = 0.01f;
    fogStartDistance = 0;
    fogEndDistance = 300;
    ambientLight = {0.2f, 0.2f, 0.2f, 1};
    ambientIntensity = 1;
    flareStrength = 1;
    haloStrength = 0.5f;
}

}  // namespace eng
