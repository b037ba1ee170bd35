/*
 * Loads walkable surfaces from Detour tile data and answers nearest-point, path, ray and
 * triangulation queries on them. Load checks the layout of the bytes first, then builds the Detour
 * mesh and the query object that the surface owns. The static query functions forward to the one
 * active surface, which shares a process-wide state with the area names and costs. Each path, ray
 * or nearest-point query fills a fresh filter from those costs, snaps its points to the surface
 * within a search box and lets Detour or WalkRay do the rest.
 */
#include "engine/nav/NavMesh.hpp"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/Log.hpp"
#include "engine/nav/NavMeshAgent.hpp"

namespace eng {

// With 64-bit references compiled into Detour, storing one in an agent would cut off its upper
// half.
static_assert(sizeof(dtPolyRef) == sizeof(std::uint32_t), "agents keep 32-bit polygon references");

namespace {

// Limits both the polygons and the corners of a path. A longer route keeps its first 256 polygons
// and so comes out as partial.
constexpr int kMaxPathPolys = 256;
// Search nodes of one query. When they run out, findPath settles for the best polygon reached so
// far, which also ends in a partial path.
constexpr int kQueryNodes = 2048;
// How far from the surface the ends of a path or a surface ray may lie.
constexpr float kPathExtents[3] = {2.f, 4.f, 2.f};

struct SurfaceState {
    std::shared_ptr<NavMesh> active;
    std::array<std::string, NavMesh::MaxAreas> names;
    std::array<float, NavMesh::MaxAreas> costs;
    // Raised when costs are set, so whoever keeps a filled filter can compare one number instead
    // of the whole table.
    std::uint32_t costVersion = 1;

