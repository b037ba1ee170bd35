#pragma once
// Full-screen image effects on a camera's object, as data: nothing is drawn, the settings are
// what a picture would be made with.
#include <string>
#include <string_view>

#include "engine/core/Component.hpp"

namespace eng {

class MotionBlur final : public Behaviour {
  public:
    std::string_view GetKindName() const override { return "MotionBlur"; }
    float blurAmount = 0.8f;  ///< 0 to 1: how much of the previous frames stays
    bool extraBlur = false;
    std::string shaderName = "Hidden/MotionBlur";
};

class Vignette final : public Behaviour {
  public:
    std::string_view GetKindName() const override { return "Vignette"; }
    float intensity = 0;  ///< 0 leaves the picture unchanged; larger darkens the edges
};

/// Registers "MotionBlur" and "Vignette". Safe to call more than once.
void RegisterImageEffectTypes();

}  // namespace eng
