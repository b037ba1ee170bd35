#pragma once
// Replays the timed events of the animation event table for the animation a character plays,
// and delivers each, at its time, by name to the character's components. The event maps of a
// model are built once and recycled through the game core's cache.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationEvent.hpp"
#include "engine/core/Component.hpp"
#include "src/core/Premier.hpp"

/// One event of one character: the record, whether it fired in this playing, the time played.
struct AnimationEventWrapper {
    eng::AnimationEvent event_;
    bool fired_ = false;
    float life_ = 0;  ///< seconds of the animation played so far

    /// Rewinds the event.
    void Play() {
        life_ = 0;
        fired_ = false;
    }
    /// Adds this frame's game time; true once, on the frame the event is due.
    bool Update();
    bool Update(float deltaTime) {
        if (fired_) return false;
        life_ += deltaTime;
        if (life_ < event_.time) return false;
        fired_ = true;
        return true;
    }
};

class AnimationEventSimulator : public eng::Behaviour {
  public:
    using AnimationEventWrapper = ::AnimationEventWrapper;

    std::string_view GetKindName() const override { return "AnimationEventSimulator"; }

    std::string curModelName;
    /// The events of the current model by animation name; none until a model is set.
    std::optional<AnimationEventMap> events_;
    std::string current_animation_ = "idle";
    bool m_bIsStarting = false;

    /// Loads the events of the character's controller (its first one, inactive ones included).
    void SetModel();
    void Play(std::string_view a);
    /// Puts the event maps back into the game core's cache.
    void Reset();
    /// Replaces the event maps (scripts write events_); none empties them.
    void SetEvents(std::optional<AnimationEventMap> events);

    /// One frame of `deltaTime` game seconds (Update runs it with the frame's time).
    void Step(float deltaTime);

  protected:
    void Start() override;
    void Update() override;

  private:
    void Deliver(AnimationEventWrapper& w);
    // The list of the animation being played, looked up again when the name changes.
    std::vector<std::shared_ptr<AnimationEventWrapper>>* current_ = nullptr;
    std::string currentKey_;
    bool currentValid_ = false;
    // An animation played before the events were set: it starts once they are.
    bool playedWithoutEvents_ = false;
};

/// Draws one skill area in the editor's scene view only; nothing at run time.
class SkillDebug : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "SkillDebug"; }
    std::int32_t type = -1;  ///< -1 nothing, 0 sphere, 1 fan, 2 quadrilateral
    eng::Vector3 skill_center_{0};
    float skill_radius_ = 1;
    eng::Vector3 skill_fan_left_{0};
    eng::Vector3 skill_fan_right_{0};
    eng::Vector3 skill_rect0_{0};
    eng::Vector3 skill_rect1_{0};
    eng::Vector3 skill_rect2_{0};
    eng::Vector3 skill_rect3_{0};
};
