/*
 * Passes a navmesh agent's motion to an animator. The animator comes from a lookup function shared
 * by all instances, which LateUpdate consults on its first run; after that each frame sends the
 * speed and the damped angle.
 */
#include "src/navigation/AgentAnimator.hpp"

#include <cmath>

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/nav/NavMeshAgent.hpp"

namespace NavMeshExtension {

namespace {
AgentAnimator::AnimatorLookup& Lookup() {
    static AgentAnimator::AnimatorLookup lookup;
    return lookup;
}
}  // namespace

void AgentAnimator::SetAnimatorLookup(AnimatorLookup lookup) {
    Lookup() = std::move(lookup);
}

float AgentAnimator::SignedAngle(const eng::Transform& frame, eng::Vector3 direction) {
    eng::Vector3 local = frame.InverseTransformDirection(direction);
    if (std::fabs(local.x) < 1e-9f && std::fabs(local.z) < 1e-9f) return 0;
    // Height is ignored: local (1, 0, 0) gives 90, (-1, 0, 0) gives -90.
    return std::atan2(local.x, local.z) * eng::Math::Rad2Deg;
}

void AgentAnimator::Start() {
    agent = gameObject()->GetComponent<eng::NavMeshAgent>();
}

void AgentAnimator::LateUpdate() {
    // The lookup is tried once, so it must be installed before this component's first LateUpdate.
    if (!looked_) {
        looked_ = true;
        if (Lookup()) animator = Lookup()(*gameObject());
    }
    if (!agent || !animator) return;
    animator->SetFloat(speedParameter, glm::length(agent->GetVelocity()));
    animator->SetFloat(angleParameter, SignedAngle(*transform(), agent->GetDesiredVelocity()), angleDampTime,
                       static_cast<float>(eng::Time::deltaTime));
}

}  // namespace NavMeshExtension
