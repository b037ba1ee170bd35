/*
 * Drives a property from one value to another over time and applies the result to widgets, panels
 * and transforms. Update spends the delay, advances tweenFactor, wraps or ends it by style, then
 * calls Sample, which eases the factor and hands it to the subclass's OnUpdate. The static Begin
 * functions find or add the tween on an object, take the property's current value as the start and
 * call Restart. A tween moves only while it is enabled, so Play enables it and a finished one
 * disables itself.
 */
#include "engine/ui/UITweens.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace eng {

namespace {

constexpr float kPi = 3.14159265358979f;

// The usual bouncing ease: four falling arcs, ending at rest.
float BounceOut(float t) {
    // 7.5625 is 2.75 squared, so this arc reaches exactly 1 at t = 1 / 2.75. The later arcs are
    // the same parabola shifted sideways and up, and also meet at 1: t = 0.5 falls in the second
    // and gives about 0.766.
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

}  // namespace

float UITweener::Ease(Method m, float t) {
    switch (m) {
        case Method::Linear:
            return t;
        case Method::EaseIn:
            return 1 - std::cos(0.5f * kPi * t);
        case Method::EaseOut:
            return std::sin(0.5f * kPi * t);
        case Method::EaseInOut:
            // Slow at both ends and exact at 0, 0.5 and 1; a factor of 0.25 gives about 0.09.
            return t - std::sin(2 * kPi * t) / (2 * kPi);
        case Method::BounceIn:
            // The falling bounce mirrored in time and value, so the small bounces come first.
            return 1 - BounceOut(1 - t);
        case Method::BounceOut:
            return BounceOut(t);
    }
    return t;
}

// Leaves tweenFactor alone, so a play continues from where the tween stands; ResetToBeginning is
// what moves it to an end. The delay is set here too, so it starts afresh even if the tween was
// already enabled.
void UITweener::Play(bool forwardDirection) {
    forward = forwardDirection;
    delayLeft_ = delay;
    SetEnabled(true);
}

void UITweener::OnEnable() {
    delayLeft_ = delay;
}

void UITweener::ResetToBeginning() {
    tweenFactor = forward ? 0.f : 1.f;
    Sample(tweenFactor);
}

void UITweener::Sample(float factor) {
    // Clamped before easing, so OnUpdate gets no value from outside the curve; tweenFactor itself
    // is not changed.
    OnUpdate(Ease(method, std::clamp(factor, 0.f, 1.f)));
}

void UITweener::Restart(float seconds) {
    duration = seconds;
    tweenFactor = 0;
    forward = true;
    style = Style::Once;
    // With no time to run, the end value is applied at once and the tween is switched off;
    // onFinished does not run on this path.
    if (seconds <= 0) {
        Sample(1);
        SetEnabled(false);
        return;
    }
    Play(true);
}

void UITweener::Update() {
    float dt = static_cast<float>(ignoreTimeScale ? Time::unscaledDeltaTime : Time::deltaTime);
    if (delayLeft_ > 0) {
        delayLeft_ -= dt;
        if (delayLeft_ > 0) return;
        // With 0.01 s of delay left and a 0.016 s frame, delayLeft_ becomes -0.006 and the tween
        // moves on by 0.006 s.
        dt = -delayLeft_;  // the part of the frame after the delay
        delayLeft_ = 0;
    }
    // A duration of 0 or less crosses the whole range in one step instead of dividing by zero.
    const float step = duration > 0 ? dt / duration : 1.f;
    tweenFactor += forward ? step : -step;
    bool finished = false;
    switch (style) {
        case Style::Once:
            finished = forward ? tweenFactor >= 1.f : tweenFactor <= 0.f;
            tweenFactor = std::clamp(tweenFactor, 0.f, 1.f);
            break;
        case Style::Loop:
            // Keeps the overshoot so the speed stays even: 1.25 becomes 0.25, and -0.25 in reverse
            // becomes 0.75.
            if (tweenFactor > 1.f || tweenFactor < 0.f) tweenFactor -= std::floor(tweenFactor);
            break;
        case Style::PingPong:
            if (tweenFactor > 1.f) {
                // Reflects the overshoot: 1.2 becomes 0.8 and the direction flips. Whole extra
                // turns in a long frame are dropped.
                tweenFactor = 1.f - (tweenFactor - std::floor(tweenFactor));
                forward = !forward;
            } else if (tweenFactor < 0.f) {
                tweenFactor = -tweenFactor;
                tweenFactor -= std::floor(tweenFactor);
                forward = !forward;
            }
            break;
    }
    Sample(tweenFactor);
    if (!finished) return;
    // Disabled before the notifications, so that a handler calling Play leaves the tween running.
    // The final value has already been sampled by then.
    SetEnabled(false);
    // Saved and put back because a handler may finish another tween, which sets current to itself
    // meanwhile.
    UITweener* previous = current;
    current = this;
    onFinished.Execute();
    current = previous;
}

namespace {

template <class T>
T* TweenOn(GameObject* go) {
    if (!go) return nullptr;
    if (auto* t = go->GetComponent<T>()) return t;
    return go->AddComponent<T>();
}

// The object's tween of this kind (added when missing), from the property's current value to `to`.
template <class T, class V>
T* BeginTween(GameObject* go, float seconds, V to) {
    auto* t = TweenOn<T>(go);
    if (!t) return nullptr;
    // Read before Restart, so a Begin in the middle of a running tween carries on from the value
    // now shown. Settings such as delay and method stay as they were on a reused tween.
    t->from = t->value();
    t->to = to;
    t->Restart(seconds);
    return t;
}

}  // namespace

float TweenAlpha::value() const {
    // The widget wins when the object has both; value and SetValue must keep the same order, or a
    // tween would read one and write the other.
    if (auto* w = gameObject()->GetComponent<UIWidget>()) return w->alpha;
    if (auto* p = gameObject()->GetComponent<UIPanel>()) return p->alpha;
    return 1;
}

void TweenAlpha::SetValue(float v) {
    if (auto* w = gameObject()->GetComponent<UIWidget>())
        w->alpha = v;
    else if (auto* p = gameObject()->GetComponent<UIPanel>())
        p->alpha = v;
}

void TweenAlpha::OnUpdate(float f) {
    SetValue(from + (to - from) * f);
}

TweenAlpha* TweenAlpha::Begin(GameObject* go, float seconds, float alpha) {
    return BeginTween<TweenAlpha>(go, seconds, alpha);
}

int TweenHeight::value() const {
    auto* w = gameObject()->GetComponent<UIWidget>();
    return w ? w->height : 0;
}

void TweenHeight::SetValue(int v) {
    if (auto* w = gameObject()->GetComponent<UIWidget>()) w->SetSize(w->width, v);
}

void TweenHeight::OnUpdate(float f) {
    // Rounded to the nearest whole pixel: from 100 to 103 at 0.5 is 101.5, which gives 102.
    SetValue(static_cast<int>(std::lround(static_cast<float>(from) + static_cast<float>(to - from) * f)));
}

TweenHeight* TweenHeight::Begin(GameObject* go, float seconds, int height) {
    return BeginTween<TweenHeight>(go, seconds, height);
}

TweenHeight* TweenHeight::Begin(UIWidget* widget, float seconds, int height) {
    return Begin(widget ? widget->gameObject() : nullptr, seconds, height);
}

Vector3 TweenPosition::value() const {
    // Reads in the same space SetValue writes. Begin does not set worldSpace, so a tween it adds
    // works in local space.
    return worldSpace ? transform()->GetPosition() : transform()->GetLocalPosition();
}

void TweenPosition::SetValue(Vector3 v) {
    if (worldSpace)
        transform()->SetPosition(v);
    else
        transform()->SetLocalPosition(v);
}

void TweenPosition::OnUpdate(float f) {
    SetValue(from + (to - from) * f);
}

TweenPosition* TweenPosition::Begin(GameObject* go, float seconds, Vector3 pos) {
    return BeginTween<TweenPosition>(go, seconds, pos);
}

Quaternion TweenRotation::value() const {
    return transform()->GetLocalRotation();
}
void TweenRotation::SetValue(Quaternion q) {
    transform()->SetLocalRotation(q);
}
void TweenRotation::OnUpdate(float f) {
    // Each angle is blended on its own, not along the shortest turn: 10 to 350 passes through 180
    // at the halfway point.
    SetValue(Math::Euler(from + (to - from) * f));
}

TweenRotation* TweenRotation::Begin(GameObject* go, float seconds, Quaternion rot) {
    // BeginTween does not fit here, since the property is a quaternion while from and to hold
    // Euler angles; both ends are converted instead.
    auto* t = TweenOn<TweenRotation>(go);
    if (!t) return nullptr;
    t->from = Math::EulerAngles(t->value());
    t->to = Math::EulerAngles(rot);
    t->Restart(seconds);
    return t;
}

Vector3 TweenScale::value() const {
    return transform()->GetLocalScale();
}
void TweenScale::SetValue(Vector3 v) {
    transform()->SetLocalScale(v);
}
void TweenScale::OnUpdate(float f) {
    SetValue(from + (to - from) * f);
}

TweenScale* TweenScale::Begin(GameObject* go, float seconds, Vector3 scale) {
    return BeginTween<TweenScale>(go, seconds, scale);
}

}  // namespace eng
