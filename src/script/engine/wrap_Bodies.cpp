/*
 * Exposes rigid bodies and the character controller to Lua, with the enum tables their numbers
 * come from. Most members bind straight to the engine; the wrappers cover the optional force mode,
 * the rotation and the global gravity. Force modes arrive as integers and are cast unchanged, so
 * the table values have to match the engine's enum.
 */
#include "engine/core/Transform.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineKinds.hpp"

namespace script::engine_wraps {
namespace {

using eng::CharacterController;
using eng::ForceMode;
using eng::Rigidbody;
using eng::Vector3;

void AddForce1(Rigidbody& b, Vector3 f) {
    b.AddForce(f);
}
// The number is not checked against the enum; scripts should pass a ForceMode entry.
void AddForce2(Rigidbody& b, Vector3 f, int mode) {
    b.AddForce(f, static_cast<ForceMode>(mode));
}
void AddTorque1(Rigidbody& b, Vector3 t) {
    b.AddTorque(t);
}
void AddTorque2(Rigidbody& b, Vector3 t, int mode) {
    b.AddTorque(t, static_cast<ForceMode>(mode));
}
// Rotation is read from and written to the body's transform, whereas position uses the rigid
// body's own accessors.
eng::Quaternion GetRotation(const Rigidbody& b) {
    return b.transform()->GetRotation();
}
void SetRotation(Rigidbody& b, eng::Quaternion q) {
    b.transform()->SetRotation(q);
}
// Returns a copy, so changing a component of the result leaves gravity as it was; a new vector has
// to be assigned through SetGravity.
Vector3 GetGravity() {
    return Rigidbody::gravity;
}
void SetGravity(Vector3 g) {
    Rigidbody::gravity = g;
}

}  // namespace

void RegisterBodies(lua_State* L) {
    // The values are not consecutive: Acceleration is 5, so they can't be derived from the order
    // of the entries.
    bind::Enum(L, "ForceMode", {{"Force", 0}, {"Acceleration", 5}, {"Impulse", 1}, {"VelocityChange", 2}});
    // Each value but None is its own bit, so contacts combine: touching a wall and the ground is 1
    // + 4 = 5.
    bind::Enum(L, "CollisionFlags", {{"None", 0}, {"Sides", 1}, {"Above", 2}, {"Below", 4}});
    // Values are bit masks. FreezePosition is 2 + 4 + 8 = 14, and FreezeAll is 14 + 112 = 126, so
    // a new flag must not reuse those bits.
    bind::Enum(L, "RigidbodyConstraints",
               {{"None", 0},
                {"FreezePositionX", 2},
                {"FreezePositionY", 4},
                {"FreezePositionZ", 8},
                {"FreezePosition", 14},
                {"FreezeRotation", 112},
                {"FreezeAll", 126}});
    // Gravity is a static property, shared by all bodies, while mass, drag and the rest belong to
    // one body.
    bind::Class<Rigidbody, eng::Behaviour>(L, "Rigidbody")
        .StaticProperty<&GetGravity, &SetGravity>("gravity")
        .Method<&AddForce1, &AddForce2>("AddForce")
        .Method<&AddTorque1, &AddTorque2>("AddTorque")
        .Method<&Rigidbody::MovePosition>("MovePosition")
        .Method<&Rigidbody::MoveRotation>("MoveRotation")
        .Method<&Rigidbody::Sleep>("Sleep")
        .Method<&Rigidbody::WakeUp>("WakeUp")
        .Method<&Rigidbody::IsSleeping>("IsSleeping")
        .Field<&Rigidbody::mass>("mass")
        .Field<&Rigidbody::drag>("drag")
        .Field<&Rigidbody::angularDrag>("angularDrag")
        .Field<&Rigidbody::useGravity>("useGravity")
        .Field<&Rigidbody::isKinematic>("isKinematic")
        .Field<&Rigidbody::detectCollisions>("detectCollisions")
        .Field<&Rigidbody::constraints>("constraints")
        .Field<&Rigidbody::velocity>("velocity")
        .Field<&Rigidbody::angularVelocity>("angularVelocity")
        .Property<&Rigidbody::GetPosition, &Rigidbody::SetPosition>("position")
        .Property<&GetRotation, &SetRotation>("rotation");
    // The outcome of a move (grounded, velocity, collision flags) is read-only; the shape and the
    // step and slope limits can be set.
    bind::Class<CharacterController, eng::Behaviour>(L, "CharacterController")
        .Method<&CharacterController::Move>("Move")
        .Method<&CharacterController::SimpleMove>("SimpleMove")
        .ReadOnly<&CharacterController::isGrounded>("isGrounded")
        .ReadOnly<&CharacterController::velocity>("velocity")
        .ReadOnly<&CharacterController::collisionFlags>("collisionFlags")
        .Field<&CharacterController::height>("height")
        .Field<&CharacterController::radius>("radius")
        .Field<&CharacterController::center>("center")
        .Field<&CharacterController::slopeLimit>("slopeLimit")
        .Field<&CharacterController::stepOffset>("stepOffset")
        .Field<&CharacterController::skinWidth>("skinWidth")
        .Field<&CharacterController::minMoveDistance>("minMoveDistance");
}

}  // namespace script::engine_wraps
