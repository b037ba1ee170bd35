/*
 * Answers scene-wide ray queries over one Bullet world shared by the enabled colliders. The ray
 * calls go through Cast, which syncs the colliders' poses, limits the ray to their merged bounds,
 * runs Bullet's ray test with a filtering callback and turns the collected fractions into sorted
 * hits. The bounds come out of Sync, so that order has to stay. Raycast takes the front hit, while
 * RaycastAll keeps one for each collider hit.
 */
#include "engine/physics/Physics.hpp"

#include <algorithm>
#include <unordered_map>

#include "engine/core/GameObject.hpp"
#include "engine/physics/PhysicsWorld.hpp"

namespace eng {

PhysicsWorld& PhysicsWorld::Instance() {
    // Never destroyed: colliders may still leave it while the process ends.
    static PhysicsWorld* world = new PhysicsWorld();
    return *world;
}

// The collision world stores raw pointers to the other three objects, so they have to be created
// before it and outlive it.
PhysicsWorld::PhysicsWorld()
    : configuration_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(configuration_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      world_(std::make_unique<btCollisionWorld>(dispatcher_.get(), broadphase_.get(), configuration_.get())) {
}

void PhysicsWorld::Add(Collider& collider) {
    colliders_.push_back(&collider);
}

void PhysicsWorld::Remove(Collider& collider) {
    std::erase(colliders_, &collider);
}

void PhysicsWorld::Sync() {
    hasBounds_ = false;
    for (Collider* c : colliders_) {
        c->SyncPose();
        Vector3 mn, mx;
        // A collider without a shape cannot be hit, so it does not stretch the bounds.
        if (!c->GetCollisionObject() || !c->GetBounds(mn, mx)) continue;
        if (!hasBounds_) {
            min_ = ToBullet(mn);
            max_ = ToBullet(mx);
            hasBounds_ = true;
        } else {
            min_.setMin(ToBullet(mn));
            max_.setMax(ToBullet(mx));
        }
    }
}

// When this returns false, min and max carry no meaning and must not be used.
bool PhysicsWorld::Bounds(btVector3& min, btVector3& max) const {
    min = min_;
    max = max_;
    return hasBounds_;
}

namespace {

bool HitsTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}

/// Collects the nearest hit of each collider that passes the layer and trigger rules.
struct FilteredCallback : btCollisionWorld::RayResultCallback {
    FilteredCallback(int mask, bool triggers, bool all)
        : layerMask(mask), hitTriggers(triggers), collectAll(all) {
        m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* collider = static_cast<Collider*>(object->getUserPointer());
        if (!collider || !collider->gameObject()) return false;
        // Layer 2 tests bit 1 << 2 = 4, which DefaultRaycastLayers leaves out. The & 31 keeps the
        // shift within an int's 32 bits.
        if (!(layerMask & (1 << (collider->gameObject()->GetLayer() & 31)))) return false;
        return hitTriggers || !collider->isTrigger;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        auto* collider = static_cast<Collider*>(r.m_collisionObject->getUserPointer());
        btVector3 normal = normalInWorldSpace
                               ? r.m_hitNormalLocal
                               : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A mesh can report several triangles: hits at 0.6 and then 0.4 leave 0.4 for that
        // collider.
        auto [it, fresh] = nearest.try_emplace(collider, Found{r.m_hitFraction, normal});
        if (!fresh && r.m_hitFraction < it->second.fraction) it->second = Found{r.m_hitFraction, normal};
        if (r.m_hitFraction < m_closestHitFraction && !collectAll) m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        // Bullet uses the returned fraction as the new end of the ray. Returning the hit's own
        // shortens the search when one hit is wanted; with collectAll, m_closestHitFraction stays
        // at 1, so colliders farther along are still found.
        return collectAll ? m_closestHitFraction : r.m_hitFraction;
    }

    struct Found {
        btScalar fraction;
        btVector3 normal;
    };
    int layerMask;
    bool hitTriggers;
    bool collectAll;
    std::unordered_map<Collider*, Found> nearest;
};

std::vector<RaycastHit> Cast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                             QueryTriggerInteraction triggers, bool all) {
    std::vector<RaycastHit> hits;
    // Near-zero directions cannot be normalised, and !(x > 0) also turns away NaN.
    if (!(maxDistance > 0) || glm::dot(direction, direction) < 1e-12f) return hits;
    Vector3 dir = Math::Normalize(direction);
    PhysicsWorld& world = PhysicsWorld::Instance();
    world.Sync();
    btVector3 mn, mx;
    if (!world.Bounds(mn, mx)) return hits;
    // An endless ray is cut just past the farthest corner of the scene: Bullet needs an end point,
    // and a shorter segment keeps the hit fractions precise.
    Vector3 lo = FromBullet(mn), hi = FromBullet(mx);
    // Half the diagonal reaches from the centre of the box to its corners. A box from (0, 0, 0) to
    // (6, 0, 8) with its centre 20 units away gives 20 + 5 + 1 = 26.
    float far = glm::distance(origin, (lo + hi) * 0.5f) + glm::distance(lo, hi) * 0.5f + 1.f;
    float length = std::min(maxDistance, far);
    btVector3 from = ToBullet(origin), to = ToBullet(origin + dir * length);
    FilteredCallback callback(layerMask, HitsTriggers(triggers), all);
    world.World().rayTest(from, to, callback);
    for (auto& [collider, found] : callback.nearest) {
        RaycastHit hit;
        hit.distance = found.fraction * length;
        hit.point = origin + dir * hit.distance;
        hit.normal = Math::Normalize(FromBullet(found.normal));
        hit.collider = collider;
        hits.push_back(hit);
    }
    // The map has no useful order, so the hits are put in order of distance here.
    std::sort(hits.begin(), hits.end(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    // Even in nearest mode several colliders may be recorded while the ray is being shortened.
    if (!all && hits.size() > 1) hits.resize(1);
    return hits;
}

}  // namespace

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    auto hits = Cast(origin, direction, maxDistance, layerMask, triggers, false);
    // On a miss, hit keeps whatever the caller had in it.
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction triggers) {
    return Cast(origin, direction, maxDistance, layerMask, triggers, true);
}

void Physics::SyncTransforms() {
    PhysicsWorld::Instance().Sync();
}

std::size_t Physics::ColliderCount() {
    return PhysicsWorld::Instance().Count();
}

}  // namespace eng
