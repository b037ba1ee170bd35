#pragma once
// Feeds an animator from a navmesh agent after each frame's animation step: the agent's speed,
// and the signed angle of where it wants to go, seen from the character.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"

namespace eng {
class GameObject;
class NavMeshAgent;
}  // namespace eng

namespace NavMeshExtension {

/// The part of an animator this component needs.
class AnimatorParameters {
  public:
    virtual ~AnimatorParameters() = default;
    virtual void SetFloat(std::string_view name, float value) = 0;
    /// Moves the parameter towards value, damped over dampTime seconds, for a frame of deltaTime.
    virtual void SetFloat(std::string_view name, float value, float dampTime, float deltaTime) = 0;
};

class AgentAnimator final : public eng::Behaviour {
  public:
    /// Finds the animator of an object; the animation facility plugs in here.
    using AnimatorLookup = std::function<AnimatorParameters*(eng::GameObject&)>;
    static void SetAnimatorLookup(AnimatorLookup lookup);

    // The parameter names come with the animator assets.
    std::string speedParameter = "Speed";
    std::string angleParameter = "Direction";
    float angleDampTime = 0.1f;  ///< seconds

    /// The signed angle in degrees of a world direction in the frame of a transform (positive
    /// to its right).
    static float SignedAngle(const eng::Transform& frame, eng::Vector3 direction);

  protected:
    void Start() override;
    void LateUpdate() override;

  private:
    eng::Ref<eng::NavMeshAgent> agent;
    AnimatorParameters* animator = nullptr;
    bool looked_ = false;
};

}  // namespace NavMeshExtension