    void Defaults() {
        names.fill({});
        names[0] = "Walkable";
        names[1] = "Not Walkable";
        names[2] = "Jump";
        costs.fill(1.f);
        // Raised rather than put back to 1, or a filter filled before the reset could still look
        // current.
        ++costVersion;
    }
};

// Built on first use, so it works whatever the order of static initialization in other files.
SurfaceState& State() {
    static SurfaceState state = [] {
        SurfaceState s;
        s.Defaults();
        return s;
    }();
    return state;
}

// Detour takes points as three floats in a row, which is how glm::vec3 stores x, y and z.
const float* Ptr(const Vector3& v) {
    return &v.x;
}
Vector3 Vec(const float* p) {
    return {p[0], p[1], p[2]};
}

// Far enough for any level; near enough that Detour's squared distances stay finite.
constexpr float kMaxCoordinate = 1e6f;

/// Finite and within the coordinate range.
bool Finite(const float* v, std::size_t n) {
    // The comparison is negated because NaN fails every comparison: !(NaN <= limit) is true, so
    // NaN is refused along with infinity.
    for (std::size_t i = 0; i < n; ++i)
        if (!(std::abs(v[i]) <= kMaxCoordinate)) return false;
    return true;
}

bool InRange(const Vector3& v) {
    return Finite(&v.x, 3);
}

// Detour visits every tile cell under a search box, one by one; a box many cells wide would keep
// it busy for minutes, so such a search finds nothing.
constexpr double kMaxSearchCells = 1 << 16;
// A surface narrower than this would make even the path ends' small search box that wide.
constexpr float kMinSurfaceSize = 0.01f;

// Callers may ignore the status: ref is zeroed before anything can fail, and Detour also leaves it
// 0 when nothing lies in the box. The nearest point is meaningful only when ref is not 0.
dtStatus FindNearest(const dtNavMesh& mesh, const dtNavMeshQuery& query, const float* center,
                     const float* extents, const dtQueryFilter& filter, dtPolyRef* ref, float* nearest) {
    *ref = 0;
    const dtNavMeshParams* params = mesh.getParams();
    // The extents are half sizes, hence the 2.0; the + 2 allows for cells cut at both ends.
    // Extents of 2 over tiles 1 wide give 4 + 2 = 6 cells each way, 36 in all.
    const double across = (std::floor(2.0 * extents[0] / params->tileWidth) + 2) *
                          (std::floor(2.0 * extents[2] / params->tileHeight) + 2);
    // Negated so that a count that is not a number fails as well.
    if (!(across <= kMaxSearchCells)) return DT_FAILURE;
    return query.findNearestPoly(center, extents, &filter, ref, nearest);
}

/// Copies `count` items of T from `at`; nothing for none.
template <class T>
std::vector<T> ReadArray(const std::uint8_t* at, std::size_t count) {
    std::vector<T> out(count);
    // memcpy works at any alignment, whereas reading the bytes through a T pointer would need them
    // aligned for T. The data pointer of an empty vector may be null, so zero items skip the copy.
    if (count) std::memcpy(out.data(), at, sizeof(T) * count);
    return out;
}

/// Checks the tile layout the way Detour will read it, so that no count or index in the data
/// can make it read or write outside the buffer, and no neighbour relation can make a walk over
/// the polygons go round in circles.
bool CheckTileData(std::span<const std::uint8_t> bytes, std::string& error) {
    if (bytes.size() < sizeof(dtMeshHeader)) {
        error = "data is shorter than a tile header";
        return false;
    }
    dtMeshHeader h;
    std::memcpy(&h, bytes.data(), sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC) {
        error = "not Detour tile data (bad magic)";
        return false;
    }
    if (h.version != DT_NAVMESH_VERSION) {
        error = fmt::format("unsupported tile data version {0}", h.version);
        return false;
    }
    const int counts[] = {h.polyCount,       h.vertCount,       h.maxLinkCount,
                          h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                          h.bvNodeCount,     h.offMeshConCount, h.offMeshBase};
    // The cap of 16,777,216 keeps the section sizes below, each a count times a small struct size,
    // far from overflowing a 64-bit size_t.
    for (int c : counts)
        if (c < 0 || c > (1 << 24)) {
            error = "tile data has an impossible element count";
            return false;
        }
    if (h.polyCount == 0) {
        error = "tile data holds no polygons";
        return false;
    }
    // Detour builds its free list of links in place: with no room it writes before the array.
    if (h.maxLinkCount < 1) {
        error = "tile data has no room for polygon links";
        return false;
    }
    if (!Finite(h.bmin, 3) || !Finite(h.bmax, 3) || h.bmin[0] > h.bmax[0] || h.bmin[1] > h.bmax[1] ||
        h.bmin[2] > h.bmax[2]) {
        error = "tile data has bad bounds";
        return false;
    }
    // For a mesh made from a single tile, Detour takes the tile size from these bounds, and
    // FindNearest divides by that size.
    if (h.bmax[0] - h.bmin[0] < kMinSurfaceSize || h.bmax[2] - h.bmin[2] < kMinSurfaceSize) {
        error = "tile data is too small across to search";
        return false;
    }
    if (h.bvNodeCount > 0 && !(std::isfinite(h.bvQuantFactor) && h.bvQuantFactor > 0)) {
        error = "tile data has a bad bounding-volume scale";
        return false;
    }
    // Detour pads each section to a multiple of four bytes: 10 becomes 13 & ~3 = 12.
    auto align = [](std::size_t n) { return (n + 3) & ~std::size_t(3); };
    // The sections follow each other in this order in the data, and the offsets below are sums of
    // these sizes. A change in one size or in the order shifts everything read after it.
    const std::size_t headerSize = align(sizeof(dtMeshHeader));
    const std::size_t vertsSize = align(sizeof(float) * 3 * std::size_t(h.vertCount));
    const std::size_t polysSize = align(sizeof(dtPoly) * std::size_t(h.polyCount));
    const std::size_t linksSize = align(sizeof(dtLink) * std::size_t(h.maxLinkCount));
    const std::size_t detailMeshesSize = align(sizeof(dtPolyDetail) * std::size_t(h.detailMeshCount));
    const std::size_t detailVertsSize = align(sizeof(float) * 3 * std::size_t(h.detailVertCount));
    // A detail triangle takes four bytes: three corner indices and one byte of edge flags.
    const std::size_t detailTrisSize = align(4 * std::size_t(h.detailTriCount));
    const std::size_t bvSize = align(sizeof(dtBVNode) * std::size_t(h.bvNodeCount));
    const std::size_t offMeshSize = align(sizeof(dtOffMeshConnection) * std::size_t(h.offMeshConCount));
    const std::size_t total = headerSize + vertsSize + polysSize + linksSize + detailMeshesSize +
                              detailVertsSize + detailTrisSize + bvSize + offMeshSize;
    // Extra bytes at the end are accepted; only missing ones are an error.
    if (total > bytes.size()) {
        error = fmt::format("tile data is truncated ({0} bytes, {1} needed)", bytes.size(), total);
        return false;
    }
    // Ground polygons come first, and from offMeshBase on there is one polygon per off-mesh
    // connection: 10 polygons with base 8 need exactly 2 connections.
    if (h.offMeshBase > h.polyCount || h.polyCount - h.offMeshBase != h.offMeshConCount) {
        error = "tile data has inconsistent off-mesh connections";
        return false;
    }
    // Detour reads the detail mesh of every ground polygon without looking at the count.
    if (h.detailMeshCount != h.offMeshBase) {
        error =
            fmt::format("tile data has {0} detail meshes for {1} polygons", h.detailMeshCount, h.offMeshBase);
        return false;
    }
    const std::uint8_t* base = bytes.data();
    const std::vector<float> verts = ReadArray<float>(base + headerSize, 3 * std::size_t(h.vertCount));
    if (!Finite(verts.data(), verts.size())) {
        error = "tile data has a vertex that is not a number or out of range";
        return false;
    }
    const std::vector<dtPoly> polys =
        ReadArray<dtPoly>(base + headerSize + vertsSize, std::size_t(h.polyCount));
    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& p = polys[i];
        const bool offMesh = i >= h.offMeshBase;
        // The loops below tell the two kinds apart by index while Detour goes by type, so both
        // must agree.
        if (p.getType() != (offMesh ? DT_POLYTYPE_OFFMESH_CONNECTION : DT_POLYTYPE_GROUND)) {
            error = "tile data mixes off-mesh connections with polygons";
            return false;
        }
        // The upper limit is the size of the vertex array in dtPoly and of the buffer in WalkRay.
        // A ground polygon needs 3 corners to have an area, a connection just its 2 ends.
        if (p.vertCount > DT_VERTS_PER_POLYGON || p.vertCount < (offMesh ? 2 : 3)) {
            error = fmt::format("polygon {0} has {1} vertices", i, int(p.vertCount));
            return false;
        }
        for (int j = 0; j < p.vertCount; ++j)
            if (p.verts[j] >= h.vertCount) {
                error = fmt::format("polygon {0} names vertex {1} of {2}", i, p.verts[j], h.vertCount);
                return false;
            }
    }
    // Neighbours come in pairs over one shared edge; anything else can send a walk in circles.
    for (int i = 0; i < h.offMeshBase; ++i) {
        const dtPoly& p = polys[i];
        for (int j = 0; j < p.vertCount; ++j) {
            const unsigned short nei = p.neis[j];
            // 0 marks an outer edge, and DT_EXT_LINK an edge on the tile border; neither names a
            // polygon of this tile.
            if (nei == 0 || (nei & DT_EXT_LINK)) continue;
            // Neighbours are stored one higher than their index because 0 means none: 5 stands for
            // polygon 4.
            const int k = nei - 1;
            if (k == i || k >= h.offMeshBase) {
                error = fmt::format("polygon {0} names neighbour {1} of {2}", i, k, h.offMeshBase);
                return false;
            }
            const dtPoly& q = polys[k];
            const unsigned short a = p.verts[j], b = p.verts[(j + 1) % p.vertCount];
            bool mutual = false;
            // Both polygons wind the same way, so they run along a shared edge in opposite
            // directions: if this one goes from vertex 3 to 7, the neighbour must go from 7 to 3
            // on an edge that names this polygon.
            for (int m = 0; m < q.vertCount && !mutual; ++m)
                mutual = q.neis[m] == i + 1 && q.verts[m] == b && q.verts[(m + 1) % q.vertCount] == a;
            if (!mutual) {
                error = fmt::format("polygons {0} and {1} are not neighbours over a shared edge", i, k);
                return false;
            }
        }
    }
    std::size_t at = headerSize + vertsSize + polysSize + linksSize;
    const std::size_t detailVertsAt = at + detailMeshesSize;
    const std::vector<float> detailVerts =
        ReadArray<float>(base + detailVertsAt, 3 * std::size_t(h.detailVertCount));
    if (!Finite(detailVerts.data(), detailVerts.size())) {
        error = "tile data has a detail vertex that is not a number or out of range";
        return false;
    }
    for (int i = 0; i < h.detailMeshCount; ++i) {
        dtPolyDetail d;
        std::memcpy(&d, base + at + i * sizeof(dtPolyDetail), sizeof d);
        const dtPoly& p = polys[i];
        // Widened to size_t before adding, since a 32-bit sum of a huge base and a count could
        // wrap round to a small number and pass.
        if (std::size_t(d.vertBase) + d.vertCount > std::size_t(h.detailVertCount) ||
            std::size_t(d.triBase) + d.triCount > std::size_t(h.detailTriCount)) {
            error = fmt::format("detail mesh {0} reaches outside the detail data", i);
            return false;
        }
        // Heights and nearest points are taken from the detail triangles: a polygon needs some.
        if (d.triCount == 0) {
            error = fmt::format("detail mesh of polygon {0} has no triangles", i);
            return false;
        }
        const std::uint8_t* tris = base + detailVertsAt + detailVertsSize + std::size_t(d.triBase) * 4;
        bool boundary = false;
        for (int t = 0; t < d.triCount; ++t) {
            const std::uint8_t* tri = tris + t * 4;
            // The fourth byte holds two flag bits for each of the three edges.
            for (int e = 0; e < 3; ++e)
                boundary |= (dtGetDetailTriEdgeFlags(tri[3], e) & DT_DETAIL_EDGE_BOUNDARY) != 0;
            // Corner numbers below the polygon's vertex count mean its own vertices, and the
            // following ones its extra detail vertices. With 4 and 2 of them, 0 to 5 are valid and
            // 6 is refused.
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= p.vertCount + d.vertCount) {
                    error = fmt::format("detail triangle of polygon {0} names a missing vertex", i);
                    return false;
                }
            // Detour's nearest-edge search skips every edge of a triangle with a repeated corner.
            if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2]) {
                error = fmt::format("detail triangle of polygon {0} repeats a corner", i);
                return false;
            }
        }
        // The nearest point off a polygon is searched on its outline edges only.
        if (!boundary) {
            error = fmt::format("detail mesh of polygon {0} has no outline edge", i);
            return false;
        }
    }
    at += detailMeshesSize + detailVertsSize + detailTrisSize;
    for (int i = 0; i < h.bvNodeCount; ++i) {
        dtBVNode n;
        // A node with an index of 0 or more is a leaf that names a ground polygon. For a jump,
        // node 2 of 10 may hold -8, which leads to 10, just past the last node and so the end of
        // the walk; -9 would go beyond it.
        std::memcpy(&n, base + at + i * sizeof(dtBVNode), sizeof n);
        // A negative index is a jump forward over a subtree; it must stay inside the tree.
        if (n.i >= h.offMeshBase || (n.i < 0 && n.i < i - h.bvNodeCount)) {
            error = fmt::format("bounding-volume node {0} is out of range", i);
            return false;
        }
    }
    at += bvSize;
    for (int i = 0; i < h.offMeshConCount; ++i) {
        dtOffMeshConnection c;
        std::memcpy(&c, base + at + i * sizeof(dtOffMeshConnection), sizeof c);
        // Connection and polygon must match by position: with base 8, connection 1 belongs to
        // polygon 9.
        if (c.poly != h.offMeshBase + i) {
            error = fmt::format("off-mesh connection {0} names polygon {1}", i, c.poly);
            return false;
        }
        // The six floats are the two end points, x, y and z each.
        if (!Finite(c.pos, 6) || !std::isfinite(c.rad)) {
            error = fmt::format("off-mesh connection {0} has a point that is not a number", i);
            return false;
        }
    }
    return true;
}

