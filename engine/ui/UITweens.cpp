/*
 * Advances a tween's factor each frame, samples it into the property and, at either end, disables
 * the tween before calling its callbacks.
 */
#include "engine/ui/UITweens.hpp"

#include <algorithm>

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"

namespace eng {

// Continues from the current factor; ResetToBeginning is needed to replay a finished tween.
void UITweener::Play(bool forwardDirection) {
    forward = forwardDirection;
    SetEnabled(true);
}

void UITweener::ResetToBeginning() {
    tweenFactor = forward ? 0.f : 1.f;
    Sample(tweenFactor);
}

void UITweener::Sample(float factor) { OnUpdate(std::clamp(factor, 0.f, 1.f)); }

void UITweener::Update() {
    // A duration of 0 or less finishes in one update.
    const float step = duration > 0 ? static_cast<float>(Time::deltaTime) / duration : 1.f;
    tweenFactor += forward ? step : -step;
    const bool finished = forward ? tweenFactor >= 1.f : tweenFactor <= 0.f;
    tweenFactor = std::clamp(tweenFactor, 0.f, 1.f);
    Sample(tweenFactor);
    if (!finished) return;
    SetEnabled(false);
    // Run from a copy, with one-shots erased first, so callbacks can add new ones or call Play
    // without losing them.
    auto callbacks = onFinished;
    std::erase_if(onFinished, [](const Callback& c) { return c.oneShot; });
    for (auto& c : callbacks)
        if (c.run) c.run();
}

void TweenScale::OnUpdate(float factor) { transform()->SetLocalScale(from + (to - from) * factor); }

}  // namespace eng
