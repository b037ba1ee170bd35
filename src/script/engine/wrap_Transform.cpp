/*
 * Publishes Transform to scripts as a component with properties and methods. Most entries bind
 * engine members directly; the free functions cover calls that have optional arguments or several
 * forms, since a function pointer carries no default arguments and an overloaded name has no
 * single address. RegisterTransform then groups these forms under one script name.
 */
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineWraps.hpp"

namespace script::engine_wraps {
namespace {

using eng::Transform;
using eng::Vector3;

// Serves both as the setter of `parent` and as SetParent with one argument, so the two behave
// alike. The true asks for the world position to be kept.
void SetParentKeep(Transform& t, Transform* p) {
    t.SetParent(p, true);
}
// Here the script chooses whether the world position stays, and it also gets the engine's result,
// which the short form drops.
bool SetParent2(Transform& t, Transform* p, bool worldPositionStays) {
    return t.SetParent(p, worldPositionStays);
}
// Leaves the up direction to the engine's default; LookAtPointUp is the form that sets it.
void LookAtPoint(Transform& t, Vector3 p) {
    t.LookAt(p);
}
void LookAtPointUp(Transform& t, Vector3 p, Vector3 up) {
    t.LookAt(p, up);
}
void LookAtTarget(Transform& t, const Transform& target) {
    t.LookAt(target);
}
// Leaves the choice of space to the engine's default, as Rotate1 does; the forms with a flag pass
// it on.
void Translate1(Transform& t, Vector3 d) {
    t.Translate(d);
}
void Translate2(Transform& t, Vector3 d, bool world) {
    t.Translate(d, world);
}
void Rotate1(Transform& t, Vector3 e) {
    t.Rotate(e);
}
void Rotate2(Transform& t, Vector3 e, bool world) {
    t.Rotate(e, world);
}
Transform* GetRoot(Transform& t) {
    return t.GetRoot();
}

}  // namespace

void RegisterTransform(lua_State* L) {
    // lossyScale, right, up, root and childCount have no setter. The three forms of LookAt differ
    // in argument type as well as number: a point and a target transform both come as a single
    // argument.
    bind::Class<Transform, eng::Component>(L, "Transform")
        .Property<&Transform::GetPosition, &Transform::SetPosition>("position")
        .Property<&Transform::GetLocalPosition, &Transform::SetLocalPosition>("localPosition")
        .Property<&Transform::GetRotation, &Transform::SetRotation>("rotation")
        .Property<&Transform::GetLocalRotation, &Transform::SetLocalRotation>("localRotation")
        .Property<&Transform::GetEulerAngles, &Transform::SetEulerAngles>("eulerAngles")
        .Property<&Transform::GetLocalEulerAngles, &Transform::SetLocalEulerAngles>("localEulerAngles")
        .Property<&Transform::GetLocalScale, &Transform::SetLocalScale>("localScale")
        .ReadOnly<&Transform::GetLossyScale>("lossyScale")
        .Property<&Transform::GetForward, &Transform::SetForward>("forward")
        .ReadOnly<&Transform::GetRight>("right")
        .ReadOnly<&Transform::GetUp>("up")
        .Property<&Transform::GetParent, &SetParentKeep>("parent")
        .ReadOnly<&GetRoot>("root")
        .ReadOnly<&Transform::GetChildCount>("childCount")
        .Method<&SetParentKeep, &SetParent2>("SetParent")
        .Method<&Transform::Find>("Find")
        .Method<&Transform::GetChild>("GetChild")
        .Method<&Transform::GetSiblingIndex>("GetSiblingIndex")
        .Method<&Transform::SetAsLastSibling>("SetAsLastSibling")
        .Method<&Transform::IsChildOf>("IsChildOf")
        .Method<&Transform::DetachChildren>("DetachChildren")
        .Method<&LookAtPoint, &LookAtTarget, &LookAtPointUp>("LookAt")
        .Method<&Translate1, &Translate2>("Translate")
        .Method<&Rotate1, &Rotate2>("Rotate")
        .Method<&Transform::TransformPoint>("TransformPoint")
        .Method<&Transform::InverseTransformPoint>("InverseTransformPoint")
        .Method<&Transform::TransformDirection>("TransformDirection")
        .Method<&Transform::InverseTransformDirection>("InverseTransformDirection");
}

}  // namespace script::engine_wraps
