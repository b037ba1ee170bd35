/*
 * Keeps a tree of transforms that stores only local position, rotation and scale. World values are
 * worked out on each call by walking up the parents, so nothing is cached and moving a parent
 * moves its whole subtree. The world setters convert back through the parent before storing.
 * SetParent changes both sides of the parent link together, then passes the new active state to
 * the object.
 */
#include "engine/core/Transform.hpp"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.hpp"

namespace eng {

Vector3 Transform::GetPosition() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
}

Quaternion Transform::GetRotation() const {
    return parent_ ? parent_->GetRotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion q) {
    q = glm::normalize(q);
    // Undoes the parent's world rotation: under a parent turned 90 degrees, a world turn of 120
    // about the same axis is stored as 30.
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->GetRotation()) * q) : q;
}

Vector3 Transform::GetLossyScale() const {
    // A plain product per axis that ignores rotation, so it is only approximate when a rotated
    // child sits under an unevenly scaled parent.
    return parent_ ? parent_->GetLossyScale() * localScale_ : localScale_;
}

Matrix4x4 Transform::GetLocalToWorldMatrix() const {
    // Applied right to left: scale, rotate, then move. TransformPoint uses the same order, and the
    // two must agree.
    Matrix4x4 local = glm::translate(Matrix4x4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(Matrix4x4(1), localScale_);
    return parent_ ? parent_->GetLocalToWorldMatrix() * local : local;
}

Vector3 Transform::TransformPoint(Vector3 p) const {
    Vector3 local = localRotation_ * (localScale_ * p) + localPosition_;
    return parent_ ? parent_->TransformPoint(local) : local;
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    // Undoes the steps in reverse, outermost parent first. With local position 10, scale 2 and no
    // rotation, 14 becomes (14 - 10) / 2 = 2.
    Vector3 inParent = parent_ ? parent_->InverseTransformPoint(p) : p;
    Vector3 unrotated = glm::inverse(localRotation_) * (inParent - localPosition_);
    // A zero scale flattens its axis and cannot be undone; 0 is returned there instead of infinity
    // or NaN.
    auto safeDivide = [](float v, float s) { return s != 0.f ? v / s : 0.f; };
    return {safeDivide(unrotated.x, localScale_.x), safeDivide(unrotated.y, localScale_.y),
            safeDivide(unrotated.z, localScale_.z)};
}

void Transform::Translate(Vector3 delta, bool worldSpace) {
    SetPosition(GetPosition() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(Vector3 eulers, bool worldSpace) {
    Quaternion r = Math::Euler(eulers);
    if (worldSpace)
        SetRotation(r * GetRotation());
    else
        localRotation_ = glm::normalize(localRotation_ * r);
}

void Transform::LookAt(Vector3 worldPoint, Vector3 up) {
    Vector3 d = worldPoint - GetPosition();
    // Closer than about a millionth of a unit there is no usable direction, so the rotation is
    // kept.
    if (Math::SqrMagnitude(d) < 1e-12f) return;
    SetRotation(Math::LookRotation(d, up));
}

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return true;
    // A transform placed under itself or its own descendant would form a loop, and the walks up
    // the parents would never end. Nothing has changed yet when this returns false.
    if (parent && (parent == this || parent->IsChildOf(this))) return false;
    // Read before relinking, because these getters go through parent_.
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    Vector3 scale = GetLossyScale();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(position);
        SetRotation(rotation);
        Vector3 parentScale = parent_ ? parent_->GetLossyScale() : Vector3(1);
        // World scale 6 under a parent of scale 2 is stored as 3. Where the parent's scale is 0,
        // the world value is stored undivided.
        auto safeDivide = [](float v, float s) { return s != 0.f ? v / s : v; };
        localScale_ = {safeDivide(scale.x, parentScale.x), safeDivide(scale.y, parentScale.y),
                       safeDivide(scale.z, parentScale.z)};
    }
    // A transform without a parent counts as having an active one.
    if (GameObject* go = gameObject())
        go->UpdateActiveInHierarchy(!parent_ || parent_->gameObject()->activeInHierarchy());
    return true;
}

Transform* Transform::GetRoot() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= GetChildCount()) return nullptr;
    return children_[index];
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetAsLastSibling() {
    if (!parent_) return;
    std::erase(parent_->children_, this);
    parent_->children_.push_back(this);
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        // "Rig/Camera" looks for "Rig" first and leaves "Camera" for the next round; after the
        // last part the path is empty and the loop ends.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty parts are skipped, so "/Rig//Camera" finds the same object, and an empty path
        // returns this transform.
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* child : current->children_)
            if (child->GetName() == part) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<Transform*>(current);
}

bool Transform::IsChildOf(const Transform* other) const {
    // The walk starts at this transform, so it counts as its own child.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

void Transform::DetachChildren() {
    // Iterates over a copy, since each SetParent call erases the child from children_.
    auto children = children_;
    for (Transform* child : children) child->SetParent(nullptr);
}

}  // namespace eng
