#pragma once
// The navigation surface: Detour tile data loaded from a `.navmesh` asset, the area names and
// the queries that scripts and agents make on it. One surface is active for the whole process.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.hpp"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace eng {

/// Result of a surface query. `mask` is the area bit of the polygon at `position`.
struct NavMeshHit {
    Vector3 position{0};
    Vector3 normal{0};
    float distance = std::numeric_limits<float>::infinity();
    int mask = 0;
    bool hit = false;
};

enum class NavMeshPathStatus { PathComplete = 0, PathPartial = 1, PathInvalid = 2 };

/// A path as corner points, from the start to the end (or to the nearest reachable point).
class NavMeshPath {
  public:
    std::vector<Vector3> corners;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;

    void ClearCorners() {
        corners.clear();
        status = NavMeshPathStatus::PathInvalid;
    }
    /// Sum of the distances between consecutive corners (0 with fewer than two).
    float Length() const;
};

/// The surface as plain triangles (debug views, OBJ export).
struct NavMeshTriangulation {
    std::vector<Vector3> vertices;
    std::vector<int> indices;  ///< three per triangle
    std::vector<int> areas;    ///< one per triangle
};

class NavMesh {
  public:
    /// Area mask that lets every area through.
    static constexpr int AllAreas = -1;
    /// Areas are kept as polygon flag bits, so there are 16 of them.
    static constexpr int MaxAreas = 16;

    /// From Detour tile data (as NavMeshBuilder writes it). The bytes are checked before Detour
    /// reads them; bad data gives null and the reason in `error`.
    static std::shared_ptr<NavMesh> Load(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
    static std::shared_ptr<NavMesh> LoadFile(const std::filesystem::path& file, std::string* error = nullptr);
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // --- the process-wide surface (main thread only) ---
    /// Replaces the active surface (null removes it); agents are placed again at once.
    static void SetActive(std::shared_ptr<NavMesh> surface);
    static const std::shared_ptr<NavMesh>& GetActive();
    /// Removes the surface and puts area names and costs back to their defaults (tests, shutdown).
    static void Reset();

    /// Index of a named area ("Walkable" is 0, "Not Walkable" 1, "Jump" 2); -1 when unknown.
    static int GetAreaFromName(std::string_view name);
    /// Names an area index (0 to 15); false for an index out of range.
    static bool SetAreaName(int area, std::string name);
    static std::string GetAreaName(int area);
    /// Cost factor of walking through an area, at least 1 (default 1).
    static void SetAreaCost(int area, float cost);
    static float GetAreaCost(int area);

    /// Nearest surface point within maxDistance (world units) of sourcePosition, restricted to
    /// the areas of areaMask.
    static bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask);
    /// Path between two points near the surface; true for complete and partial paths.
    static bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask,
                              NavMeshPath& path);
    /// Walks a straight line on the surface; true when an edge stops it before the target
    /// (hit.position is then the stop point and hit.normal the edge's normal).
    static bool Raycast(Vector3 sourcePosition, Vector3 targetPosition, NavMeshHit& hit, int areaMask);
    static NavMeshTriangulation CalculateTriangulation();

    // --- the same queries on this surface, active or not ---
    bool Sample(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) const;
    bool FindPath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path) const;
    bool Ray(Vector3 sourcePosition, Vector3 targetPosition, NavMeshHit& hit, int areaMask) const;
    NavMeshTriangulation Triangulate() const;
    /// Bounds of the surface data.
    Vector3 GetBoundsMin() const { return boundsMin_; }
    Vector3 GetBoundsMax() const { return boundsMax_; }
    int GetPolygonCount() const { return polygonCount_; }

    // --- for the agents, tools and benchmarks that talk to Detour directly ---
    dtNavMesh* GetDetourMesh() const { return mesh_; }
    dtNavMeshQuery* GetQuery() const { return query_; }
    /// Whether a point is finite and near enough for surface queries (farther ones find nothing:
    /// Detour's squared distances would overflow).
    static bool InQueryRange(Vector3 point);
    /// Sets the filter's included flags from the mask and its costs from the area costs.
    static void FillFilter(dtQueryFilter& filter, int areaMask);
    /// Changes whenever an area cost changes, so cached filters know to refresh.
    static std::uint32_t AreaCostVersion();

  private:
    NavMesh() = default;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    Vector3 boundsMin_{0};
    Vector3 boundsMax_{0};
    int polygonCount_ = 0;
};

}  // namespace eng
