/*
 * Exposes the animation component, its clips and its per-clip states to Lua. Small free functions
 * give each argument count its own address, turn script numbers into engine enums and pass clips
 * across as raw pointers. Since the engine holds clips by shared pointer, a clip coming back from
 * a script goes through SharedClip, which finds the existing owner before AddClip or
 * SetDefaultClip stores it. Clips made by scripts sit in one static list, which RegisterAnimation
 * empties before it binds the tables.
 */
#include "engine/anim/Animation.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineKinds.hpp"

namespace script::engine_wraps {
namespace {

using eng::Animation;
using eng::AnimationClip;
using eng::AnimationState;
using eng::PlayMode;
using eng::QueueMode;

// Clips made by scripts live until the next state is made (and as long as an animation holds them).
std::vector<std::shared_ptr<AnimationClip>>& ScriptClips() {
    // One list for the whole process, built on first use; it owns the clips whose raw pointers
    // NewClip hands out.
    static std::vector<std::shared_ptr<AnimationClip>> clips;
    return clips;
}
AnimationClip* NewClip() {
    ScriptClips().push_back(std::make_shared<AnimationClip>());
    return ScriptClips().back().get();
}
// Finds the shared pointer that already owns a raw clip: first among script-made clips, then among
// the owner's states. Wrapping the raw pointer in a new shared_ptr would create a second owner and
// free the clip twice. Null and unknown clips both give null, so callers that treat them
// differently must test for null first.
std::shared_ptr<AnimationClip> SharedClip(Animation& owner, AnimationClip* clip) {
    if (!clip) return nullptr;
    for (auto& c : ScriptClips())
        if (c.get() == clip) return c;
    for (AnimationState* s : owner.States())
        if (s->clip.get() == clip) return s->clip;
    return nullptr;
}
void AddClipEvent(AnimationClip& c, std::string function, float time) {
    c.AddEvent(std::move(function), time);
}

bool Play0(Animation& a) {
    return a.Play();
}
bool Play1(Animation& a, std::string_view n) {
    return a.Play(n);
}
// The number is cast as it is, so it should be one from the PlayMode table: 0 or 4. The same holds
// for the other mode and queue arguments here.
bool PlayMode1(Animation& a, int mode) {
    return a.Play(static_cast<PlayMode>(mode));
}
bool Play2(Animation& a, std::string_view n, int mode) {
    return a.Play(n, static_cast<PlayMode>(mode));
}
void CrossFade1(Animation& a, std::string_view n) {
    a.CrossFade(n);
}
void CrossFade2(Animation& a, std::string_view n, float f) {
    a.CrossFade(n, f);
}
void CrossFade3(Animation& a, std::string_view n, float f, int mode) {
    a.CrossFade(n, f, static_cast<PlayMode>(mode));
}
void Blend1(Animation& a, std::string_view n) {
    a.Blend(n);
}
void Blend2(Animation& a, std::string_view n, float w) {
    a.Blend(n, w);
}
void Blend3(Animation& a, std::string_view n, float w, float f) {
    a.Blend(n, w, f);
}
AnimationState* Queued1(Animation& a, std::string_view n) {
    return a.PlayQueued(n);
}
AnimationState* Queued2(Animation& a, std::string_view n, int q) {
    return a.PlayQueued(n, static_cast<QueueMode>(q));
}
AnimationState* Queued3(Animation& a, std::string_view n, int q, int mode) {
    return a.PlayQueued(n, static_cast<QueueMode>(q), static_cast<PlayMode>(mode));
}
// Has the same effect as Queued2: the fade length is accepted so that script calls keep their
// shape, then dropped.
AnimationState* CrossFadeQueued(Animation& a, std::string_view n, float f, int q) {
    // Queued states start at full weight once the others ended; a fade has nothing to fade from.
    (void)f;
    return a.PlayQueued(n, static_cast<QueueMode>(q));
}
void Stop0(Animation& a) {
    a.Stop();
}
void Stop1(Animation& a, std::string_view n) {
    a.Stop(n);
}
void Rewind0(Animation& a) {
    a.Rewind();
}
void Rewind1(Animation& a, std::string_view n) {
    a.Rewind(n);
}
void AddClip(Animation& a, AnimationClip* clip, std::string name) {
    auto shared = SharedClip(a, clip);
    // A null clip ends up here too, because SharedClip returns null for it.
    if (!shared)
        throw std::runtime_error("Animation.AddClip: the clip is not from this animation or a script");
    a.AddClip(std::move(shared), std::move(name));
}
AnimationClip* GetDefaultClip(const Animation& a) {
    return a.clip.get();
}
void SetDefaultClip(Animation& a, AnimationClip* clip) {
    // Null is a valid value here and clears the default clip. It has to be handled before
    // SharedClip, whose null result would otherwise raise the error meant for foreign clips.
    if (!clip) {
        a.clip = nullptr;
        return;
    }
    auto shared = SharedClip(a, clip);
    if (!shared) throw std::runtime_error("Animation.clip: the clip is not from this animation or a script");
    a.clip = std::move(shared);
}
void Sample(Animation&) {}  // nothing is posed headless
AnimationClip* StateClip(const AnimationState& s) {
    return s.clip.get();
}
std::string StateName(const AnimationState& s) {
    return s.GetName();
}

}  // namespace

void RegisterAnimation(lua_State* L) {
    // The list outlives any one Lua state, so clips left by an earlier state are released here.
    // Those an animation still holds survive through its own shared pointer.
    ScriptClips().clear();
    // Once and Clamp are two names for the same value, so a script can't tell them apart after
    // reading a wrap mode back.
    bind::Enum(
        L, "WrapMode",
        {{"Default", 0}, {"Once", 1}, {"Clamp", 1}, {"Loop", 2}, {"PingPong", 4}, {"ClampForever", 8}});
    bind::Enum(L, "PlayMode", {{"StopSameLayer", 0}, {"StopAll", 4}});
    bind::Enum(L, "QueueMode", {{"CompleteOthers", 0}, {"PlayNow", 2}});
    bind::Enum(L, "AnimationBlendMode", {{"Blend", 0}, {"Additive", 1}});
    // Scripts create clips through New, which is what puts them in the list SharedClip searches.
    bind::Class<AnimationClip, eng::Object>(L, "AnimationClip")
        .Static<&NewClip>("New")
        .Field<&AnimationClip::length>("length")
        .Field<&AnimationClip::frameRate>("frameRate")
        .Field<&AnimationClip::wrapMode>("wrapMode")
        .Field<&AnimationClip::legacy>("legacy")
        .Method<&AddClipEvent>("AddEvent");
    bind::Class<AnimationState, eng::Object>(L, "AnimationState")
        .Field<&AnimationState::enabled>("enabled")
        .Field<&AnimationState::time>("time")
        .Property<&AnimationState::GetNormalizedTime, &AnimationState::SetNormalizedTime>("normalizedTime")
        .Field<&AnimationState::speed>("speed")
        .Field<&AnimationState::weight>("weight")
        .Field<&AnimationState::layer>("layer")
        .Field<&AnimationState::wrapMode>("wrapMode")
        .Field<&AnimationState::blendMode>("blendMode")
        .ReadOnly<&AnimationState::length>("length")
        .ReadOnly<&StateClip>("clip")
        .ReadOnly<&StateName>("name");
    // The two one-argument forms of Play differ only in type: PlayMode1 takes a number and Play1 a
    // clip name. Update runs the engine's Step, so a script can advance the animation itself.
    // Assigning clip goes through SetDefaultClip and can raise an error, unlike the plain fields.
    bind::Class<Animation, eng::Behaviour>(L, "Animation")
        .Method<&Play0, &PlayMode1, &Play1, &Play2>("Play")
        .Method<&CrossFade1, &CrossFade2, &CrossFade3>("CrossFade")
        .Method<&Blend1, &Blend2, &Blend3>("Blend")
        .Method<&Queued1, &Queued2, &Queued3>("PlayQueued")
        .Method<&CrossFadeQueued>("CrossFadeQueued")
        .Method<&Stop0, &Stop1>("Stop")
        .Method<&Rewind0, &Rewind1>("Rewind")
        .Method<&Animation::IsPlaying>("IsPlaying")
        .Method<&AddClip>("AddClip")
        .Method<&Animation::RemoveClip>("RemoveClip")
        .Method<&Animation::GetClip>("GetClip")
        .Method<&Animation::GetClipCount>("GetClipCount")
        .Method<&Animation::GetState>("GetState")
        .Method<&Animation::Step>("Update")
        .Method<&Sample>("Sample")
        .ReadOnly<&Animation::isPlaying>("isPlaying")
        .Property<&GetDefaultClip, &SetDefaultClip>("clip")
        .Field<&Animation::playAutomatically>("playAutomatically")
        .Field<&Animation::wrapMode>("wrapMode");
}

}  // namespace script::engine_wraps
