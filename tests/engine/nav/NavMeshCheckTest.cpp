// Tile data that Detour would read out of bounds, write over, or walk in circles is refused with
// a reason. Each case mutates a real surface made with the builder.
#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/nav/NavMesh.hpp"
#include "engine/nav/NavTestSurface.hpp"

using namespace eng;

namespace {

// Rounds up to a multiple of four, because Detour pads each section of a tile to four bytes and
// the offsets below must land where it looks: 5 becomes 8, while 8 stays 8.
std::size_t Align(std::size_t n) {
    return (n + 3) & ~std::size_t(3);
}

/// The sections of tile data as Detour lays them out, read from and written to a byte copy.
struct Tile {
    // A copy of the good data, made anew for each case, so one mutation does not carry over into
    // the next.
    std::vector<std::uint8_t> bytes;
    // Returns a copy, so a changed count takes effect only after setHeader. The offset methods
    // read the header again on each call, which means a new count moves the sections that follow
    // it.
    dtMeshHeader header() const {
        dtMeshHeader h;
        std::memcpy(&h, bytes.data(), sizeof h);
        return h;
    }
    void setHeader(const dtMeshHeader& h) { std::memcpy(bytes.data(), &h, sizeof h); }
    // The vertices sit between the header and the polygons, three floats or 12 bytes each.
    std::size_t polys() const {
        return Align(sizeof(dtMeshHeader)) + Align(12 * std::size_t(header().vertCount));
    }
    std::size_t links() const { return polys() + Align(sizeof(dtPoly) * std::size_t(header().polyCount)); }
    std::size_t detailMeshes() const {
        return links() + Align(sizeof(dtLink) * std::size_t(header().maxLinkCount));
    }
    std::size_t detailVerts() const {
        return detailMeshes() + Align(sizeof(dtPolyDetail) * std::size_t(header().detailMeshCount));
    }
    // Two sections lie between the detail vertices and the tree: the vertices at 12 bytes each and
    // the detail triangles at 4 bytes each, padded separately.
    std::size_t bvTree() const {
        const dtMeshHeader h = header();
        return detailVerts() + Align(12 * std::size_t(h.detailVertCount)) +
               Align(4 * std::size_t(h.detailTriCount));
    }
    // `at` counts bytes from the start of the tile and `i` counts elements of T. The copy goes
    // through memcpy because the bytes hold no real T objects. Nothing checks the range, so the
    // caller must pass an element that exists.
    template <class T>
    T get(std::size_t at, int i) const {
        T v;
        std::memcpy(&v, bytes.data() + at + i * sizeof(T), sizeof v);
        return v;
    }
    template <class T>
    void set(std::size_t at, int i, const T& v) {
        std::memcpy(bytes.data() + at + i * sizeof(T), &v, sizeof v);
    }
    // Later sections slide down by n bytes. The header must be given the matching count, or the
    // offsets no longer fit the bytes.
    void erase(std::size_t at, std::size_t n) {
        bytes.erase(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + n));
    }
};

/// Finds a polygon edge with an inner neighbour: (polygon, edge).
std::pair<int, int> InnerEdge(const Tile& t) {
    // Stops at offMeshBase, since off-mesh connections are stored after the ground polygons. In
    // `neis`, 0 means a border, DT_EXT_LINK marks an edge to another tile, and any other value is
    // a neighbour's index plus one.
    for (int i = 0; i < t.header().offMeshBase; ++i) {
        const dtPoly p = t.get<dtPoly>(t.polys(), i);
        for (int j = 0; j < p.vertCount; ++j)
            if (p.neis[j] != 0 && !(p.neis[j] & DT_EXT_LINK)) return {i, j};
    }
    // Polygon -1 means that no inner edge was found. It must not be used as an index.
    return {-1, -1};
}

struct Case {
    const char* what;
    std::function<void(Tile&)> mutate;
    // Looked up as a substring of the error, so it has to match the wording that NavMesh::Load
    // uses.
    const char* reason;  ///< a word of the refusal
};

