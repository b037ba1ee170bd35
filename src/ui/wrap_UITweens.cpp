/*
 * Exposes the tween components to Lua. UITweener carries timing, playback and finish callbacks,
 * and the alpha, height, position, rotation and scale tweens add their from, to and value members
 * on top of it. A script usually starts one with the static Begin of the concrete class and then
 * steers it through the inherited methods. The free functions mainly give overloaded or defaulted
 * engine calls one fixed signature each.
 */
#include "engine/core/GameObject.hpp"
#include "engine/ui/UITweens.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/ui/UIBindings.hpp"
#include "src/ui/UIToolkitBind.hpp"

namespace ui_wraps {
namespace {

using namespace script;

// Takes the callback by value and moves it on, which avoids copying whatever the function object
// has captured.
void SetOnFinished(eng::UITweener& t, std::function<void()> f) {
    t.SetOnFinished(std::move(f));
}
void AddOnFinished(eng::UITweener& t, std::function<void()> f) {
    t.AddOnFinished(std::move(f));
}
// Second form of AddOnFinished, with the oneShot flag passed through. The two-argument form leaves
// that choice to the engine.
void AddOnFinishedOnce(eng::UITweener& t, std::function<void()> f, bool oneShot) {
    t.AddOnFinished(std::move(f), oneShot);
}
// Play without an argument means forward, so it does the same as Play(true).
void Play(eng::UITweener& t) {
    t.Play(true);
}
void PlayDirection(eng::UITweener& t, bool forward) {
    t.Play(forward);
}
void SampleAt(eng::UITweener& t, float factor) {
    t.Sample(factor);
}
// Reports whether the component is enabled, not how far it has got; tweenFactor gives the
// progress.
bool IsPlaying(const eng::UITweener& t) {
    return t.GetEnabled();
}
eng::UITweener* Current() {
    return eng::UITweener::current;
}
// Needs no tween instance. Script passes the method as a number from the Method table, so Ease(2,
// 0.5) evaluates EaseOut at factor 0.5.
float Ease(int method, float factor) {
    return eng::UITweener::Ease(static_cast<eng::UITweener::Method>(method), factor);
}

}  // namespace

// Binds UITweener first, since the five concrete tweens name it as their base.
void RegisterUITweens(lua_State* L) {
    // onFinished is read-only; callbacks are put in place through SetOnFinished and AddOnFinished.
    // Play and AddOnFinished each list two functions under one script name.
    bind::Class<eng::UITweener, eng::Behaviour>(L, "UITweener")
        .Enum("Method", {{"Linear", 0},
                         {"EaseIn", 1},
                         {"EaseOut", 2},
                         {"EaseInOut", 3},
                         {"BounceIn", 4},
                         {"BounceOut", 5}})
        .Enum("Style", {{"Once", 0}, {"Loop", 1}, {"PingPong", 2}})
        .Field<&eng::UITweener::method>("method")
        .Field<&eng::UITweener::style>("style")
        .Field<&eng::UITweener::delay>("delay")
        .Field<&eng::UITweener::duration>("duration")
        .Field<&eng::UITweener::ignoreTimeScale>("ignoreTimeScale")
        .Field<&eng::UITweener::tweenGroup>("tweenGroup")
        .Field<&eng::UITweener::tweenFactor>("tweenFactor")
        .ReadOnly<&IsPlaying>("isPlaying")
        .ReadOnly<&Delegates<eng::UITweener, &eng::UITweener::onFinished>>("onFinished")
        .StaticReadOnly<&Current>("current")
        .Static<&Ease>("Ease")
        .Method<&Play, &PlayDirection>("Play")
        .Method<&eng::UITweener::PlayForward>("PlayForward")
        .Method<&eng::UITweener::PlayReverse>("PlayReverse")
        .Method<&eng::UITweener::Toggle>("Toggle")
        .Method<&eng::UITweener::ResetToBeginning>("ResetToBeginning")
        .Method<&SampleAt>("Sample")
        .Method<&SetOnFinished>("SetOnFinished")
        .Method<&AddOnFinished, &AddOnFinishedOnce>("AddOnFinished");
    // value is a property whose setter is SetValue, while from and to are plain fields that only
    // store the end points.
    bind::Class<eng::TweenAlpha, eng::UITweener>(L, "TweenAlpha")
        .Field<&eng::TweenAlpha::from>("from")
        .Field<&eng::TweenAlpha::to>("to")
        .Property<&eng::TweenAlpha::value, &eng::TweenAlpha::SetValue>("value")
        .Static<&eng::TweenAlpha::Begin>("Begin");
    // Begin is overloaded for a GameObject and a UIWidget, so its bare address would be ambiguous
    // as a template argument. Each cast picks one overload, and both are offered under the same
    // script name.
    bind::Class<eng::TweenHeight, eng::UITweener>(L, "TweenHeight")
        .Field<&eng::TweenHeight::from>("from")
        .Field<&eng::TweenHeight::to>("to")
        .Property<&eng::TweenHeight::value, &eng::TweenHeight::SetValue>("value")
        .Static<static_cast<eng::TweenHeight* (*)(eng::GameObject*, float, int)>(&eng::TweenHeight::Begin),
                static_cast<eng::TweenHeight* (*)(eng::UIWidget*, float, int)>(&eng::TweenHeight::Begin)>(
            "Begin");
    // Alone among these tweens it has a worldSpace field, which is stored directly like from and
    // to.
    bind::Class<eng::TweenPosition, eng::UITweener>(L, "TweenPosition")
        .Field<&eng::TweenPosition::from>("from")
        .Field<&eng::TweenPosition::to>("to")
        .Field<&eng::TweenPosition::worldSpace>("worldSpace")
        .Property<&eng::TweenPosition::value, &eng::TweenPosition::SetValue>("value")
        .Static<&eng::TweenPosition::Begin>("Begin");
    bind::Class<eng::TweenRotation, eng::UITweener>(L, "TweenRotation")
        .Field<&eng::TweenRotation::from>("from")
        .Field<&eng::TweenRotation::to>("to")
        .Property<&eng::TweenRotation::value, &eng::TweenRotation::SetValue>("value")
        .Static<&eng::TweenRotation::Begin>("Begin");
    bind::Class<eng::TweenScale, eng::UITweener>(L, "TweenScale")
        .Field<&eng::TweenScale::from>("from")
        .Field<&eng::TweenScale::to>("to")
        .Property<&eng::TweenScale::value, &eng::TweenScale::SetValue>("value")
        .Static<&eng::TweenScale::Begin>("Begin");
}

}  // namespace ui_wraps