int AreaBit(unsigned char area) {
    // Area 3 gives 8; an area outside the table has no bit and gives 0.
    return area < NavMesh::MaxAreas ? (1 << area) : 0;
}

struct SurfaceRay {
    float t = 0;  ///< FLT_MAX when the end lies on the surface
    Vector3 normal{0};
    // The last polygon the line was found to cross; Ray reads the height and area of the hit from
    // it.
    dtPolyRef last = 0;
};

/// Walks a straight line over the polygons from `startRef` as Detour's ray cast does, but never
/// visits more polygons than the surface has: a line crosses each convex polygon once, so a
/// longer walk means the data goes round in circles, and the walk stops where it is.
SurfaceRay WalkRay(const dtNavMesh& mesh, dtPolyRef startRef, const float* start, const float* end,
                   const dtQueryFilter& filter, int polygonCount) {
    SurfaceRay ray;
    ray.last = startRef;
    dtPolyRef current = startRef;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    // This call skips Detour's own check of the reference, so startRef must be a valid one from a
    // search on the same mesh.
    mesh.getTileAndPolyByRefUnsafe(startRef, &tile, &poly);
    float verts[DT_VERTS_PER_POLYGON * 3];
    for (int step = 0; step <= polygonCount; ++step) {
        const int nv = poly->vertCount;
        for (int i = 0; i < nv; ++i) dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
        float tmin = 0, tmax = 0;
        int segMin = -1, segMax = -1;
        // The line misses this polygon, which rounding near a corner can cause. The walk ends with
        // the distance reached so far and no normal.
        if (!dtIntersectSegmentPoly2D(start, end, verts, nv, tmin, tmax, segMin, segMax)) return ray;
        // tmax is the fraction of the line at which it leaves the polygon: 0.4 is 40 percent of
        // the way to the end. The maximum keeps rounding from moving the hit backwards.
        ray.t = std::max(ray.t, tmax);
        ray.last = current;
        // No edge is crossed on the way out, so the end point lies inside this polygon.
        if (segMax == -1) {
            ray.t = FLT_MAX;
            return ray;
        }
        dtPolyRef nextRef = 0;
        const dtMeshTile* nextTile = nullptr;
        const dtPoly* nextPoly = nullptr;
        // Looks among the links of this polygon for one that sits on the edge the line leaves by
        // and leads to a polygon the filter allows.
        for (unsigned int i = poly->firstLink; i != DT_NULL_LINK && !nextRef; i = tile->links[i].next) {
            const dtLink& link = tile->links[i];
            if (int(link.edge) != segMax) continue;
            mesh.getTileAndPolyByRefUnsafe(link.ref, &nextTile, &nextPoly);
            if (nextPoly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
            // The filter's own test is not exported by the library; it is this.
            if (!(nextPoly->flags & filter.getIncludeFlags()) || (nextPoly->flags & filter.getExcludeFlags()))
                continue;
            // Side 0xff is a link within the tile, and 0 to 255 covers the whole edge; both can be
            // crossed anywhere.
            if (link.side == 0xff || (link.bmin == 0 && link.bmax == 255)) {
                nextRef = link.ref;
                // Goes on to the loop condition, which ends the search now that nextRef is set, so
                // nextTile and nextPoly still belong to this link.
                continue;
            }
            // A link over part of a tile edge: the line must cross the linked part.
            const float* left = &tile->verts[poly->verts[link.edge] * 3];
            const float* right = &tile->verts[poly->verts[(link.edge + 1) % nv] * 3];
            // Sides 0 and 4 are the tile borders across x, where edges run along z; on the other
            // borders they run along x.
            const int axis = (link.side == 0 || link.side == 4) ? 2 : 0;
            const float s = 1.f / 255.f;
            // bmin and bmax are positions along the edge in steps of 1/255: 51 and 102 on an edge
            // 10 long mean the part from 2 to 4.
            float lmin = left[axis] + (right[axis] - left[axis]) * (link.bmin * s);
            float lmax = left[axis] + (right[axis] - left[axis]) * (link.bmax * s);
            // The edge may run toward smaller coordinates, which would turn the range round.
            if (lmin > lmax) std::swap(lmin, lmax);
            const float at = start[axis] + (end[axis] - start[axis]) * tmax;
            if (at >= lmin && at <= lmax) nextRef = link.ref;
        }
        if (!nextRef) {
            const float* va = &verts[segMax * 3];
            const float* vb = &verts[(segMax + 1 < nv ? segMax + 1 : 0) * 3];
            // The edge turned by a quarter in the ground plane: (4, 0, 0) becomes (0, 0, -4) and
            // then (0, 0, -1). An edge of no length keeps a zero normal, as normalizing it would
            // give NaN.
            Vector3 normal(vb[2] - va[2], 0, -(vb[0] - va[0]));
            ray.normal = glm::length(normal) > 0 ? glm::normalize(normal) : normal;
            return ray;
        }
        current = nextRef;
        tile = nextTile;
        poly = nextPoly;
    }
    // The step limit is used up. Since t is not FLT_MAX, Ray reports this as blocked at the
    // distance reached.
    return ray;
}

}  // namespace