// An ASSERT inside a mutation leaves only that lambda. The test still goes on to load the tile,
// then reports both failures.
const Case kCases[] = {
    {"every detail mesh without triangles",
     [](Tile& t) {
         for (int i = 0; i < t.header().detailMeshCount; ++i) {
             auto d = t.get<dtPolyDetail>(t.detailMeshes(), i);
             d.triCount = 0;
             t.set(t.detailMeshes(), i, d);
         }
     },
     "triangles"},
    {"one detail mesh without triangles",
     [](Tile& t) {
         // The header's triangle total stays as it was, so the refusal has to come from the record
         // of the mesh itself.
         auto d = t.get<dtPolyDetail>(t.detailMeshes(), 0);
         d.triCount = 0;
         t.set(t.detailMeshes(), 0, d);
     },
     "triangles"},
    {"no detail meshes, layout without them",
     [](Tile& t) {
         auto h = t.header();
         // The size is taken while the count is still in the header copy. The section is then cut
         // out together with its count, so the tile's length still adds up and the missing meshes
         // are what is left to refuse.
         const std::size_t at = t.detailMeshes(),
                           n = Align(sizeof(dtPolyDetail) * std::size_t(h.detailMeshCount));
         h.detailMeshCount = 0;
         t.setHeader(h);
         t.erase(at, n);
     },
     "detail meshes"},
    {"no room for links, layout without them",
     [](Tile& t) {
         auto h = t.header();
         // Same order as for the detail meshes: measure the section, zero the count, then cut the
         // bytes.
         const std::size_t at = t.links(), n = Align(sizeof(dtLink) * std::size_t(h.maxLinkCount));
         h.maxLinkCount = 0;
         t.setHeader(h);
         t.erase(at, n);
     },
     "links"},
    {"bounds that are not a number",
     [](Tile& t) {
         auto h = t.header();
         // Every ordered comparison with NaN is false, so a check written only as "min greater
         // than max" would let this through.
         h.bmin[0] = std::nanf("");
         t.setHeader(h);
     },
     "bounds"},
    {"bounds upside down",
     [](Tile& t) {
         auto h = t.header();
         std::swap(h.bmin[1], h.bmax[1]);
         t.setHeader(h);
     },
     "bounds"},
    {"a vertex that is not a number",
     [](Tile& t) { t.set(Align(sizeof(dtMeshHeader)), 1, std::numeric_limits<float>::infinity()); },
     "vertex"},
    {"a detail vertex that is not a number",
     [](Tile& t) {
         // Without a detail vertex, the write below would land in the section that follows.
         ASSERT_GT(t.header().detailVertCount, 0);
         t.set(t.detailVerts(), 0, std::nanf(""));
     },
     "detail vertex"},
    {"a vertex far outside any level", [](Tile& t) { t.set(Align(sizeof(dtMeshHeader)), 0, 3e7f); },
     "vertex"},
    {"a detail triangle that repeats a corner",
     [](Tile& t) {
         const auto d = t.get<dtPolyDetail>(t.detailMeshes(), 0);
         const std::size_t tris = t.detailVerts() + Align(12 * std::size_t(t.header().detailVertCount));
         // A detail triangle is four bytes: three corner numbers and a byte of edge flags.
         // `triBase` is the index of the mesh's first triangle.
         auto tri = t.get<std::array<std::uint8_t, 4>>(tris, int(d.triBase));
         tri[1] = tri[0];
         t.set(tris, int(d.triBase), tri);
     },
     "repeats a corner"},
    {"a detail mesh without outline edges",
     [](Tile& t) {
         const auto d = t.get<dtPolyDetail>(t.detailMeshes(), 0);
         const std::size_t tris = t.detailVerts() + Align(12 * std::size_t(t.header().detailVertCount));
         for (int k = 0; k < d.triCount; ++k) {
             auto tri = t.get<std::array<std::uint8_t, 4>>(tris, int(d.triBase) + k);
             // The fourth byte says which edges lie on the polygon's outline. With it zero in
             // every triangle of this mesh, a search for the nearest outline edge has nothing to
             // choose from.
             tri[3] = 0;
             t.set(tris, int(d.triBase) + k, tri);
         }
     },
     "no outline edge"},
    {"a bounding-volume jump of INT_MIN",
     [](Tile& t) {
         ASSERT_GT(t.header().bvNodeCount, 0);
         auto n = t.get<dtBVNode>(t.bvTree(), 0);
         // A negative `i` tells the tree walk how many nodes to skip, and Detour negates it to get
         // the step. INT_MIN has no positive counterpart in an int, so that negation overflows.
         n.i = INT_MIN;
         t.set(t.bvTree(), 0, n);
     },
     "bounding-volume"},
    {"a bounding-volume jump past the end of the tree",
     [](Tile& t) {
         const int count = t.header().bvNodeCount;
         auto n = t.get<dtBVNode>(t.bvTree(), count - 1);
         // From the last node, count - 1, a skip of 2 lands on count + 1. A skip of 1 would land
         // exactly on the end.
         n.i = -2;
         t.set(t.bvTree(), count - 1, n);
     },
     "bounding-volume"},
    {"a bounding-volume scale that is not a number",
     [](Tile& t) {
         auto h = t.header();
         // Query boxes are multiplied by this factor and turned into integers, and NaN has no
         // integer value.
         h.bvQuantFactor = std::nanf("");
         t.setHeader(h);
     },
     "bounding-volume"},
    {"a polygon that is its own neighbour (the ray cast would never end)",
     [](Tile& t) {
         auto [i, j] = InnerEdge(t);
         ASSERT_GE(i, 0);
         auto p = t.get<dtPoly>(t.polys(), i);
         // Neighbours are stored as index plus one, so i + 1 names polygon i itself. For polygon 0
         // that is the value 1.
         p.neis[j] = static_cast<unsigned short>(i + 1);
         t.set(t.polys(), i, p);
     },
     "neighbour"},
    {"a neighbour that does not name the polygon back",
     [](Tile& t) {
         auto [i, j] = InnerEdge(t);
         ASSERT_GE(i, 0);
         auto p = t.get<dtPoly>(t.polys(), i);
         // Takes off the one to get the neighbour's index. Polygon i keeps naming k, while each
         // edge of k that named i becomes a border, so the link goes one way only.
         const int k = p.neis[j] - 1;
         auto q = t.get<dtPoly>(t.polys(), k);
         for (int m = 0; m < q.vertCount; ++m)
             if (q.neis[m] == i + 1) q.neis[m] = 0;
         t.set(t.polys(), k, q);
     },
     "neighbours"},
    {"a neighbour past the polygons",
     [](Tile& t) {
         auto [i, j] = InnerEdge(t);
         auto p = t.get<dtPoly>(t.polys(), i);
         // Stored as index plus one, this names index polyCount, one past the last polygon.
         p.neis[j] = static_cast<unsigned short>(t.header().polyCount + 1);
         t.set(t.polys(), i, p);
     },
     "neighbour"},
};

