/*
 * Moves objects by two separate routes. Rigidbody gathers forces between fixed steps, and Step
 * turns them into velocity and then into a new transform, once per FixedUpdate.
 * CharacterController acts at once: Move shifts the transform and settles the feet on what a
 * downward ray finds, and SimpleMove feeds it a fall speed kept from call to call. The grounded
 * state left by one Move decides how the next SimpleMove falls.
 */
#include "engine/physics/Rigidbody.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.hpp"
#include "engine/core/JsonMath.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Physics.hpp"

namespace eng {

// Every mode is reduced to an acceleration, because Step multiplies the sum by dt. The two instant
// modes divide by the fixed dt so that it cancels: a VelocityChange of 3 at dt 0.02 adds 150, and
// Step turns that back into 3. This holds only while Step runs with Time::fixedDeltaTime. A mass
// of zero or less counts as 1.
void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (isKinematic) return;
    sleeping_ = false;
    const float m = mass > 0 ? mass : 1;
    const float dt = static_cast<float>(Time::fixedDeltaTime);
    switch (mode) {
        case ForceMode::Force:
            force_ += force / m;
            break;
        case ForceMode::Acceleration:
            force_ += force;
            break;
        case ForceMode::Impulse:
            force_ += force / m / dt;
            break;
        case ForceMode::VelocityChange:
            force_ += force / dt;
            break;
    }
}

// Works as AddForce does, with the sum in degrees per second squared. Mass stands in for inertia,
// so the size and shape of the body have no effect.
void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (isKinematic) return;
    sleeping_ = false;
    const float m = mass > 0 ? mass : 1;
    const float dt = static_cast<float>(Time::fixedDeltaTime);
    switch (mode) {
        case ForceMode::Force:
            torque_ += torque / m;
            break;
        case ForceMode::Acceleration:
            torque_ += torque;
            break;
        case ForceMode::Impulse:
            torque_ += torque / m / dt;
            break;
        case ForceMode::VelocityChange:
            torque_ += torque / dt;
            break;
    }
}

// Only stores the target; of several calls before a step, the last one wins.
void Rigidbody::MovePosition(Vector3 position) {
    hasMove_ = true;
    move_ = position;
}

void Rigidbody::MoveRotation(Quaternion rotation) {
    hasTurn_ = true;
    turn_ = rotation;
}

Vector3 Rigidbody::GetPosition() const {
    return transform()->GetPosition();
}
void Rigidbody::SetPosition(Vector3 p) {
    transform()->SetPosition(p);
}

void Rigidbody::Step(float dt) {
    Transform* t = transform();
    // Pending moves come before the kinematic and sleeping test, so such bodies still follow
    // MovePosition and MoveRotation.
    if (hasMove_) t->SetPosition(move_);
    if (hasTurn_) t->SetRotation(turn_);
    hasMove_ = hasTurn_ = false;
    if (isKinematic || sleeping_) {
        // Drops forces gathered before the body fell asleep or became kinematic, so they cannot
        // burst out later.
        force_ = torque_ = Vector3(0);
        return;
    }
    Vector3 a = force_ + (useGravity ? gravity : Vector3(0));
    force_ = Vector3(0);
    // Velocity is updated before position, and the position step uses the new value: from rest at
    // dt 0.02, gravity gives -0.1962 and a first drop of about 0.0039.
    velocity += a * dt;
    velocity *= 1.f / (1.f + drag * dt);
    angularVelocity += torque_ * dt;
    torque_ = Vector3(0);
    angularVelocity *= 1.f / (1.f + angularDrag * dt);
    if (constraints & static_cast<int>(RigidbodyConstraints::FreezePositionX)) velocity.x = 0;
    if (constraints & static_cast<int>(RigidbodyConstraints::FreezePositionY)) velocity.y = 0;
    if (constraints & static_cast<int>(RigidbodyConstraints::FreezePositionZ)) velocity.z = 0;
    if (constraints & static_cast<int>(RigidbodyConstraints::FreezeRotation)) angularVelocity = Vector3(0);
    t->SetPosition(t->GetPosition() + velocity * dt);
    if (angularVelocity != Vector3(0)) t->SetRotation(Math::Euler(angularVelocity * dt) * t->GetRotation());
}