// Sums the straight pieces between corners; a path with fewer than two corners has length 0.
float NavMeshPath::Length() const {
    float length = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) length += glm::distance(corners[i - 1], corners[i]);
    return length;
}

std::shared_ptr<NavMesh> NavMesh::Load(std::span<const std::uint8_t> bytes, std::string* error) {
    std::string reason;
    auto fail = [&](std::string why) -> std::shared_ptr<NavMesh> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (!CheckTileData(bytes, reason)) return fail(reason);

    // Detour keeps and frees the tile data, so it gets its own copy.
    auto* data = static_cast<unsigned char*>(dtAlloc(int(bytes.size()), DT_ALLOC_PERM));
    if (!data) return fail("out of memory");
    std::memcpy(data, bytes.data(), bytes.size());

    // From here on the destructor frees whatever has been made, so the early returns below need no
    // cleanup of the mesh or the query.
    std::shared_ptr<NavMesh> surface(new NavMesh());
    surface->mesh_ = dtAllocNavMesh();
    if (!surface->mesh_) {
        dtFree(data);
        return fail("out of memory");
    }
    dtStatus status = surface->mesh_->init(data, int(bytes.size()), DT_TILE_FREE_DATA);
    if (dtStatusFailed(status)) {
        // The mesh takes over the data only when init succeeds. After that, DT_TILE_FREE_DATA
        // makes the mesh free it, and freeing it here as well would be a double free.
        dtFree(data);
        return fail(fmt::format("Detour refused the tile data (status 0x{0:x})", status));
    }
    surface->query_ = dtAllocNavMeshQuery();
    if (!surface->query_ || dtStatusFailed(surface->query_->init(surface->mesh_, kQueryNodes)))
        return fail("could not make the surface query");

    const dtNavMesh* mesh = surface->mesh_;
    // The first tile sets the bounds outright; merging it with zero bounds would pull the origin
    // into the box.
    bool first = true;
    for (int t = 0; t < mesh->getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh->getTile(t);
        if (!tile || !tile->header) continue;
        // This total becomes the step limit of WalkRay.
        surface->polygonCount_ += tile->header->polyCount;
        Vector3 mn = Vec(tile->header->bmin), mx = Vec(tile->header->bmax);
        surface->boundsMin_ = first ? mn : glm::min(surface->boundsMin_, mn);
        surface->boundsMax_ = first ? mx : glm::max(surface->boundsMax_, mx);
        first = false;
    }
    return surface;
}

