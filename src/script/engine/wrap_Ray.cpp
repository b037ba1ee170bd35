#include "engine/physics/Ray.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineWraps.hpp"

namespace script::engine_wraps {
namespace {

using eng::Ray;
using eng::Vector3;

Ray NewRay(Vector3 origin, Vector3 direction) {
    return Ray(origin, direction);
}
Vector3 RayOrigin(const Ray& r) {
    return r.origin;
}
Vector3 RayDirection(const Ray& r) {
    return r.direction;
}
void SetRayOrigin(Ray& r, Vector3 v) {
    r.origin = v;
}
void SetRayDirection(Ray& r, Vector3 v) {
    r.direction = eng::Math::Normalize(v);
}
Vector3 RayPoint(const Ray& r, float distance) {
    return r.GetPoint(distance);
}

}  // namespace

// Cameras make rays and ray casts take them, so the value kind belongs to the engine's core set.
void RegisterRay(lua_State* L) {
    bind::Class<Ray>(L, "Ray")
        .Static<&NewRay>("New")
        .Property<&RayOrigin, &SetRayOrigin>("origin")
        .Property<&RayDirection, &SetRayDirection>("direction")
        .Method<&RayPoint>("GetPoint");
}

}  // namespace script::engine_wraps
