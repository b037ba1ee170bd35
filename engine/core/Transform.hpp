/*
 * Stores a placement as local position, rotation and scale, with raw pointers linking it into a
 * tree of parents and children. The Euler and direction helpers hold no state of their own: they
 * go through the rotation accessors at each call. The links own nothing. World follows them to
 * collect what ends together with a destroyed object, then unlinks that object from its parent.
 */
#pragma once
#include <string_view>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"

namespace eng {

/// Position, rotation and scale relative to the parent; always a game object's first component.
class Transform final : public Component {
  public:
    Vector3 GetLocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) { localPosition_ = p; }
    Quaternion GetLocalRotation() const { return localRotation_; }
    // Normalised so that rotating a vector keeps its length: (2, 0, 0, 0) is stored as (1, 0, 0,
    // 0).
    void SetLocalRotation(Quaternion q) { localRotation_ = glm::normalize(q); }
    Vector3 GetLocalScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { localScale_ = s; }
    // Worked out from the quaternion, so the angles may differ from those that were set while
    // describing the same rotation.
    Vector3 GetLocalEulerAngles() const { return Math::EulerAngles(localRotation_); }
    void SetLocalEulerAngles(Vector3 e) { localRotation_ = Math::Euler(e); }

    Vector3 GetPosition() const;
    void SetPosition(Vector3 p);
    Quaternion GetRotation() const;
    void SetRotation(Quaternion q);
    Vector3 GetEulerAngles() const { return Math::EulerAngles(GetRotation()); }
    void SetEulerAngles(Vector3 e) { SetRotation(Math::Euler(e)); }
    Vector3 GetLossyScale() const;

    Vector3 GetForward() const { return GetRotation() * Math::Forward; }
    Vector3 GetRight() const { return GetRotation() * Math::Right; }
    Vector3 GetUp() const { return GetRotation() * Math::Up; }
    void SetForward(Vector3 f) { SetRotation(Math::LookRotation(f)); }

    Matrix4x4 GetLocalToWorldMatrix() const;
    Vector3 TransformPoint(Vector3 p) const;
    Vector3 InverseTransformPoint(Vector3 p) const;
    // Only the rotation applies, so neither position nor scale affects a direction.
    Vector3 TransformDirection(Vector3 d) const { return GetRotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return glm::inverse(GetRotation()) * d; }

    void Translate(Vector3 delta, bool worldSpace = false);
    /// Euler rotation in degrees, about the local axes unless worldSpace.
    void Rotate(Vector3 eulers, bool worldSpace = false);
    void LookAt(Vector3 worldPoint, Vector3 up = Math::Up);
    // Reads the target's position once; later moves of the target are not followed.
    void LookAt(const Transform& target, Vector3 up = Math::Up) { LookAt(target.GetPosition(), up); }

    Transform* GetParent() const { return parent_; }
    /// Keeps the world placement unless worldPositionStays is false. A cycle is refused.
    bool SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* GetRoot();
    int GetChildCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    // The live list, not a copy: destroying a child at once erases it from here and invalidates a
    // running loop.
    const std::vector<Transform*>& Children() const { return children_; }
    int GetSiblingIndex() const;
    void SetAsLastSibling();
    /// Path of child names separated by '/', relative to this transform.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;
    void DetachChildren();

    std::string_view GetKindName() const override { return "Transform"; }

  private:
    friend class GameObject;
    friend class World;
    Vector3 localPosition_{0};
    // The order is w, x, y, z, so this is no rotation.
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1};
    // Null for a root, which is how World::RootObjects recognises one.
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

}  // namespace eng