std::shared_ptr<NavMesh> NavMesh::LoadFile(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + file.string();
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Load(bytes, error);
}

NavMesh::~NavMesh() {
    // The query points into the mesh, so it goes first. Both functions accept null, which a
    // surface abandoned halfway through Load depends on.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

void NavMesh::SetActive(std::shared_ptr<NavMesh> surface) {
    // The old surface stays alive until the agents have let go of it.
    std::shared_ptr<NavMesh> old = std::move(State().active);
    State().active = std::move(surface);
    // Called after the switch, so that agents asking for the active surface get the new one, and
    // before old goes out of scope.
    NavMeshAgent::OnSurfaceChanged();
}

const std::shared_ptr<NavMesh>& NavMesh::GetActive() {
    return State().active;
}

// The surface goes first, so agents are told of the change before names and costs return to their
// defaults.
void NavMesh::Reset() {
    SetActive(nullptr);
    State().Defaults();
}

// The lowest index wins when two areas share a name, and SetAreaName does not prevent that.
// Unnamed slots are skipped, so looking up an empty name gives -1.
int NavMesh::GetAreaFromName(std::string_view name) {
    const auto& names = State().names;
    for (int i = 0; i < MaxAreas; ++i)
        if (!names[i].empty() && names[i] == name) return i;
    return -1;
}

bool NavMesh::SetAreaName(int area, std::string name) {
    if (area < 0 || area >= MaxAreas) return false;
    State().names[area] = std::move(name);
    return true;
}

std::string NavMesh::GetAreaName(int area) {
    return area >= 0 && area < MaxAreas ? State().names[area] : std::string();
}

void NavMesh::SetAreaCost(int area, float cost) {
    if (area < 0 || area >= MaxAreas) return;
    // Detour estimates the remaining cost of a path from plain distance. An area cheaper than 1
    // would make that estimate too high, and the search could miss the cheapest route, so 0.5 is
    // stored as 1.
    State().costs[area] = std::max(cost, 1.f);
    ++State().costVersion;
}

float NavMesh::GetAreaCost(int area) {
    return area >= 0 && area < MaxAreas ? State().costs[area] : 1.f;
}

std::uint32_t NavMesh::AreaCostVersion() {
    return State().costVersion;
}

bool NavMesh::InQueryRange(Vector3 point) {
    return InRange(point);
}

void NavMesh::FillFilter(dtQueryFilter& filter, int areaMask) {
    // Detour tests these bits against the flags of a polygon, not its area number, and the flags
    // are 16 bits wide: a mask of -1 arrives as 0xffff. A mask of 0 matches no polygon.
    filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
    filter.setExcludeFlags(0);
    const auto& costs = State().costs;
    for (int i = 0; i < MaxAreas; ++i) filter.setAreaCost(i, costs[i]);
}

bool NavMesh::SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) {
    // Cleared before the surface is looked up, so a failed call does not leave the result of an
    // earlier one.
    hit = {};
    const auto& surface = GetActive();
    return surface && surface->Sample(sourcePosition, hit, maxDistance, areaMask);
}

