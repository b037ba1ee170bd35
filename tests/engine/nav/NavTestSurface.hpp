#pragma once
// A small walkable test surface, built with the navmesh builder:
//   - two floors, x 0..8 and x 12..20 (z 0..20, height 0), split by a gap;
//   - a bridge over the gap at z 14..20 in area 3, the only way across;
//   - a step: a platform x 2..6, z 2..6 at height 0.3, low enough to walk up;
//   - an island x 30..34, z 0..4 that no path reaches.
#include <memory>
#include <vector>

#include "engine/nav/NavMesh.hpp"
#include "engine/nav/NavMeshBuilder.hpp"

namespace test {

inline constexpr int kBridgeArea = 3;
/// Recast puts the surface up to about two cell heights above the geometry.
inline constexpr float kHeightSlack = 0.2f;

inline float FlatDistance(eng::Vector3 a, eng::Vector3 b) {
    return glm::distance(eng::Vector2(a.x, a.z), eng::Vector2(b.x, b.z));
}

inline eng::NavMeshBuildSource Quad(float x0, float z0, float x1, float z1, float y, int area = 0) {
    eng::NavMeshBuildSource s;
    s.vertices = {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}};
    s.indices = {0, 1, 2, 0, 2, 3};
    s.area = area;
    return s;
}

inline std::vector<eng::NavMeshBuildSource> TestSurfaceSources() {
    return {Quad(0, 0, 8, 20, 0), Quad(12, 0, 20, 20, 0), Quad(8, 14, 12, 20, 0, kBridgeArea),
            Quad(2, 2, 6, 6, 0.3f), Quad(30, 0, 34, 4, 0)};
}

inline eng::NavMeshBuildSettings TestSurfaceSettings() {
    eng::NavMeshBuildSettings s;
    s.cellSize = 0.2f;
    s.cellHeight = 0.05f;
    s.agentRadius = 0.4f;
    s.agentHeight = 2.f;
    s.agentClimb = 0.4f;
    return s;
}

/// Built once per process; the bytes are what a `.navmesh` asset holds.
inline const std::vector<std::uint8_t>& TestSurfaceData() {
    static const std::vector<std::uint8_t> data = [] {
        auto result = eng::NavMeshBuilder::Build(TestSurfaceSources(), TestSurfaceSettings());
        return result.ok ? result.data : std::vector<std::uint8_t>{};
    }();
    return data;
}

/// Loads the test surface and makes it the active one.
inline std::shared_ptr<eng::NavMesh> ActivateTestSurface() {
    auto surface = eng::NavMesh::Load(TestSurfaceData());
    eng::NavMesh::SetActive(surface);
    return surface;
}

}  // namespace test
