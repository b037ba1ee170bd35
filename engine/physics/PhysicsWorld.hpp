#pragma once
// The one Bullet collision world behind the colliders (internal to engine/physics).
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <glm/glm.hpp>
#include <memory>
#include <vector>

namespace eng {

class Collider;

class PhysicsWorld {
  public:
    static PhysicsWorld& Instance();

    void Add(Collider& collider);
    void Remove(Collider& collider);
    /// Poses and shapes from the transforms; then the bounds of everything.
    void Sync();
    bool Bounds(btVector3& min, btVector3& max) const;
    btCollisionWorld& World() { return *world_; }
    std::size_t Count() const { return colliders_.size(); }

  private:
    PhysicsWorld();
    std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btCollisionWorld> world_;
    std::vector<Collider*> colliders_;
    btVector3 min_{0, 0, 0}, max_{0, 0, 0};
    bool hasBounds_ = false;
};

inline btVector3 ToBullet(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 FromBullet(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

}  // namespace eng
