#pragma once
// Legacy animation: a component with named clips, one state per clip. States play, blend by
// weight, fade, queue and wrap (once, loop, ping-pong, clamp forever) on game time, and the clips'
// events are delivered by name to the object's components. Main thread only.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationEvent.hpp"
#include "engine/core/Component.hpp"

namespace eng {

/// The platform's numbers.
enum class WrapMode : int { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };
enum class PlayMode : int { StopSameLayer = 0, StopAll = 4 };
enum class QueueMode : int { CompleteOthers = 0, PlayNow = 2 };
enum class AnimationBlendMode : int { Blend = 0, Additive = 1 };

class AnimationClip final : public Object {
  public:
    explicit AnimationClip(std::string name = "clip", float length = 1)
        : Object(std::move(name)), length(length) {}
    std::string_view GetKindName() const override { return "AnimationClip"; }
    float length = 1;  ///< seconds
    float frameRate = 30;
    WrapMode wrapMode = WrapMode::Default;
    bool legacy = true;
    /// In time order.
    std::vector<std::unique_ptr<AnimationEvent>> events;
    void AddEvent(std::string function, float time, float f = 0, int i = 0, std::string s = {});
};

class AnimationState final : public Object {
  public:
    std::string_view GetKindName() const override { return "AnimationState"; }
    std::shared_ptr<AnimationClip> clip;
    bool enabled = false;  ///< playing
    float time = 0;        ///< seconds since the start; not wrapped while it loops
    float speed = 1;
    float weight = 0;
    int layer = 0;
    WrapMode wrapMode = WrapMode::Default;
    AnimationBlendMode blendMode = AnimationBlendMode::Blend;
    float length() const { return clip ? clip->length : 0.f; }
    float GetNormalizedTime() const { return length() > 0 ? time / length() : 0.f; }
    void SetNormalizedTime(float t) { time = t * length(); }

  private:
    friend class Animation;
    float targetWeight = 0;
    float fadeSpeed = 0;  // weight per second; 0 = no fade
    bool stopAtZero = false;
    bool fresh = false;  // events at the start time are still due
};

class Animation final : public Behaviour {
  public:
    std::string_view GetKindName() const override { return "Animation"; }

    std::shared_ptr<AnimationClip> clip;  ///< the default clip
    bool playAutomatically = true;
    WrapMode wrapMode = WrapMode::Default;  ///< for states whose clip says Default

    /// Adds (or replaces) the state `name` for the clip.
    void AddClip(std::shared_ptr<AnimationClip> clip, std::string name);
    void RemoveClip(std::string_view name);
    /// The clip of state `name` becomes the default one (now, or when a clip of that name is added).
    void SetDefaultClip(std::string name);
    int GetClipCount() const { return static_cast<int>(states_.size()); }
    AnimationClip* GetClip(std::string_view name) const;
    AnimationState* GetState(std::string_view name) const;

    /// The default clip; false when there is none.
    bool Play(PlayMode mode = PlayMode::StopSameLayer);
    /// Starts the state (from 0 unless it plays already) at full weight and stops the others of
    /// its layer (or all); false for an unknown name.
    bool Play(std::string_view name, PlayMode mode = PlayMode::StopSameLayer);
    /// Fades the state in and the others of its layer (or all) out over fadeLength seconds.
    void CrossFade(std::string_view name, float fadeLength = 0.3f, PlayMode mode = PlayMode::StopSameLayer);
    /// Fades the state's weight to targetWeight, the others untouched.
    void Blend(std::string_view name, float targetWeight = 1, float fadeLength = 0.3f);
    /// Plays once every other state ended (CompleteOthers) or now (PlayNow). The queued state.
    AnimationState* PlayQueued(std::string_view name, QueueMode queue = QueueMode::CompleteOthers,
                               PlayMode mode = PlayMode::StopSameLayer);
    void Stop();
    void Stop(std::string_view name);
    void Rewind();
    void Rewind(std::string_view name);
    bool IsPlaying(std::string_view name) const;
    bool isPlaying() const;
    std::vector<AnimationState*> States() const;

    /// One step of `deltaTime` game seconds (Update runs it with the frame's time).
    void Step(float deltaTime);

  protected:
    void Start() override;
    void Update() override;

  private:
    struct Entry {
        std::string name;
        std::unique_ptr<AnimationState> state;
    };
    struct Queued {
        std::string name;
        PlayMode mode;
    };
    Entry* Find(std::string_view name);
    const Entry* Find(std::string_view name) const;
    void StopOthers(const AnimationState& keep, PlayMode mode, bool fade, float fadeLength);
    WrapMode ModeOf(const AnimationState& s) const;
    void FireEvents(AnimationState& s, double from, double to, bool includeFrom);

    std::vector<Entry> states_;
    std::deque<Queued> queue_;
    std::string defaultClipName_;
};

/// Registers "Animation" with its template fields:
///   "clips": [{"name", "length", "wrapMode" ("Once"|"Loop"|"PingPong"|"ClampForever"|number),
///              "frameRate", "events": [{"time", "function", "float", "int", "string"}]}],
///   "clip" (the default clip's name), "playAutomatically", "wrapMode".
void RegisterLegacyAnimationTypes();

}  // namespace eng