TEST(NavMeshCheck, RefusesDataDetourCannotReadSafely) {
    const auto& good = test::TestSurfaceData();
    ASSERT_FALSE(good.empty());
    std::string error;
    // The untouched data has to load first. Otherwise a refusal below would say nothing about the
    // mutation.
    ASSERT_NE(NavMesh::Load(good, &error), nullptr) << error;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Tile tile{good};
        c.mutate(tile);
        // Clears the previous reason, so a refusal that writes none cannot pass on the text of an
        // earlier case.
        error.clear();
        EXPECT_EQ(NavMesh::Load(tile.bytes, &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// Inputs the fuzzer found, kept as they were found.
TEST(NavMeshCheck, RefusesWhatTheFuzzerFound) {
    // Must hold the root of the source tree, because the data files are opened by a path built
    // from it. The test fails if it is unset.
    const char* root = std::getenv("VOR_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const struct {
        const char* file;
        const char* reason;
    } found[] = {
        {"fuzz-repeated-detail-corner.navmesh",
         "repeats a corner"},                                 // a null read in the nearest-point search
        {"fuzz-no-outline-edge.navmesh", "no outline edge"},  // the same, off the polygon
        {"fuzz-thin-bounds.navmesh", "too small across"},  // 5e-9 deep: a search walks a billion tile cells
    };
    for (const auto& f : found) {
        SCOPED_TRACE(f.file);
        std::string error;
        EXPECT_EQ(NavMesh::LoadFile(std::string(root) + "/tests/engine/nav/data/" + f.file, &error), nullptr);
        EXPECT_NE(error.find(f.reason), std::string::npos) << error;
    }
}

TEST(NavMeshCheck, QueriesFarOutsideAnyLevelFindNothing) {
    // Detour clamps a far query box onto the surface's edge, then its squared distances overflow
    // and its nearest-edge search comes back with nothing to read.
    NavMesh::SetActive(NavMesh::Load(test::TestSurfaceData()));
    ASSERT_NE(NavMesh::GetActive(), nullptr);
    const float inf = std::numeric_limits<float>::infinity();
    // Not all of these overflow: 2e6 squared is 4e12, which a float holds easily, yet that point
    // must find nothing even with a radius of 1e30.
    const Vector3 far[] = {
        {1e20f, 0, 1e20f}, {-1e20f, 1e20f, 0}, {inf, 0, 0}, {std::nanf(""), 0, 0}, {2e6f, 0, 10}};
    for (const Vector3& p : far) {
        SCOPED_TRACE(Math::ToString(p));
        NavMeshHit hit;
        EXPECT_FALSE(NavMesh::SamplePosition(p, hit, 1e30f, NavMesh::AllAreas));
        EXPECT_FALSE(NavMesh::SamplePosition(p, hit, 2.f, NavMesh::AllAreas));
        NavMeshPath path;
        EXPECT_FALSE(NavMesh::CalculatePath(p, {4, 0, 10}, NavMesh::AllAreas, path));
        EXPECT_FALSE(NavMesh::CalculatePath({4, 0, 10}, p, NavMesh::AllAreas, path));
        // Raycast returns true when the ray is stopped, so a start off the surface counts as
        // blocked, not as a clear view.
        EXPECT_TRUE(NavMesh::Raycast(p, {4, 0, 10}, hit, NavMesh::AllAreas)) << "blocked where it stands";
    }
    // A huge search radius from a point on the surface still finds the surface.
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({4, 1, 10}, hit, inf, NavMesh::AllAreas));
    // The active surface is shared by the whole process and there is no fixture here to clear it
    // for the next test.
    NavMesh::Reset();
}

}  // namespace
