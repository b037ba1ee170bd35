#pragma once
// Bodies that move by physics, headless: a rigid body integrates gravity, forces and drag in the
// fixed step and carries its object along (it does not collide); a character controller moves
// by Move/SimpleMove and stands on the colliders below it (found by a ray cast down).
#include <string_view>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"

namespace eng {

/// The platform's numbers.
enum class ForceMode : int { Force = 0, Acceleration = 5, Impulse = 1, VelocityChange = 2 };
enum class CollisionFlags : int { None = 0, Sides = 1, Above = 2, Below = 4 };
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126
};

class Rigidbody final : public Behaviour {
  public:
    std::string_view GetKindName() const override { return "Rigidbody"; }
    static inline Vector3 gravity{0, -9.81f, 0};  ///< world units per second squared

    float mass = 1;
    float drag = 0;  ///< 1/s; velocity falls by 1/(1 + drag * dt) each step
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;  ///< moved only by its transform and MovePosition
    bool detectCollisions = true;
    int constraints = 0;  ///< RigidbodyConstraints bits
    Vector3 velocity{0};
    Vector3 angularVelocity{0};  ///< degrees per second, about each axis

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    /// Moves there in the next fixed step.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
    void Sleep() {
        sleeping_ = true;
        velocity = angularVelocity = Vector3(0);
    }
    void WakeUp() { sleeping_ = false; }
    bool IsSleeping() const { return sleeping_; }
    Vector3 GetPosition() const;
    void SetPosition(Vector3 p);

    /// One fixed step of dt seconds (FixedUpdate runs it).
    void Step(float dt);

  protected:
    void FixedUpdate() override;

  private:
    Vector3 force_{0};  // accumulated until the next step, as acceleration
    Vector3 torque_{0};
    bool hasMove_ = false;
    Vector3 move_{0};
    bool hasTurn_ = false;
    Quaternion turn_{1, 0, 0, 0};
    bool sleeping_ = false;
};

class CharacterController final : public Behaviour {
  public:
    std::string_view GetKindName() const override { return "CharacterController"; }

    float height = 2;
    float radius = 0.5f;
    Vector3 center{0};
    float slopeLimit = 45;  ///< degrees
    float stepOffset = 0.3f;
    float skinWidth = 0.08f;
    float minMoveDistance = 0.001f;

    /// Moves by `motion` (world units); the feet stop on the ground below. The sides touched.
    int Move(Vector3 motion);
    /// Moves at `speed` (world units per second) over this frame with gravity; true when grounded.
    bool SimpleMove(Vector3 speed);
    bool isGrounded() const { return grounded_; }
    Vector3 velocity() const { return velocity_; }
    int collisionFlags() const { return flags_; }

  private:
    bool grounded_ = false;
    Vector3 velocity_{0};
    float fallSpeed_ = 0;
    int flags_ = 0;
};

/// Registers "Rigidbody" and "CharacterController" with their template fields (the members'
/// names). Safe to call more than once.
void RegisterBodyTypes();

}  // namespace eng
