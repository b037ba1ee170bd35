/*
 * Turns box, sphere and capsule settings plus a world scale into Bullet shapes. Each collider
 * pairs a key with a maker, and the key holds every setting the maker reads, so equal keys mean
 * equal shapes. A setting newly used in MakeShape must therefore go into GetShapeKey too.
 */
#include "engine/physics/PrimitiveColliders.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWorld.hpp"

namespace eng {

namespace {
float MaxAbs(float a, float b) {
    return std::max(std::fabs(a), std::fabs(b));
}
}  // namespace

Collider::ShapeKey BoxCollider::GetShapeKey(Vector3 scale) const {
    return {{size.x, size.y, size.z, 0, 0, 0}, scale, nullptr};
}

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(Vector3 scale) const {
    Vector3 half = glm::abs(size * scale) * 0.5f;
    auto shape = std::make_unique<btBoxShape>(ToBullet(half));
    // Bullet keeps the margin inside the box; a thin box must not get a margin thicker than it.
    shape->setMargin(std::min(0.04f, std::min(half.x, std::min(half.y, half.z))));
    return shape;
}

Collider::ShapeKey SphereCollider::GetShapeKey(Vector3 scale) const {
    return {{radius, 0, 0, 0, 0, 0}, scale, nullptr};
}

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(Vector3 scale) const {
    // A sphere cannot be stretched, so the largest absolute scale wins: radius 0.5 under scale (1,
    // -3, 2) gives 1.5.
    float s = std::max(std::fabs(scale.x), MaxAbs(scale.y, scale.z));
    return std::make_unique<btSphereShape>(std::fabs(radius) * s);
}

Collider::ShapeKey CapsuleCollider::GetShapeKey(Vector3 scale) const {
    return {{radius, height, float(direction), 0, 0, 0}, scale, nullptr};
}

std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape(Vector3 scale) const {
    int axis = std::clamp(direction, 0, 2);
    float along = std::fabs(scale[axis]);
    float across = MaxAbs(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    float r = std::fabs(radius) * across;
    float h = std::fabs(height) * along;
    // Bullet's capsule height leaves out the caps, while ours counts them: radius 0.5 and height 2
    // at scale 1 leave a cylinder of 1. A height below the diameter gives 0, which is a sphere.
    float cylinder = std::max(0.f, h - 2 * r);
    switch (axis) {
        case 0:
            return std::make_unique<btCapsuleShapeX>(r, cylinder);
        case 2:
            return std::make_unique<btCapsuleShapeZ>(r, cylinder);
        default:
            return std::make_unique<btCapsuleShape>(r, cylinder);
    }
}

}  // namespace eng