void Rigidbody::FixedUpdate() {
    Step(static_cast<float>(Time::fixedDeltaTime));
}

int CharacterController::Move(Vector3 motion) {
    flags_ = 0;
    Transform* t = transform();
    const float dt = static_cast<float>(Time::deltaTime);
    // A tiny motion leaves grounded_ as it was, so a character standing still through SimpleMove
    // stays grounded instead of starting to fall.
    if (glm::length(motion) < minMoveDistance) {
        velocity_ = Vector3(0);
        return flags_;
    }
    const Vector3 start = t->GetPosition();
    Vector3 next = start + motion;
    const float halfHeight = std::max(height * 0.5f, radius);
    // The ground is the nearest collider below the capsule, looked for from the higher of the two
    // places down to the new feet (a step down of stepOffset allowed); feet below it stop on it.
    const Vector3 top(next.x, std::max(start.y, next.y) + center.y + stepOffset, next.z);
    const float feet = next.y + center.y - halfHeight;
    grounded_ = false;
    RaycastHit hit;
    if (Physics::Raycast(top, Vector3(0, -1, 0), hit, top.y - feet + stepOffset + skinWidth,
                         Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore) &&
        feet <= hit.point.y + skinWidth) {
        // Solves the feet formula for the transform: ground at 0.05, center.y 0 and half height 1
        // give 1.05. Ground up to skinWidth below the feet also catches them.
        next.y = hit.point.y - center.y + halfHeight;
        grounded_ = true;
        flags_ |= static_cast<int>(CollisionFlags::Below);
    }
    t->SetPosition(next);
    velocity_ = dt > 0 ? (next - start) / dt : Vector3(0);
    return flags_;
}

bool CharacterController::SimpleMove(Vector3 speed) {
    const float dt = static_cast<float>(Time::deltaTime);
    // The y of speed is ignored; falling is tracked here. In the air at dt 0.1 the fall speed goes
    // from 0 to -0.981, then to -1.962, until Move reports ground.
    fallSpeed_ = grounded_ ? 0.f : fallSpeed_ + Rigidbody::gravity.y * dt;
    Move(Vector3(speed.x, 0, speed.z) * dt + Vector3(0, fallSpeed_ * dt, 0));
    if (grounded_) fallSpeed_ = 0;
    return grounded_;
}

void RegisterBodyTypes() {
    auto& registry = TypeRegistry::Instance();
    if (registry.Find("Rigidbody")) return;
    TypeInfo& body = registry.Register<Rigidbody>("Rigidbody");
    body.fields["mass"] = FieldOf(&Rigidbody::mass);
    body.fields["drag"] = FieldOf(&Rigidbody::drag);
    body.fields["angularDrag"] = FieldOf(&Rigidbody::angularDrag);
    body.fields["useGravity"] = FieldOf(&Rigidbody::useGravity);
    body.fields["isKinematic"] = FieldOf(&Rigidbody::isKinematic);
    body.fields["constraints"] = FieldOf(&Rigidbody::constraints);
    body.fields["velocity"] = FieldOf(&Rigidbody::velocity);
    TypeInfo& cc = registry.Register<CharacterController>("CharacterController");
    cc.fields["height"] = FieldOf(&CharacterController::height);
    cc.fields["radius"] = FieldOf(&CharacterController::radius);
    cc.fields["center"] = FieldOf(&CharacterController::center);
    cc.fields["slopeLimit"] = FieldOf(&CharacterController::slopeLimit);
    cc.fields["stepOffset"] = FieldOf(&CharacterController::stepOffset);
    cc.fields["skinWidth"] = FieldOf(&CharacterController::skinWidth);
}

}  // namespace eng
