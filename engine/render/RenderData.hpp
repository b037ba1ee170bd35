#pragma once
// Registration of the render data kinds with the type registry, so that templates and scripts
// can add them by name: "Renderer" (abstract), "MeshRenderer", "SkinnedMeshRenderer",
// "ParticleSystemRenderer", "TrailRenderer", "ParticleSystem", and the image effects.
//
// Template fields:
//   renderers:       "materials": [material, ...] (see Material::FromJson), "sortingLayerName",
//                    "sortingOrder"; trails add "startWidth", "endWidth", "time"
//   "ParticleSystem": "duration", "loop", "startDelay", "startLifetime", "startSize",
//                    "startSpeed", "startColor", "playOnAwake", "simulationSpace" (0/1/2 or
//                    "Local"/"World"/"Custom"), "shape": {"enabled", "shapeType" (number or
//                    "Box", "Sphere", "Cone", ...), "box", "radius", "angle"}
#include <span>
#include <string_view>

namespace eng {

/// Safe to call more than once.
void RegisterRenderDataTypes();

/// The built-in shapes a "mesh" or "sharedMesh" may name instead of a .mesh asset ("Box",
/// "Cube", "Sphere", "Capsule", "Plane", "Quad"; letter case ignored).
std::span<const std::string_view> PrimitiveMeshNames();
bool IsPrimitiveMeshName(std::string_view name);

}  // namespace eng
