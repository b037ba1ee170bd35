/*
 * Binds a scene object to a Bullet collision object and keeps the two in step. SyncPose does the
 * central work: it rebuilds the shape when the key changes, writes the pose, refreshes the cached
 * bounds and puts the object into the Bullet world once it is registered and has a shape. Enabling
 * and disabling change that membership. A ray cast here syncs first and then tests this one shape
 * directly, without the world.
 */
#include "engine/physics/Collider.hpp"

#include <algorithm>

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/PhysicsWorld.hpp"

namespace eng {

// Held by pointer so that its address stays fixed: the Bullet world keeps a raw pointer to object
// while inBullet is true.
struct Collider::Body {
    btCollisionObject object;
    std::unique_ptr<btCollisionShape> shape;
    ShapeKey key;
    bool keyed = false;
    bool registered = false;  // enabled on an active object
    bool inBullet = false;    // registered and with a shape
    Vector3 min{0}, max{0};
};

Transform* RaycastHit::transform() const {
    return collider ? collider->transform() : nullptr;
}

Collider::Collider() : body_(std::make_unique<Body>()) {
    body_->object.setUserPointer(this);
    // Nothing here moves by itself; poses are written before each query.
    body_->object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
}

Collider::~Collider() {
    // The world holds raw pointers, so a collider destroyed while enabled has to leave it first.
    if (body_->registered) OnDisable();
}

btCollisionObject* Collider::GetCollisionObject() const {
    return body_->inBullet ? &body_->object : nullptr;
}

void Collider::OnEnable() {
    // Set before SyncPose, which adds the object to Bullet only when registered is true.
    body_->registered = true;
    PhysicsWorld::Instance().Add(*this);
    SyncPose();
}

void Collider::OnDisable() {
    Body& b = *body_;
    if (!b.registered) return;
    if (b.inBullet) PhysicsWorld::Instance().World().removeCollisionObject(&b.object);
    b.inBullet = false;
    b.registered = false;
    PhysicsWorld::Instance().Remove(*this);
}

void Collider::SyncPose() {
    Body& b = *body_;
    btCollisionWorld& world = PhysicsWorld::Instance().World();
    Transform* t = transform();
    Vector3 lossy = t->GetLossyScale();
    ShapeKey key = GetShapeKey(lossy);
    // keyed also becomes true when MakeShape gives null, so a shapeless collider is not rebuilt
    // until its key changes.
    if (!b.keyed || !(key == b.key)) {
        // Bullet wants an object out of the world while its shape is swapped.
        if (b.inBullet) world.removeCollisionObject(&b.object);
        b.inBullet = false;
        auto shape = MakeShape(lossy);
        // The object gets the new shape before the move below destroys the old one, so it is not
        // left pointing at freed memory.
        b.object.setCollisionShape(shape.get());
        b.shape = std::move(shape);
        b.key = key;
        b.keyed = true;
    }
    Quaternion q = t->GetRotation();
    btTransform pose(btQuaternion(q.x, q.y, q.z, q.w), ToBullet(t->TransformPoint(center)));
    b.object.setWorldTransform(pose);
    if (!b.shape) return;
    btVector3 mn, mx;
    b.shape->getAabb(pose, mn, mx);
    b.min = FromBullet(mn);
    b.max = FromBullet(mx);
    if (!b.registered) return;
    if (!b.inBullet) {
        world.addCollisionObject(&b.object);
        b.inBullet = true;
    } else {
        // Without this the broadphase would cull rays against the box of the old pose.
        world.updateSingleAabb(&b.object);
    }
}

bool Collider::GetBounds(Vector3& min, Vector3& max) {
    if (!body_->shape) return false;
    min = body_->min;
    max = body_->max;
    return true;
}

namespace {
struct SingleCallback : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
};
}  // namespace

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) {
    if (!isActiveAndEnabled() || !(maxDistance > 0)) return false;
    SyncPose();
    Body& b = *body_;
    if (!b.shape || glm::dot(ray.direction, ray.direction) < 1e-12f) return false;
    Vector3 dir = Math::Normalize(ray.direction);
    // An endless ray is cut where it leaves the collider's bounds; Bullet needs two points.
    float far = glm::distance(b.min, b.max) + glm::distance(ray.origin, (b.min + b.max) * 0.5f) + 1.f;
    // Bounds with a diagonal of 2 centred 10 units away give far = 2 + 10 + 1 = 13, which replaces
    // an infinite maxDistance.
    float length = std::min(maxDistance, far);
    btVector3 from = ToBullet(ray.origin), to = ToBullet(ray.origin + dir * length);
    SingleCallback callback(from, to);
    callback.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion(0, 0, 0, 1), from),
                                    btTransform(btQuaternion(0, 0, 0, 1), to), &b.object, b.shape.get(),
                                    b.object.getWorldTransform(), callback);
    if (!callback.hasHit()) return false;
    hit.distance = callback.m_closestHitFraction * length;
    hit.point = ray.origin + dir * hit.distance;
    hit.normal = Math::Normalize(FromBullet(callback.m_hitNormalWorld));
    hit.collider = this;
    return true;
}

}  // namespace eng
