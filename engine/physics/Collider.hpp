#pragma once
// Colliders: shapes on scene objects that ray casts can hit. They live in one collision world
// (no dynamics); their poses are read from the transforms before every query.
#include <array>
#include <limits>
#include <memory>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"
#include "engine/physics/Ray.hpp"

class btCollisionShape;
class btCollisionObject;

namespace eng {

class Collider;
class Transform;

struct RaycastHit {
    Vector3 point{0};
    Vector3 normal{0};  ///< faces the ray's origin
    float distance = 0;
    Collider* collider = nullptr;
    Transform* transform() const;
};

class Collider : public Behaviour {
  public:
    ~Collider() override;

    bool isTrigger = false;
    Vector3 center{0};  ///< in the object's local space

    /// Casts against this collider alone (trigger or not); maxDistance in world units.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = std::numeric_limits<float>::infinity());
    /// World-space bounds as of the last sync (min, max); false while the collider has no shape.
    bool GetBounds(Vector3& min, Vector3& max);

    /// Reads the transform and rebuilds the shape if its settings or scale changed.
    void SyncPose();
    /// The object in the collision world; null while disabled or shapeless.
    btCollisionObject* GetCollisionObject() const;

  protected:
    Collider();
    void OnEnable() override;
    void OnDisable() override;

    /// What the shape depends on: six settings and the world scale.
    struct ShapeKey {
        std::array<float, 6> settings{};
        Vector3 scale{1};
        const void* data = nullptr;
        bool operator==(const ShapeKey&) const = default;
    };
    virtual ShapeKey GetShapeKey(Vector3 scale) const = 0;
    /// The shape for the current settings at that world scale; null for none.
    virtual std::unique_ptr<btCollisionShape> MakeShape(Vector3 scale) const = 0;

  private:
    struct Body;
    std::unique_ptr<Body> body_;
};

}  // namespace eng
