/*
 * Plays named clips on a game object by keeping one state per name and moving those states forward
 * on game time. Play, CrossFade and Blend just set a state's flags, weight and fade speed; Step,
 * run from Update, does the rest. For an enabled state it advances the time, fires the events
 * passed, moves the weight and ends finished states, then starts a queued clip if nothing plays.
 * Event receivers can call back into the component in the middle of a step, so states and clips
 * are held and checked again after events are sent.
 */
#include "engine/anim/Animation.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.hpp"
#include "engine/core/JsonKeys.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/TypeRegistry.hpp"

namespace eng {

namespace {

// Loops of a clip handled in one step; a longer step skips the events of the loops between.
constexpr int kMaxLoopsPerStep = 8;

// Accepts the enum's number or a name, with "Clamp" as a second name for Once. An unknown name
// throws, and so does JSON that is neither number nor string, through get.
WrapMode ParseWrapMode(const nlohmann::json& j) {
    if (j.is_number()) return static_cast<WrapMode>(j.get<int>());
    const std::string s = j.get<std::string>();
    if (s == "Once" || s == "Clamp") return WrapMode::Once;
    if (s == "Loop") return WrapMode::Loop;
    if (s == "PingPong") return WrapMode::PingPong;
    if (s == "ClampForever") return WrapMode::ClampForever;
    if (s == "Default") return WrapMode::Default;
    throw std::runtime_error("unknown wrap mode " + s);
}

}  // namespace

// Keeps events sorted by time. upper_bound puts a new event after those of equal time, so ties
// fire in the order they were added: 0.5 added to 0.2, 0.5, 0.9 lands at index 2.
void AnimationClip::AddEvent(std::string function, float time, float f, int i, std::string s) {
    auto e = std::make_unique<AnimationEvent>(std::move(function), time, f, i, std::move(s));
    auto at = std::upper_bound(events.begin(), events.end(), time,
                               [](float t, const std::unique_ptr<AnimationEvent>& x) { return t < x->time; });
    events.insert(at, std::move(e));
}

// A null clip is ignored and an empty name falls back to the clip's own. The new state starts
// disabled with weight 0.
void Animation::AddClip(std::shared_ptr<AnimationClip> newClip, std::string name) {
    if (!newClip) return;
    if (name.empty()) name = newClip->GetName();
    auto state = std::make_unique<AnimationState>();
    state->SetName(name);
    state->clip = newClip;
    // The mode is copied now, so a later change of the component's wrapMode reaches this state
    // only if both were Default here; ModeOf then resolves it at each use.
    state->wrapMode = newClip->wrapMode == WrapMode::Default ? wrapMode : newClip->wrapMode;
    // Completes a SetDefaultClip call that named this clip before it was added.
    if (name == defaultClipName_) clip = newClip;
    if (Entry* e = Find(name)) {
        // Replacing destroys the old state, so raw pointers handed out by GetState or PlayQueued
        // end here. The entry keeps its place in the list.
        e->state = std::move(state);
        return;
    }
    states_.push_back({std::move(name), std::move(state)});
}

// Works before or after the clip is added: a name not found yet leaves clip unchanged and is
// remembered for AddClip. Template fields can therefore come in either order.
void Animation::SetDefaultClip(std::string name) {
    if (const Entry* e = Find(name)) clip = e->state->clip;
    defaultClipName_ = std::move(name);
}

void Animation::RemoveClip(std::string_view name) {
    std::erase_if(states_, [&](const Entry& e) { return e.name == name; });
    // Queued plays go by name, so they are dropped with the state; otherwise Step would try to
    // play a name that is gone.
    std::erase_if(queue_, [&](const Queued& q) { return q.name == name; });
}

Animation::Entry* Animation::Find(std::string_view name) {
    for (auto& e : states_)
        if (e.name == name) return &e;
    return nullptr;
}

const Animation::Entry* Animation::Find(std::string_view name) const {
    for (auto& e : states_)
        if (e.name == name) return &e;
    return nullptr;
}

AnimationClip* Animation::GetClip(std::string_view name) const {
    const Entry* e = Find(name);
    return e ? e->state->clip.get() : nullptr;
}

AnimationState* Animation::GetState(std::string_view name) const {
    const Entry* e = Find(name);
    return e ? e->state.get() : nullptr;
}

std::vector<AnimationState*> Animation::States() const {
    std::vector<AnimationState*> out;
    for (auto& e : states_) out.push_back(e.state.get());
    return out;
}

// The state's own mode wins, then the component's, then Once. A Default state under a component
// set to Loop loops.
WrapMode Animation::ModeOf(const AnimationState& s) const {
    return s.wrapMode == WrapMode::Default ? (wrapMode == WrapMode::Default ? WrapMode::Once : wrapMode)
                                           : s.wrapMode;
}

// Ends the other enabled states, at once or by a fade that Step finishes. With StopSameLayer,
// states on other layers are left alone.
void Animation::StopOthers(const AnimationState& keep, PlayMode mode, bool fade, float fadeLength) {
    for (auto& e : states_) {
        AnimationState& s = *e.state;
        if (&s == &keep || !s.enabled) continue;
        if (mode == PlayMode::StopSameLayer && s.layer != keep.layer) continue;
        if (fade && fadeLength > 0) {
            s.targetWeight = 0;
            // The speed depends on the current weight, so states of different weight reach 0
            // together: 0.5 over 0.25 s gives 2 per second. The floor keeps the speed above 0 even
            // at weight 0, because Step takes 0 as no fade and would leave the state enabled.
            s.fadeSpeed = std::max(s.weight, 0.0001f) / fadeLength;
            s.stopAtZero = true;
        } else {
            s.enabled = false;
            s.time = 0;
            s.weight = 0;
        }
    }
}

// Plays the first state that holds the default clip, under whatever name it was added. If none
// does, the clip is added under its own name first.
bool Animation::Play(PlayMode mode) {
    if (!clip) return false;
    for (auto& e : states_)
        if (e.state->clip == clip) return Play(e.name, mode);
    AddClip(clip, clip->GetName());
    return Play(clip->GetName(), mode);
}

bool Animation::Play(std::string_view name, PlayMode mode) {
    Entry* e = Find(name);
    if (!e) {
        Debug::LogWarning(
            fmt::format("The animation state {0} could not be played because it couldn't be found!", name));
        return false;
    }
    AnimationState& s = *e->state;
    StopOthers(s, mode, false, 0);
    // A state already playing keeps its time. One that starts is marked fresh so that events at
    // time 0 fire in the next step.
    if (!s.enabled) {
        s.time = 0;
        s.fresh = true;
    }
    s.enabled = true;
    // Also cancels a fade in progress; a state being faded out by an earlier CrossFade would
    // otherwise go on to 0 and be disabled.
    s.weight = s.targetWeight = 1;
    s.fadeSpeed = 0;
    s.stopAtZero = false;
    return true;
}

void Animation::CrossFade(std::string_view name, float fadeLength, PlayMode mode) {
    Entry* e = Find(name);
    if (!e) {
        Debug::LogWarning(
            fmt::format("The animation state {0} could not be played because it couldn't be found!", name));
        return;
    }
    AnimationState& s = *e->state;
    if (fadeLength <= 0) {
        Play(name, mode);
        return;
    }
    StopOthers(s, mode, true, fadeLength);
    if (!s.enabled) {
        s.time = 0;
        s.weight = 0;
        s.fresh = true;
    }
    s.enabled = true;
    s.targetWeight = 1;
    // Only the missing weight is faded: from 0.4 over 0.3 s the speed is 0.6 / 0.3 = 2 per second.
    s.fadeSpeed = std::max(1 - s.weight, 0.0001f) / fadeLength;
    s.stopAtZero = false;
}

void Animation::Blend(std::string_view name, float targetWeight, float fadeLength) {
    Entry* e = Find(name);
    if (!e) return;
    AnimationState& s = *e->state;
    if (!s.enabled) {
        s.time = 0;
        s.weight = 0;
        s.fresh = true;
    }
    s.enabled = true;
    s.targetWeight = targetWeight;
    // A blend to 0 leaves the state enabled, so its time and events go on at weight 0.
    s.stopAtZero = false;
    if (fadeLength <= 0) {
        s.weight = targetWeight;
        s.fadeSpeed = 0;
    } else {
        s.fadeSpeed = std::max(std::abs(targetWeight - s.weight), 0.0001f) / fadeLength;
    }
}

// Plays at once if nothing is playing, even with CompleteOthers. Loop, PingPong and ClampForever
// states don't end by themselves, so a clip queued behind one waits until it is stopped or faded
// out.
AnimationState* Animation::PlayQueued(std::string_view name, QueueMode queue, PlayMode mode) {
    Entry* e = Find(name);
    if (!e) return nullptr;
    if (queue == QueueMode::PlayNow || !isPlaying())
        Play(name, mode);
    else
        queue_.push_back({std::string(name), mode});
    return e->state.get();
}

void Animation::Stop() {
    for (auto& e : states_) {
        e.state->enabled = false;
        e.state->time = 0;
        e.state->weight = 0;
    }
    // Without this the next Step would find nothing playing and start the queue.
    queue_.clear();
}

void Animation::Stop(std::string_view name) {
    if (Entry* e = Find(name)) {
        e->state->enabled = false;
        e->state->time = 0;
        e->state->weight = 0;
    }
}

void Animation::Rewind() {
    for (auto& e : states_) e.state->time = 0;
}

void Animation::Rewind(std::string_view name) {
    if (Entry* e = Find(name)) e->state->time = 0;
}

bool Animation::IsPlaying(std::string_view name) const {
    const Entry* e = Find(name);
    return e && e->state->enabled;
}

bool Animation::isPlaying() const {
    return std::any_of(states_.begin(), states_.end(), [](const Entry& e) { return e.state->enabled; });
}

// Sends the events in (from, to], or [from, to] when includeFrom is set. The open start keeps an
// event on the border of two steps from firing twice. Time running backwards fires nothing.
void Animation::FireEvents(AnimationState& s, double from, double to, bool includeFrom) {
    if (!s.clip || s.clip->events.empty() || to < from) return;
    const double len = std::max(s.clip->length, 0.001f);
    const Ref<AnimationState> alive(&s);
    // Holds the clip, and with it the events being walked, if a receiver replaces or removes the
    // state.
    const auto clipKeep = s.clip;
    auto send = [&](AnimationEvent* e) {
        gameObject()->SendMessage(e->functionName, MessageArg(static_cast<Object*>(e)), true);
        // False stops the remaining events. alive is tested first because s may be destroyed by
        // then.
        return alive && s.clip == clipKeep && s.enabled;
    };
    const WrapMode mode = ModeOf(s);
    if (mode != WrapMode::Loop && mode != WrapMode::PingPong) {
        // Time runs on past the end, so the range is clamped: with length 1, a step from 0.9 to
        // 1.3 covers (0.9, 1], and the next one has lo == hi and sends nothing.
        const double lo = std::min(from, len), hi = std::min(to, len);
        if (hi < lo || (hi == lo && !includeFrom)) return;
        for (const auto& e : clipKeep->events) {
            const double t = e->time;
            if ((includeFrom ? t >= lo : t > lo) && t <= hi && !send(e.get())) return;
        }
        return;
    }
    // Unwrapped time is split into cycles. With length 2 and an event at 0.5, a step from 1.9 to
    // 4.6 covers cycles 0 to 2 and fires at 2.5 and 4.5.
    const long first = static_cast<long>(std::floor(from / len));
    const long last = std::min(static_cast<long>(std::floor(to / len)), first + kMaxLoopsPerStep);
    for (long cycle = first; cycle <= last; ++cycle)
        for (const auto& e : clipKeep->events) {
            const double t = static_cast<double>(cycle) * len + e->time;
            if ((includeFrom ? t >= from : t > from) && t <= to && !send(e.get())) return;
        }
}

void Animation::Step(float deltaTime) {
    // Receivers may add or remove clips: walk a copy of the states, checking each is alive.
    std::vector<Ref<AnimationState>> list;
    for (auto& e : states_) list.emplace_back(e.state.get());
    for (auto& ref : list) {
        AnimationState* s = ref.Get();
        if (!s || !s->enabled) continue;
        const double from = s->time;
        s->time += deltaTime * s->speed;
        const bool fresh = s->fresh;
        // Cleared before the events go out, so that a receiver which stops and restarts the state
        // can set it again for the next step.
        s->fresh = false;
        const WrapMode mode = ModeOf(*s);
        FireEvents(*s, from, s->time, fresh);
        // A receiver may have destroyed or stopped the state, so the pointer is fetched again.
        if (!(s = ref.Get()) || !s->enabled) continue;
        if (s->fadeSpeed > 0) {
            const float step = s->fadeSpeed * deltaTime;
            // Lands exactly on the target instead of overshooting: from 0.5 to 1 in steps of 0.2
            // the weight goes 0.7, 0.9, 1.
            if (std::abs(s->targetWeight - s->weight) <= step) {
                s->weight = s->targetWeight;
                s->fadeSpeed = 0;
            } else {
                s->weight += s->targetWeight > s->weight ? step : -step;
            }
            if (s->stopAtZero && s->weight <= 0) {
                s->enabled = false;
                s->time = 0;
                s->stopAtZero = false;
                continue;
            }
        }
        // Checked after FireEvents, so events at the very end of the clip have been sent before
        // the state is reset.
        if ((mode == WrapMode::Once) && s->time >= s->length()) {
            s->enabled = false;
            s->time = 0;
            s->weight = 0;
        }
    }
    // A successful Play ends the loop by making isPlaying true; a name that can't be played is
    // dropped and the next one tried.
    while (!queue_.empty() && !isPlaying()) {
        Queued q = queue_.front();
        queue_.pop_front();
        Play(q.name, q.mode);
    }
}

// Leaves a state alone that was already started before Start ran.
void Animation::Start() {
    if (playAutomatically && clip && !isPlaying()) Play();
}

void Animation::Update() {
    Step(static_cast<float>(Time::deltaTime));
}

void RegisterLegacyAnimationTypes() {
    auto& registry = TypeRegistry::Instance();
    if (registry.Find("Animation")) return;
    TypeInfo& info = registry.Register<Animation>("Animation");
    info.fields["clips"] = [](Component& c, const nlohmann::json& j) {
        auto& a = static_cast<Animation&>(c);
        for (const auto& cj : j) {
            RequireKnownKeys(cj, {"name", "length", "wrapMode", "frameRate", "events"}, "Animation.clips");
            // The floor on length keeps normalized time and the end check meaningful for a length
            // of 0. A missing name throws.
            auto clip = std::make_shared<AnimationClip>(cj.at("name").get<std::string>(),
                                                        std::max(cj.value("length", 1.0f), 0.001f));
            clip->frameRate = cj.value("frameRate", 30.0f);
            if (auto w = cj.find("wrapMode"); w != cj.end()) clip->wrapMode = ParseWrapMode(*w);
            if (auto ev = cj.find("events"); ev != cj.end())
                for (const auto& ej : *ev) {
                    RequireKnownKeys(ej, {"time", "function", "float", "int", "string"},
                                     "Animation.clips.events");
                    clip->AddEvent(ej.at("function").get<std::string>(), ej.value("time", 0.0f),
                                   ej.value("float", 0.0f), ej.value("int", 0),
                                   ej.value("string", std::string()));
                }
            // Comes after the wrap mode is parsed, because AddClip copies it into the state.
            a.AddClip(clip, clip->GetName());
        }
    };
    info.fields["clips"].shape =
        R"([{"name": string, "length": seconds, "wrapMode": string, "frameRate": number, "events": [...]}, ...])";
    info.fields["clip"] = [](Component& c, const nlohmann::json& j) {
        static_cast<Animation&>(c).SetDefaultClip(j.get<std::string>());
    };
    info.fields["clip"].shape = "string (the name of one of its clips)";
    info.fields["playAutomatically"] = FieldOf(&Animation::playAutomatically);
    info.fields["wrapMode"] = [](Component& c, const nlohmann::json& j) {
        static_cast<Animation&>(c).wrapMode = ParseWrapMode(j);
    };
    info.fields["wrapMode"].shape = R"("Default", "Once", "Loop", "PingPong", "ClampForever" or its number)";
}

}  // namespace eng
