/*
 * Turns table rows into one list of timed events per animation and plays them back. SetModel fills
 * events_ for the current controller, from the cache or from the table; Play rewinds the list of
 * one animation; Step then advances that list each frame and sends whatever falls due to the game
 * object. Reset hands the maps back to the cache for another character with the same model.
 * Whenever events_ is replaced, currentValid_ must be cleared, because current_ points into it.
 */
#include "src/actions/AnimationEventSimulator.hpp"

#include <algorithm>
#include <cctype>

#include "engine/anim/Animator.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"

bool AnimationEventWrapper::Update() {
    return Update(static_cast<float>(eng::Time::deltaTime));
}

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// plain char can hold for non-ASCII bytes.
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool TableLoaded(const Premier& premier) {
    return premier.animation_events_.items_size() > 0 || !premier.animation_events_ex.empty();
}

}  // namespace

// The flag keeps SetModel from logging a missing controller during startup.
void AnimationEventSimulator::Start() {
    m_bIsStarting = true;
    SetModel();
    m_bIsStarting = false;
}

void AnimationEventSimulator::SetModel() {
    Premier& premier = Premier::Instance();
    if (!TableLoaded(premier)) return;
    auto* animator = gameObject()->GetComponentInChildren<eng::Animator>(true);
    if (!animator || !animator->GetController()) {
        if (!m_bIsStarting) eng::Debug::Log("没有动画控制器" + gameObject()->GetName());
        return;
    }
    const std::string name = animator->GetController()->GetName();
    // The same controller keeps its maps, so events already under way are not rewound.
    if (name == curModelName) return;
    // Saved before Reset, which sets the name back to idle and clears the flag.
    const std::string pending = playedWithoutEvents_ ? current_animation_ : std::string();
    Reset();
    curModelName = name;
    if (auto cached = premier.aniEventObjCache.find(name);
        cached != premier.aniEventObjCache.end() && !cached->second.empty()) {
        // The map is moved out, so two living characters never share wrappers and their timers.
        // Three characters of one model need three maps.
        events_ = std::move(cached->second.back());
        cached->second.pop_back();
    } else {
        AnimationEventMap built;
        if (auto rows = premier.animation_events_ex.find(Lower(name));
            rows != premier.animation_events_ex.end()) {
            for (const auto* row : rows->second) {
                auto w = std::make_shared<AnimationEventWrapper>();
                w->event_.functionName = row->functionname();
                w->event_.floatParameter = row->floatparameter();
                w->event_.intParameter = row->intparameter();
                w->event_.stringParameter = row->stringparameter();
                w->event_.time = row->time();
                built[row->animationname()].push_back(std::move(w));
            }
        }
        // Set even when the model has no rows: an empty map means loaded, so later plays are not
        // kept pending.
        events_ = std::move(built);
    }
    currentValid_ = false;
    if (!pending.empty()) Play(pending);
}

// curModelName is the cache key, so it is cleared only after the maps are stored. Maps without a
// model name are dropped.
void AnimationEventSimulator::Reset() {
    current_animation_ = "idle";
    playedWithoutEvents_ = false;
    if (events_) {
        if (!curModelName.empty())
            Premier::Instance().aniEventObjCache[curModelName].push_back(std::move(*events_));
        events_.reset();
    }
    curModelName.clear();
    currentValid_ = false;
}

void AnimationEventSimulator::SetEvents(std::optional<AnimationEventMap> events) {
    events_ = std::move(events);
    currentValid_ = false;
}

void AnimationEventSimulator::Play(std::string_view a) {
    current_animation_ = std::string(a);
    playedWithoutEvents_ = !events_;
    if (!events_) return;
    auto found = events_->find(current_animation_);
    if (found == events_->end()) {
        // pg2 without events of its own plays the events of pg1 (atk22: atk11).
        if (a.empty() || !std::isdigit(static_cast<unsigned char>(a.back()))) return;
        // Every occurrence of the last digit becomes 1, and other digits stay: atk32 turns into
        // atk31. The new name is also what Step looks up.
        const char digit = a.back();
        std::string fallback(a);
        std::replace(fallback.begin(), fallback.end(), digit, '1');
        current_animation_ = fallback;
        found = events_->find(current_animation_);
        if (found == events_->end()) return;
    }
    for (auto& w : found->second) w->Play();
}

void AnimationEventSimulator::Update() {
    Step(static_cast<float>(eng::Time::deltaTime));
}

void AnimationEventSimulator::Step(float deltaTime) {
    if (!events_) return;
    // An animation without events is remembered as null, so the lookup is not repeated each frame.
    if (!currentValid_ || currentKey_ != current_animation_) {
        auto found = events_->find(current_animation_);
        current_ = found == events_->end() ? nullptr : &found->second;
        currentKey_ = current_animation_;
        currentValid_ = true;
    }
    if (!current_) return;
    const std::vector<std::shared_ptr<AnimationEventWrapper>>& list = *current_;
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!list[i]->Update(deltaTime)) continue;
        // From the first event on, walk a copy of the handles: a receiver may start another
        // animation or give the maps back, and the list in hand is still finished.
        const std::vector<std::shared_ptr<AnimationEventWrapper>> keep(list.begin(), list.end());
        Deliver(*keep[i]);
        // Starts after i, since the entries up to i have already had this frame's time and would
        // otherwise advance twice.
        for (std::size_t j = i + 1; j < n; ++j)
            if (keep[j]->Update(deltaTime)) Deliver(*keep[j]);
        return;
    }
}

void AnimationEventSimulator::Deliver(AnimationEventWrapper& w) {
    // The receiver gets a pointer into the wrapper, which the copied handles in Step keep alive
    // during the call.
    gameObject()->SendMessage(w.event_.functionName, eng::MessageArg(static_cast<eng::Object*>(&w.event_)),
                              true);
}
