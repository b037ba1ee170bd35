#pragma once
// The box, sphere and capsule colliders.
#include "engine/physics/Collider.hpp"

namespace eng {

class BoxCollider final : public Collider {
  public:
    Vector3 size{1};  ///< full edge lengths in local space

  protected:
    ShapeKey GetShapeKey(Vector3 scale) const override;
    std::unique_ptr<btCollisionShape> MakeShape(Vector3 scale) const override;
};

class SphereCollider final : public Collider {
  public:
    float radius = 0.5f;  ///< scaled by the largest axis of the world scale

  protected:
    ShapeKey GetShapeKey(Vector3 scale) const override;
    std::unique_ptr<btCollisionShape> MakeShape(Vector3 scale) const override;
};

class CapsuleCollider final : public Collider {
  public:
    float radius = 0.5f;
    float height = 2.f;  ///< end to end, caps included
    int direction = 1;   ///< axis of the capsule: 0 X, 1 Y, 2 Z

  protected:
    ShapeKey GetShapeKey(Vector3 scale) const override;
    std::unique_ptr<btCollisionShape> MakeShape(Vector3 scale) const override;
};

}  // namespace eng
