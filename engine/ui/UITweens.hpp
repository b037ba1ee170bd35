#pragma once
// Tweens: a factor runs from 0 to 1 over `duration` seconds (or back, played in reverse), eased
// by the method, and is sampled into a property each frame. Once stops at the end, disables the
// tween and runs its finish notifications (one-shot ones are dropped after their run); Loop
// starts over; PingPong turns round at each end. A play waits `delay` seconds first. Real time
// drives a tween that ignores the time scale, game time the others.
#include <functional>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"
#include "engine/ui/EventDelegate.hpp"

namespace eng {

class GameObject;
class UIWidget;

class UITweener : public Behaviour {
  public:
    enum class Method { Linear, EaseIn, EaseOut, EaseInOut, BounceIn, BounceOut };
    enum class Style { Once, Loop, PingPong };
    Method method = Method::Linear;
    Style style = Style::Once;
    float delay = 0;     ///< seconds before a play starts moving
    float duration = 1;  ///< seconds from one end to the other
    bool ignoreTimeScale = true;
    int tweenGroup = 0;
    float tweenFactor = 0;
    bool forward = true;
    EventDelegateList onFinished;
    /// The tween whose finish notifications are running.
    static inline UITweener* current = nullptr;

    void SetOnFinished(std::function<void()> cb) { onFinished.Set(std::move(cb)); }
    void AddOnFinished(std::function<void()> cb, bool oneShot = false) {
        onFinished.Add(std::move(cb), oneShot);
    }
    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    void Play(bool forwardDirection);
    /// Plays the other way from where it is.
    void Toggle() { Play(!forward); }
    /// Back to the start of the current direction, sampled.
    void ResetToBeginning();
    void Sample(float factor);
    /// The eased value of a factor in 0..1.
    static float Ease(Method method, float factor);

    /// What the Begin functions do after setting from and to: play once from the start over
    /// `seconds` (or jump to the end when that is not above 0).
    void Restart(float seconds);

  protected:
    virtual void OnUpdate(float value) = 0;
    void OnEnable() override;
    void Update() override;

  private:
    float delayLeft_ = 0;
};

/// The alpha of the object's widget (or panel).
class TweenAlpha : public UITweener {
  public:
    float from = 1;
    float to = 1;
    float value() const;
    void SetValue(float v);
    static TweenAlpha* Begin(GameObject* go, float duration, float alpha);

  protected:
    void OnUpdate(float factor) override;
};

/// The height of the object's widget, in virtual pixels.
class TweenHeight : public UITweener {
  public:
    int from = 100;
    int to = 100;
    int value() const;
    void SetValue(int v);
    static TweenHeight* Begin(GameObject* go, float duration, int height);
    static TweenHeight* Begin(UIWidget* widget, float duration, int height);

  protected:
    void OnUpdate(float factor) override;
};

/// The object's local position (or its world position with worldSpace).
class TweenPosition : public UITweener {
  public:
    Vector3 from{0};
    Vector3 to{0};
    bool worldSpace = false;
    Vector3 value() const;
    void SetValue(Vector3 v);
    static TweenPosition* Begin(GameObject* go, float duration, Vector3 pos);

  protected:
    void OnUpdate(float factor) override;
};

/// The object's local rotation, between two sets of Euler angles (degrees).
class TweenRotation : public UITweener {
  public:
    Vector3 from{0};
    Vector3 to{0};
    Quaternion value() const;
    void SetValue(Quaternion q);
    static TweenRotation* Begin(GameObject* go, float duration, Quaternion rot);

  protected:
    void OnUpdate(float factor) override;
};

class TweenScale : public UITweener {
  public:
    Vector3 from{1};
    Vector3 to{1};
    Vector3 value() const;
    void SetValue(Vector3 v);
    static TweenScale* Begin(GameObject* go, float duration, Vector3 scale);

  protected:
    void OnUpdate(float factor) override;
};

}  // namespace eng
