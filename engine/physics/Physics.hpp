#pragma once
// Ray casts against every enabled collider of the scene.
#include <limits>
#include <vector>

#include "engine/physics/Collider.hpp"

namespace eng {

enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

class Physics {
  public:
    static constexpr int IgnoreRaycastLayer = 1 << 2;
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr int AllLayers = -1;
    /// Whether queries that say UseGlobal hit trigger colliders.
    static inline bool queriesHitTriggers = true;

    /// Nearest hit along the ray within maxDistance (world units) among colliders whose object's
    /// layer is in layerMask.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// One hit per collider, nearest first.
    static std::vector<RaycastHit> RaycastAll(
        Vector3 origin, Vector3 direction, float maxDistance = std::numeric_limits<float>::infinity(),
        int layerMask = DefaultRaycastLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Reads every collider's transform into the collision world (queries do it themselves).
    static void SyncTransforms();
    /// Colliders in the collision world now.
    static std::size_t ColliderCount();
};

}  // namespace eng
