#pragma once
// Builds `.navmesh` data (Detour tile data) from walkable triangle meshes with Recast.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Math.hpp"

namespace eng {

/// One walkable mesh in world space. Area 1 ("Not Walkable") blocks instead of carrying.
struct NavMeshBuildSource {
    std::vector<Vector3> vertices;
    std::vector<int> indices;  ///< three per triangle; a triangle faces where (b - a) x (c - a) points
    int area = 0;              ///< 0 to 15
};

/// World units and degrees.
struct NavMeshBuildSettings {
    float cellSize = 0.2f;    ///< horizontal voxel size
    float cellHeight = 0.1f;  ///< vertical voxel size
    float agentRadius = 0.5f;
    float agentHeight = 2.f;
    float agentClimb = 0.4f;    ///< highest step the agent walks up
    float agentSlope = 45.f;    ///< steepest walkable slope
    float minRegionArea = 2.f;  ///< islands smaller than this (square units) are dropped
    float mergeRegionArea = 20.f;
    float edgeMaxLength = 12.f;
    float edgeMaxError = 1.3f;         ///< in cells
    float detailSampleDistance = 6.f;  ///< in cells; 0 for no height detail
    float detailSampleMaxError = 1.f;  ///< in cell heights
};

struct NavMeshBuildResult {
    bool ok = false;
    std::string error;
    std::vector<std::uint8_t> data;  ///< what NavMesh::Load reads
    int polygonCount = 0;
};

class NavMeshBuilder {
  public:
    static NavMeshBuildResult Build(const std::vector<NavMeshBuildSource>& sources,
                                    const NavMeshBuildSettings& settings);
};

}  // namespace eng
