/*
 * Turns triangle meshes into one Detour navigation tile by running the Recast stages in a fixed
 * order within a single call. Input is checked first, then voxelised, filtered, compacted, eroded
 * by the agent's radius, split into regions, traced into contours and cut into polygons with
 * height detail. Later stages read what earlier ones produced, and a failing step returns at once
 * with a reason. Area numbers are shifted up by one on the way in and back down on the way out.
 */
#include "engine/nav/NavMeshBuilder.hpp"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <memory>

#include "engine/core/Log.hpp"
#include "engine/nav/NavMesh.hpp"

namespace eng {

namespace {

/// Recast's log goes to the engine log as warnings (errors only: the build reports progress too).
class BuildContext : public rcContext {
  public:
    BuildContext() : rcContext(true) {}
    std::string lastError;

  protected:
    void doLog(const rcLogCategory category, const char* message, const int length) override {
        // Keeps just the latest error text and drops other categories. A negative length is
        // clamped to 0, since as a size_t it would become a huge count.
        if (category == RC_LOG_ERROR) lastError.assign(message, std::size_t(std::max(length, 0)));
    }
};

// Recast objects have to go back through their own free functions, not delete. With these owners,
// an early return in Build releases whatever was allocated so far.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, Deleter<rcHeightfield, rcFreeHeightField>>;
using Compact =
    std::unique_ptr<rcCompactHeightfield, Deleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using Contours = std::unique_ptr<rcContourSet, Deleter<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, Deleter<rcPolyMesh, rcFreePolyMesh>>;
using Detail = std::unique_ptr<rcPolyMeshDetail, Deleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// Recast area 0 is "nothing to walk on", so our area a travels as a + 1 through the build.
constexpr unsigned char kNotWalkable = 1;
unsigned char RecastArea(int area) {
    return static_cast<unsigned char>(area + 1);
}

}  // namespace

NavMeshBuildResult NavMeshBuilder::Build(const std::vector<NavMeshBuildSource>& sources,
                                         const NavMeshBuildSettings& s) {
    NavMeshBuildResult result;
    auto fail = [&](std::string why) {
        result.ok = false;
        result.error = std::move(why);
        return result;
    };
    // Written as !(x > 0) so that NaN is refused along with zero and negatives; both cell sizes
    // are divisors further down.
    if (!(s.cellSize > 0) || !(s.cellHeight > 0) || !(s.agentHeight > 0) || s.agentRadius < 0 ||
        s.agentClimb < 0)
        return fail("cell sizes and agent height must be positive, radius and climb not negative");

    bool any = false;
    float bmin[3] = {0, 0, 0}, bmax[3] = {0, 0, 0};
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto& src = sources[i];
        if (src.area < 0 || src.area >= NavMesh::MaxAreas)
            return fail(fmt::format("mesh {0}: area {1} is not 0 to 15", i, src.area));
        if (src.indices.size() % 3 != 0)
            return fail(fmt::format("mesh {0}: index count is not a multiple of 3", i));
        // Bad indices have to be caught before Recast reads vertices through them. Passing also
        // proves that a mesh with indices has at least one vertex, which makes vertices[0] below
        // valid.
        for (int index : src.indices)
            if (index < 0 || std::size_t(index) >= src.vertices.size())
                return fail(fmt::format("mesh {0}: index {1} names a missing vertex", i, index));
        if (src.indices.empty()) continue;
        float mn[3], mx[3];
        rcCalcBounds(&src.vertices[0].x, int(src.vertices.size()), mn, mx);
        for (int k = 0; k < 3; ++k) {
            // The first mesh with triangles sets the box outright; merging it with the initial
            // zeros would stretch the grid to the world origin.
            bmin[k] = any ? std::min(bmin[k], mn[k]) : mn[k];
            bmax[k] = any ? std::max(bmax[k], mx[k]) : mx[k];
        }
        any = true;
    }
    if (!any) return fail("no triangles to build from");

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Recast wants whole cells, rounded against the agent: height and radius up, climb down. With
    // the defaults, height 2 / 0.1 gives 20 cells, climb 0.4 / 0.1 gives 4, and radius 0.5 / 0.2 =
    // 2.5 becomes 3.
    cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = int(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = int(s.edgeMaxLength / cfg.cs);
    cfg.maxSimplificationError = s.edgeMaxError;
    cfg.minRegionArea = int(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = int(s.mergeRegionArea / (cfg.cs * cfg.cs));
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : cfg.cs * s.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
    rcVcopy(cfg.bmin, bmin);
    rcVcopy(cfg.bmax, bmax);
    // Room above the highest surface for the agent to stand.
    cfg.bmax[1] += s.agentHeight;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // The product is taken in double because two large ints could overflow before the comparison.
    // The limit equals 8192 x 8192 cells, about 1638 units a side at a cell size of 0.2.
    if (cfg.width <= 0 || cfg.height <= 0 || double(cfg.width) * cfg.height > 64.0 * 1024 * 1024)
        return fail(
            fmt::format("grid of {0} x {1} cells is empty or too large for one tile", cfg.width, cfg.height));

    BuildContext ctx;
    auto error = [&](const char* step) {
        return fail(ctx.lastError.empty() ? std::string(step) + " failed"
                                          : std::string(step) + ": " + ctx.lastError);
    };

    Heightfield solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return error("heightfield");
    for (const auto& src : sources) {
        const int triCount = int(src.indices.size() / 3);
        if (triCount == 0) continue;
        std::vector<unsigned char> areas(std::size_t(triCount), 0);
        const float* verts = &src.vertices[0].x;
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, int(src.vertices.size()),
                                src.indices.data(), triCount, areas.data());
        // Not Walkable meshes are rasterised with the null area rather than skipped, so they still
        // fill voxels.
        for (auto& a : areas)
            if (a != RC_NULL_AREA) a = src.area == kNotWalkable ? RC_NULL_AREA : RecastArea(src.area);
        if (!rcRasterizeTriangles(&ctx, verts, int(src.vertices.size()), src.indices.data(), areas.data(),
                                  triCount, *solid, cfg.walkableClimb))
            return error("rasterising");
    }
    // The low-hanging filter can make a span walkable again when it lies within climb of a
    // walkable one beneath it. It runs first because, run last, it could undo what the ledge and
    // headroom filters removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    Compact chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return error("compact heightfield");
    solid.reset();
    // Erosion pulls walkable space back from its edges by the agent's radius, so paths can be
    // planned for the agent's centre. The distance field must be built after it, and regions are
    // grown from that field.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return error("erosion");
    if (!rcBuildDistanceField(&ctx, *chf)) return error("distance field");
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return error("regions");

    Contours cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return error("contours");
    PolyMesh pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return error("polygon mesh");
    Detail dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return error("detail mesh");
    // Recast treats an empty polygon mesh as success, so the case is caught here.
    if (pmesh->npolys == 0) return fail("nothing is walkable for an agent of this size");

    // Back to our area numbers; each area is also a flag bit so masks can filter queries.
    for (int i = 0; i < pmesh->npolys; ++i) {
        // A polygon marked 4 goes back to area 3 and gets flag 1 << 3 = 8. Numbers past the range
        // fall back to area 0, which keeps the shift within the 16-bit flags.
        int area = pmesh->areas[i] == RC_NULL_AREA ? 0 : pmesh->areas[i] - 1;
        if (area >= NavMesh::MaxAreas) area = 0;
        pmesh->areas[i] = static_cast<unsigned char>(area);
        pmesh->flags[i] = static_cast<unsigned short>(1u << area);
    }

    // The params borrow pointers into pmesh and dmesh, so both have to stay alive until the tile
    // data is created. Members left at zero mean tile 0, 0 and no off-mesh links.
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size))
        return fail("Detour could not make tile data (too many vertices?)");
    result.data.assign(data, data + size);
    dtFree(data);
    result.polygonCount = pmesh->npolys;
    result.ok = true;
    return result;
}

}  // namespace eng
