#pragma once
// An agent that walks its object along the active navigation surface. All agents move together
// once per frame, after the routines, following Detour's straight path with a simple steering:
// accelerate to speed, brake for the stopping point, turn at angular speed.
#include <cstddef>
#include <memory>

#include "engine/core/Component.hpp"
#include "engine/nav/NavMesh.hpp"

namespace eng {

class NavMeshAgent final : public Behaviour {
  public:
    NavMeshAgent();
    ~NavMeshAgent() override;

    // Settings, read every frame.
    float speed = 3.5f;            ///< world units per second
    float acceleration = 8.f;      ///< world units per second squared
    float angularSpeed = 120.f;    ///< degrees per second
    float stoppingDistance = 0.f;  ///< world units from the destination where the agent halts
    bool autoBraking = true;       ///< slow down before the stopping point instead of halting
    bool updatePosition = true;    ///< the agent moves the transform
    bool updateRotation = true;    ///< the agent turns the transform towards its motion
    bool isStopped = false;        ///< keeps the path but does not move
    float radius = 0.5f;
    float height = 2.f;
    float baseOffset = 0.f;  ///< the transform sits this far above the surface
    int areaMask = NavMesh::AllAreas;

    /// Enabled, on an active object, and placed on the active surface.
    bool isOnNavMesh() const;
    bool hasPath() const;
    /// Paths are computed at once, so a path is never pending.
    bool pathPending() const { return false; }
    NavMeshPathStatus pathStatus() const;

    /// End of the current path (the reachable point nearest to the requested one); the agent's
    /// position when it has no path.
    Vector3 GetDestination() const;
    /// Plans a path to the surface point nearest to target. False (and a warning) for an agent
    /// that is not on the surface; false when no path leads towards the target.
    bool SetDestination(Vector3 target);
    /// Distance along the remaining path; 0 without a path.
    float GetRemainingDistance() const;
    /// The corners still to walk, starting at the agent's position.
    NavMeshPath GetPath() const;
    /// The corner the agent is heading for now.
    Vector3 GetSteeringTarget() const;
    Vector3 GetVelocity() const { return velocity_; }
    /// Sets the current speed from the vector's length (the direction comes from the path).
    void SetVelocity(Vector3 velocity);
    Vector3 GetDesiredVelocity() const { return desiredVelocity_; }
    /// The agent's position on the surface (the transform minus the base offset).
    Vector3 GetNextPosition() const;
    void ResetPath();
    /// Teleports onto the surface point nearest to position, dropping the path. False when the
    /// point is not near the surface (the agent does not move then).
    bool Warp(Vector3 position);
    /// A path from the agent's position, without following it.
    bool CalculatePath(Vector3 target, NavMeshPath& path) const;

    /// Moves every enabled agent by deltaTime seconds. The frame loop calls it; benchmarks and
    /// tools may call it directly.
    static void UpdateAgents(float deltaTime);
    static std::size_t ActiveAgentCount();
    /// The active surface changed: every agent is placed again where it stands.
    static void OnSurfaceChanged();
    /// Place in the agent list (kept by the list itself).
    void SetListIndex(int index) { listIndex_ = index; }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    struct State;
    bool Place(Vector3 position, bool keepPath);
    void Step(float deltaTime);
    void DropPath();
    void WriteTransform();

    std::unique_ptr<State> state_;
    Vector3 velocity_{0};
    Vector3 desiredVelocity_{0};
    int listIndex_ = -1;
};

}  // namespace eng
