// What scripts see of the ray casts and colliders: Physics, RaycastHit, Collider and its kinds.
// A hit comes back as a second result: `local ok, hit = Physics.Raycast(ray, 100)`.
#include <limits>

#include "engine/core/Transform.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/PrimitiveColliders.hpp"
#include "engine/physics/Ray.hpp"
#include "src/navigation/NavigationComponentTypes.hpp"
#include "src/script/bind/Kit.hpp"

namespace navigation_wraps {
namespace {

using eng::Collider;
using eng::Physics;
using eng::Ray;
using eng::RaycastHit;
using eng::Vector3;
using script::bind::Pushed;
using script::bind::Stack;

// Stands in for a distance the script left out; being infinite, it cuts off no finite hit.
constexpr float kUnlimited = std::numeric_limits<float>::infinity();

// Always leaves two values, so the count of 2 holds for a miss as well. On a miss the second is
// nil and the default-filled RaycastHit never reaches the script; on success it is a copy, because
// the callers pass a local that ends with their call.
Pushed PushHit(lua_State* L, bool ok, const RaycastHit& hit) {
    lua_pushboolean(L, ok);
    if (ok)
        Stack<RaycastHit>::Push(L, RaycastHit(hit));
    else
        lua_pushnil(L);
    return {2};
}

Pushed CastRay(lua_State* L, const Ray& ray, float maxDistance, int layerMask) {
    RaycastHit hit;
    const bool ok = Physics::Raycast(ray, hit, maxDistance, layerMask);
    return PushHit(L, ok, hit);
}
Pushed Raycast2(lua_State* L, Vector3 origin, Vector3 direction) {
    return CastRay(L, Ray(origin, direction), kUnlimited, Physics::DefaultRaycastLayers);
}
Pushed Raycast3(lua_State* L, Vector3 origin, Vector3 direction, float maxDistance) {
    return CastRay(L, Ray(origin, direction), maxDistance, Physics::DefaultRaycastLayers);
}
Pushed Raycast4(lua_State* L, Vector3 origin, Vector3 direction, float maxDistance, int layerMask) {
    return CastRay(L, Ray(origin, direction), maxDistance, layerMask);
}
Pushed RaycastRay1(lua_State* L, const Ray& ray) {
    return CastRay(L, ray, kUnlimited, Physics::DefaultRaycastLayers);
}
Pushed RaycastRay2(lua_State* L, const Ray& ray, float maxDistance) {
    return CastRay(L, ray, maxDistance, Physics::DefaultRaycastLayers);
}
Pushed RaycastRay3(lua_State* L, const Ray& ray, float maxDistance, int layerMask) {
    return CastRay(L, ray, maxDistance, layerMask);
}

// Each hit crosses as its own copy: the list is gone once the call returns.
Pushed PushHits(lua_State* L, const std::vector<RaycastHit>& hits) {
    lua_createtable(L, static_cast<int>(hits.size()), 0);
    for (std::size_t k = 0; k < hits.size(); ++k) {
        Stack<RaycastHit>::Push(L, RaycastHit(hits[k]));
        lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
    return {1};
}
Pushed RaycastAll2(lua_State* L, Vector3 origin, Vector3 direction) {
    return PushHits(L, Physics::RaycastAll(origin, direction));
}
Pushed RaycastAll3(lua_State* L, Vector3 origin, Vector3 direction, float maxDistance) {
    return PushHits(L, Physics::RaycastAll(origin, direction, maxDistance));
}
Pushed RaycastAll4(lua_State* L, Vector3 origin, Vector3 direction, float maxDistance, int layerMask) {
    return PushHits(L, Physics::RaycastAll(origin, direction, maxDistance, layerMask));
}
Pushed RaycastAllRay(lua_State* L, const Ray& ray) {
    return PushHits(L, Physics::RaycastAll(ray.origin, ray.direction));
}

int AllLayers() {
    return Physics::AllLayers;
}
int DefaultRaycastLayers() {
    return Physics::DefaultRaycastLayers;
}
int IgnoreRaycastLayer() {
    return Physics::IgnoreRaycastLayer;
}

Vector3 HitPoint(const RaycastHit& h) {
    return h.point;
}
Vector3 HitNormal(const RaycastHit& h) {
    return h.normal;
}
float HitDistance(const RaycastHit& h) {
    return h.distance;
}
Collider* HitCollider(const RaycastHit& h) {
    return h.collider;
}
eng::Transform* HitTransform(const RaycastHit& h) {
    return h.transform();
}

// Tests this one collider, so there is no layer mask, and the distance has to be given. The
// results have the same shape as Physics.Raycast: true and a hit, or false and nil.
Pushed ColliderRaycast(lua_State* L, Collider& c, const Ray& ray, float maxDistance) {
    RaycastHit hit;
    const bool ok = c.Raycast(ray, hit, maxDistance);
    return PushHit(L, ok, hit);
}

}  // namespace

void RegisterPhysics(lua_State* L) {
    namespace bind = script::bind;
    bind::Enum(L, "QueryTriggerInteraction", {{"UseGlobal", 0}, {"Ignore", 1}, {"Collide", 2}});

    bind::Class<RaycastHit>(L, "RaycastHit")
        .ReadOnly<&HitPoint>("point")
        .ReadOnly<&HitNormal>("normal")
        .ReadOnly<&HitDistance>("distance")
        .ReadOnly<&HitCollider>("collider")
        .ReadOnly<&HitTransform>("transform");

    bind::Class<Physics>(L, "Physics")
        .StaticReadOnly<&AllLayers>("AllLayers")
        .StaticReadOnly<&DefaultRaycastLayers>("DefaultRaycastLayers")
        .StaticReadOnly<&IgnoreRaycastLayer>("IgnoreRaycastLayer")
        .StaticField<&Physics::queriesHitTriggers>("queriesHitTriggers")
        .Static<&Raycast2, &Raycast3, &Raycast4, &RaycastRay1, &RaycastRay2, &RaycastRay3>("Raycast")
        .Static<&RaycastAll2, &RaycastAll3, &RaycastAll4, &RaycastAllRay>("RaycastAll")
        .Static<&Physics::SyncTransforms>("SyncTransforms");

    bind::Class<Collider, eng::Behaviour>(L, "Collider")
        .Field<&Collider::isTrigger>("isTrigger")
        .Field<&Collider::center>("center")
        .Method<&ColliderRaycast>("Raycast");
    bind::Class<eng::BoxCollider, Collider>(L, "BoxCollider").Field<&eng::BoxCollider::size>("size");
    bind::Class<eng::SphereCollider, Collider>(L, "SphereCollider")
        .Field<&eng::SphereCollider::radius>("radius");
    bind::Class<eng::CapsuleCollider, Collider>(L, "CapsuleCollider")
        .Field<&eng::CapsuleCollider::radius>("radius")
        .Field<&eng::CapsuleCollider::height>("height")
        .Field<&eng::CapsuleCollider::direction>("direction");
    bind::Class<eng::MeshCollider, Collider>(L, "MeshCollider");
}

}  // namespace navigation_wraps
