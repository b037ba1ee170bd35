#pragma once
// Tweens: a factor from 0 to 1 over `duration` seconds (or back, played in reverse), sampled into
// a property each frame. On reaching the end the tween disables itself and calls its finish
// callbacks; one-shot callbacks are dropped after their call.
#include <functional>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"

namespace eng {

class UITweener : public Behaviour {
public:
    float duration = 1;
    float tweenFactor = 0;
    bool forward = true;
    struct Callback {
        std::function<void()> run;
        bool oneShot = false;
    };
    std::vector<Callback> onFinished;
    void SetOnFinished(std::function<void()> cb) { onFinished = {{std::move(cb), false}}; }
    void AddOnFinished(std::function<void()> cb, bool oneShot = false) { onFinished.push_back({std::move(cb), oneShot}); }
    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    void Play(bool forwardDirection);
    /// Back to the start of the current direction, sampled.
    void ResetToBeginning();
    void Sample(float factor);

protected:
    virtual void OnUpdate(float factor) = 0;
    void Update() override;
};

class TweenScale : public UITweener {
public:
    Vector3 from{1};
    Vector3 to{1};

protected:
    void OnUpdate(float factor) override;
};

}  // namespace eng