bool NavMesh::CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path) {
    path.ClearCorners();
    const auto& surface = GetActive();
    return surface && surface->FindPath(sourcePosition, targetPosition, areaMask, path);
}

bool NavMesh::Raycast(Vector3 sourcePosition, Vector3 targetPosition, NavMeshHit& hit, int areaMask) {
    hit = {};
    const auto& surface = GetActive();
    // With no surface the ray is blocked where it starts, the same answer Ray gives for a start
    // off the surface.
    if (!surface) {
        hit.position = sourcePosition;
        hit.distance = 0;
        hit.hit = true;
        return true;
    }
    return surface->Ray(sourcePosition, targetPosition, hit, areaMask);
}

NavMeshTriangulation NavMesh::CalculateTriangulation() {
    const auto& surface = GetActive();
    return surface ? surface->Triangulate() : NavMeshTriangulation{};
}

bool NavMesh::Sample(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) const {
    hit = {};
    // Points far outside any level would overflow Detour's distances.
    if (!(maxDistance > 0) || !InRange(sourcePosition)) return false;
    dtQueryFilter filter;
    FillFilter(filter, areaMask);
    // Detour walks every tile cell under the search box: no box reaches past the surface.
    float extents[3];
    // The box need reach no further than the far side of the bounds, plus 1 for margin. At x = 5
    // in bounds from 0 to 10, a maxDistance of 100 shrinks to 5 + 1 = 6.
    for (int i = 0; i < 3; ++i)
        extents[i] = std::min(maxDistance, std::max(std::abs(sourcePosition[i] - boundsMin_[i]),
                                                    std::abs(sourcePosition[i] - boundsMax_[i])) +
                                               1.f);
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(FindNearest(*mesh_, *query_, Ptr(sourcePosition), extents, filter, &ref, nearest)) ||
        !ref)
        return false;
    Vector3 point = Vec(nearest);
    float distance = glm::distance(point, sourcePosition);
    // The search volume is a box, so its corners lie farther away than maxDistance: with 2 on each
    // axis, up to 3.46.
    if (distance > maxDistance) return false;
    unsigned char area = 0;
    mesh_->getPolyArea(ref, &area);
    hit.position = point;
    hit.distance = distance;
    hit.mask = AreaBit(area);
    hit.hit = true;
    return true;
}

