#pragma once
// The character model of the character selection screen: its animation events play sounds
// ("OnAnimationSound") and report animation ends to the scripts ("OnAnimationEnd").
#include <string>

#include "engine/core/Component.hpp"

namespace eng {
class AnimationEvent;
}

class HeroSelect : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "HeroSelect"; }
    /// stringParameter: the sound's name; intParameter above 0: loop.
    void OnAnimationSound(eng::AnimationEvent* e);
    /// stringParameter: the animation's name.
    void OnAnimationEnd(eng::AnimationEvent* e);
    void PlaySound(const std::string& name, bool loop);
    /// The script function told about the end of an animation.
    static std::string EndFunctionName(const std::string& animation);
    bool OnMessage(std::string_view name, const eng::MessageArg& arg) override;
};
