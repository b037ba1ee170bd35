#pragma once
// A test driver for the 2D mode: makes the hero the follow camera's target, walks it to the point
// of the terrain under a click on this object's collider, and stops it on arrival.
#include "engine/anim/Animator.hpp"
#include "engine/core/Component.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/physics/MeshCollider.hpp"

class Test2D : public eng::Behaviour {
  public:
    eng::Ref<eng::MeshCollider> terrain_;

    bool GetHasDestination() const { return hasDestination_; }
    void SetHasDestination(bool has) { hasDestination_ = has; }

    /// A click on this object's collider: the pointer's ray from the main camera against the
    /// terrain gives the destination.
    void OnMouseUpAsButton();

  protected:
    void Awake() override;
    void Update() override;

  private:
    eng::Ref<eng::NavMeshAgent> agent_;
    eng::Ref<eng::Animator> animator_;
    bool hasDestination_ = false;
};