bool NavMesh::FindPath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask,
                       NavMeshPath& path) const {
    // Cleared at once, so a false result does not leave the corners of an earlier path.
    path.ClearCorners();
    if (!InRange(sourcePosition) || !InRange(targetPosition)) return false;
    dtQueryFilter filter;
    FillFilter(filter, areaMask);
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    // Both ends are snapped to the surface, so the path starts and ends at these points and not at
    // the given positions.
    FindNearest(*mesh_, *query_, Ptr(sourcePosition), kPathExtents, filter, &startRef, start);
    FindNearest(*mesh_, *query_, Ptr(targetPosition), kPathExtents, filter, &endRef, end);
    if (!startRef || !endRef) return false;

    dtPolyRef polys[kMaxPathPolys];
    int polyCount = 0;
    dtStatus status =
        query_->findPath(startRef, endRef, start, end, &filter, polys, &polyCount, kMaxPathPolys);
    if (dtStatusFailed(status) || polyCount == 0) return false;
    // When the target cannot be reached, findPath still succeeds and returns the way to the
    // polygon it found nearest, so the last entry tells whether the path is complete.
    bool partial = polys[polyCount - 1] != endRef;
    if (partial) {
        // Stop at the point of the last reachable polygon nearest to the target.
        float clamped[3];
        if (dtStatusSucceed(query_->closestPointOnPoly(polys[polyCount - 1], end, clamped, nullptr)))
            dtVcopy(end, clamped);
    }
    float straight[kMaxPathPolys * 3];
    int cornerCount = 0;
    // Pulls the chain of polygons tight into the corner points where the path bends, with start
    // and end included. Each corner takes three floats in the buffer.
    status = query_->findStraightPath(start, end, polys, polyCount, straight, nullptr, nullptr, &cornerCount,
                                      kMaxPathPolys);
    if (dtStatusFailed(status) || cornerCount == 0) return false;
    path.corners.reserve(cornerCount);
    for (int i = 0; i < cornerCount; ++i) path.corners.push_back(Vec(straight + 3 * i));
    path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    return true;
}

bool NavMesh::Ray(Vector3 sourcePosition, Vector3 targetPosition, NavMeshHit& hit, int areaMask) const {
    hit = {};
    dtQueryFilter filter;
    FillFilter(filter, areaMask);
    dtPolyRef startRef = 0;
    float start[3];
    // A position out of range skips the search, which leaves startRef at 0 and leads to the
    // blocked answer below.
    if (InRange(sourcePosition) && InRange(targetPosition))
        FindNearest(*mesh_, *query_, Ptr(sourcePosition), kPathExtents, filter, &startRef, start);
    if (!startRef) {
        // Not on the surface: blocked where it stands.
        hit.position = sourcePosition;
        hit.distance = 0;
        hit.hit = true;
        return true;
    }
    // The walk goes by x and z only, so the height of the target does not matter; the start height
    // fills the gap.
    float end[3] = {targetPosition.x, start[1], targetPosition.z};
    const SurfaceRay ray = WalkRay(*mesh_, startRef, start, end, filter, polygonCount_);
    bool blocked = ray.t != FLT_MAX;
    // An unblocked ray goes the whole way, so FLT_MAX must not reach the multiplication below.
    float t = blocked ? ray.t : 1.f;
    Vector3 s = Vec(start);
    Vector3 point = s + (Vec(end) - s) * t;
    dtPolyRef last = ray.last;
    float height = point.y;
    // Takes the true surface height under the point. If Detour has none for it, the start height
    // stays.
    if (dtStatusSucceed(query_->getPolyHeight(last, Ptr(point), &height))) point.y = height;
    unsigned char area = 0;
    mesh_->getPolyArea(last, &area);
    hit.position = point;
    hit.normal = blocked ? ray.normal : Vector3(0);
    // Measured in the ground plane: a ray up a ramp reports the flat distance, not the length of
    // the slope.
    hit.distance = glm::distance(Vector2(s.x, s.z), Vector2(point.x, point.z));
    hit.mask = AreaBit(area);
    hit.hit = blocked;
    return blocked;
}

NavMeshTriangulation NavMesh::Triangulate() const {
    NavMeshTriangulation out;
    const dtNavMesh* mesh = mesh_;
    for (int t = 0; t < mesh->getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh->getTile(t);
        if (!tile || !tile->header) continue;
        // The vertices of all tiles share one list, so the indices of each tile are shifted by
        // what was there before it.
        const int base = static_cast<int>(out.vertices.size());
        for (int v = 0; v < tile->header->vertCount; ++v) out.vertices.push_back(Vec(tile->verts + 3 * v));
        const int detailBase = static_cast<int>(out.vertices.size());
        for (int v = 0; v < tile->header->detailVertCount; ++v)
            out.vertices.push_back(Vec(tile->detailVerts + 3 * v));
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& p = tile->polys[i];
            if (p.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
            // Uses the same numbering as the detail triangles. For a polygon with 4 vertices and
            // vertBase 6, corner 5 is detail vertex 6 + (5 - 4) = 7, and corner 2 is the third
            // vertex of the polygon itself.
            auto index = [&](unsigned char k, const dtPolyDetail* d) {
                return k < p.vertCount ? base + p.verts[k]
                                       : detailBase + int(d->vertBase) + (k - p.vertCount);
            };
            if (tile->detailMeshes && i < tile->header->detailMeshCount) {
                const dtPolyDetail* d = &tile->detailMeshes[i];
                for (int k = 0; k < d->triCount; ++k) {
                    const unsigned char* tri = &tile->detailTris[(d->triBase + k) * 4];
                    for (int c = 0; c < 3; ++c) out.indices.push_back(index(tri[c], d));
                    // One entry per triangle, so areas stays a third as long as indices.
                    out.areas.push_back(p.getArea());
                }
            } else {
                // Without detail data the convex polygon is cut into a fan from its first vertex:
                // four corners give 0-1-2 and 0-2-3.
                for (int k = 2; k < p.vertCount; ++k) {
                    out.indices.insert(out.indices.end(),
                                       {base + p.verts[0], base + p.verts[k - 1], base + p.verts[k]});
                    out.areas.push_back(p.getArea());
                }
            }
        }
    }
    return out;
}

}  // namespace eng
