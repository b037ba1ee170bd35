/*
 * Checks sampling, paths, ray casts, area settings and triangulation against one small surface
 * whose floors, gap, bridge, step and island give the expected numbers. The fixture makes that
 * surface active before a test and resets the navmesh afterwards, because the active surface and
 * the area names are state shared by the whole process. Two tests at the end do without the
 * fixture: one loads damaged copies of the tile bytes, the other hands bad geometry to the
 * builder.
 */
#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine/nav/NavMesh.hpp"
#include "engine/nav/NavMeshBuilder.hpp"
#include "engine/nav/NavTestSurface.hpp"

using namespace eng;

namespace {

struct NavMeshTest : ::testing::Test {
    void SetUp() override {
        // Checked before activation, so a failed build is reported as such and not as a failed
        // load.
        ASSERT_FALSE(test::TestSurfaceData().empty()) << "the test surface did not build";
        surface = test::ActivateTestSurface();
        ASSERT_NE(surface, nullptr);
    }
    // Drops the active surface and the area names a test has set, which would otherwise reach the
    // next test.
    void TearDown() override { NavMesh::Reset(); }
    // A share of its own, so the mesh object stays alive when a test resets the navmesh or sets no
    // active surface.
    std::shared_ptr<NavMesh> surface;
};

// Masks hold one bit per area number: area 0 gives 1, and the bridge's area 3 gives 8.
constexpr int kWalkable = 1 << 0;
constexpr int kBridge = 1 << test::kBridgeArea;

TEST_F(NavMeshTest, AreaNamesAndCosts) {
    EXPECT_EQ(NavMesh::GetAreaFromName("Walkable"), 0);
    EXPECT_EQ(NavMesh::GetAreaFromName("Not Walkable"), 1);
    EXPECT_EQ(NavMesh::GetAreaFromName("Jump"), 2);
    // An unknown name gives -1, which must not be used as a shift when building a mask.
    EXPECT_EQ(NavMesh::GetAreaFromName("Swamp"), -1);
    EXPECT_TRUE(NavMesh::SetAreaName(test::kBridgeArea, "Bridge"));
    EXPECT_EQ(NavMesh::GetAreaFromName("Bridge"), test::kBridgeArea);
    EXPECT_FALSE(NavMesh::SetAreaName(16, "Out of range"));
    NavMesh::SetAreaCost(4, 0.5f);
    EXPECT_EQ(NavMesh::GetAreaCost(4), 1.f) << "costs below 1 would break the path search's estimate";
    // Removes the name given above and lets go of the active surface. TearDown calls it again, so
    // a second reset in a row has to work too.
    NavMesh::Reset();
    EXPECT_EQ(NavMesh::GetAreaFromName("Bridge"), -1);
    EXPECT_EQ(NavMesh::GetActive(), nullptr);
}

TEST_F(NavMeshTest, SamplePositionWithinAndOutsideRadius) {
    struct Case {
        Vector3 point;
        float radius;
        int mask;
        bool found;
        // Read only when `found` is true. The misses carry a 0 that is not compared.
        float height;
    };
    // The floors end 0.4, the agent radius, short of their geometry, at x 7.6 and 12.4. From x =
    // 10 both edges are therefore 2.4 away: out of reach with radius 1, within reach with radius
    // 3.
    const Case cases[] = {
        {{4, 1, 10}, 2, NavMesh::AllAreas, true, 0},      // above the floor
        {{4, 1, 10}, 0.5f, NavMesh::AllAreas, false, 0},  // floor is 1 below: too far
        {{10, 0, 5}, 1, NavMesh::AllAreas, false, 0},     // in the gap, far from both edges
        {{10, 0, 5}, 3, NavMesh::AllAreas, true, 0},      // the gap's edge is within reach
        {{4, 2, 4}, 2, NavMesh::AllAreas, true, 0.3f},    // on the step
        {{10, 0, 17}, 1, kWalkable, false, 0},            // the bridge is not "Walkable"
        {{10, 0, 17}, 1, kBridge, true, 0},
        {{4, 0, 10}, 2, kBridge, false, 0},            // no bridge near the left floor
        {{32, 0, 2}, 1, kWalkable, true, 0},           // the island
        {{4, 0, 10}, 0, NavMesh::AllAreas, false, 0},  // no radius, no search
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Math::ToString(c.point) + " r=" + std::to_string(c.radius) +
                     " mask=" + std::to_string(c.mask));
        NavMeshHit hit;
        EXPECT_EQ(NavMesh::SamplePosition(c.point, hit, c.radius, c.mask), c.found);
        // The return value and the flag in the hit must agree, on a miss as well, even though
        // `hit` is a fresh object here.
        EXPECT_EQ(hit.hit, c.found);
        if (!c.found) continue;
        EXPECT_NEAR(hit.position.y, c.height, test::kHeightSlack);
        EXPECT_LE(hit.distance, c.radius);
        // The distance is measured in all three axes. A point 1 above the floor is thus about 1
        // away, although it lies straight over it.
        EXPECT_NEAR(hit.distance, glm::distance(hit.position, c.point), 1e-4f);
        EXPECT_NE(hit.mask & c.mask, 0);
    }
}

TEST_F(NavMeshTest, SampleReportsTheAreaBitOfThePoint) {
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({10, 0, 17}, hit, 1, NavMesh::AllAreas));
    // The mask in the result is the bit of the area under the point, not the mask of the query,
    // which was AllAreas.
    EXPECT_EQ(hit.mask, kBridge);
    ASSERT_TRUE(NavMesh::SamplePosition({4, 0, 10}, hit, 1, NavMesh::AllAreas));
    EXPECT_EQ(hit.mask, kWalkable);
}

TEST_F(NavMeshTest, PathGoesAroundTheGapOverTheBridge) {
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({2, 0, 4 + 6}, {18, 0, 10}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    // Start and end alone would be two corners, so a third proves at least one bend.
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(path.corners.front().x, 2, 1e-3f);
    EXPECT_NEAR(path.corners.back().x, 18, 1e-3f);
    bool crossesOnBridge = false;
    for (std::size_t i = 1; i < path.corners.size(); ++i) {
        // Every segment that spans the gap's x range must lie on the bridge.
        const Vector3 a = path.corners[i - 1], b = path.corners[i];
        // Picks segments that cross the middle of the gap, from below 9 to above 11. The lower z
        // of the two ends must then be 14 or more, which keeps the whole straight segment on the
        // bridge's side.
        if (std::min(a.x, b.x) < 9 && std::max(a.x, b.x) > 11) {
            EXPECT_GE(std::min(a.z, b.z), 14.f);
            crossesOnBridge = true;
        }
        // Catches a corner inside the gap whose segments are too short to count as a crossing
        // above.
        if (a.x >= 8 && a.x <= 12) {
            EXPECT_GE(a.z, 14.f);
        }
    }
    EXPECT_TRUE(crossesOnBridge);
    // Even cutting the corners at (8, 14) and (12, 14) takes about 7.2 + 4 + 7.2 = 18.4.
    EXPECT_GT(path.Length(), 18.f) << "straight across would be 16";
}

TEST_F(NavMeshTest, PathWithoutTheBridgeAreaIsPartial) {
    NavMeshPath path;
    // An unreachable target is no failure: the call returns true with a path that goes as far as
    // it can, so a caller has to look at the status as well.
    ASSERT_TRUE(NavMesh::CalculatePath({2, 0, 10}, {18, 0, 10}, kWalkable, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
    EXPECT_LT(path.corners.back().x, 8.f) << "stops on the left floor";
}

TEST_F(NavMeshTest, PathToTheIslandIsPartialAndFromNowhereFails) {
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({18, 0, 2}, {32, 0, 2}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
    // Reuses the path from the call above on purpose. A failed search must clear the old corners
    // and not leave them to be followed.
    EXPECT_FALSE(NavMesh::CalculatePath({50, 0, 50}, {18, 0, 2}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
    EXPECT_TRUE(path.corners.empty());
}

TEST_F(NavMeshTest, PathUpTheStep) {
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({1, 0, 10}, {4, 0.3f, 4}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    EXPECT_NEAR(path.corners.back().y, 0.3f, test::kHeightSlack);
    // The slack of 0.2 alone would accept an end at height 0.1. Comparing with the first corner
    // shows that the path really climbs the step of 0.3, which is below the agent's climb of 0.4.
    EXPECT_GT(path.corners.back().y, path.corners.front().y + 0.2f);
}

TEST_F(NavMeshTest, RaycastStopsAtTheGapEdge) {
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::Raycast({2, 0, 10}, {18, 0, 10}, hit, NavMesh::AllAreas));
    EXPECT_TRUE(hit.hit);
    EXPECT_NEAR(hit.position.x, 7.6f, 0.25f) << "the floor ends at 8 less the agent radius";
    // The ray runs along x from 2, so a stop near 7.6 gives a distance of about 5.6.
    EXPECT_NEAR(hit.distance, hit.position.x - 2, 1e-3f);
    // The normal points back from the edge towards the start of the ray.
    EXPECT_NEAR(hit.normal.x, -1, 1e-3f);

    EXPECT_FALSE(NavMesh::Raycast({2, 0, 10}, {6, 0, 12}, hit, NavMesh::AllAreas));
    EXPECT_FALSE(hit.hit);
    // A ray that is not stopped reports its target as the position.
    EXPECT_NEAR(hit.position.x, 6, 1e-3f);
    // On the bridge a Walkable-only ray is stopped where the bridge begins.
    EXPECT_TRUE(NavMesh::Raycast({6, 0, 17}, {14, 0, 17}, hit, kWalkable));
    EXPECT_NEAR(hit.position.x, 8, 0.25f);
    // The same ray with all areas goes through, so it was the area that stopped it above and not a
    // gap in the surface.
    EXPECT_FALSE(NavMesh::Raycast({6, 0, 17}, {14, 0, 17}, hit, NavMesh::AllAreas));
}

TEST_F(NavMeshTest, QueriesWithoutASurfaceFindNothing) {
    // The fixture still holds the mesh, so these queries have to fail for lack of an active
    // surface alone.
    NavMesh::SetActive(nullptr);
    NavMeshHit hit;
    NavMeshPath path;
    EXPECT_FALSE(NavMesh::SamplePosition({4, 0, 10}, hit, 5, NavMesh::AllAreas));
    EXPECT_FALSE(NavMesh::CalculatePath({2, 0, 10}, {6, 0, 10}, NavMesh::AllAreas, path));
    EXPECT_TRUE(NavMesh::CalculateTriangulation().indices.empty());
}

TEST_F(NavMeshTest, TriangulationCoversTheAreas) {
    NavMeshTriangulation tri = NavMesh::CalculateTriangulation();
    ASSERT_FALSE(tri.indices.empty());
    // Each triangle has three indices and one area.
    EXPECT_EQ(tri.indices.size(), tri.areas.size() * 3);
    // The cast turns a negative index into a huge number, so this one comparison covers both ends
    // of the range.
    for (int i : tri.indices) ASSERT_LT(std::size_t(i), tri.vertices.size());
    // Areas are listed by number, here 3, not as mask bits.
    EXPECT_NE(std::find(tri.areas.begin(), tri.areas.end(), test::kBridgeArea), tri.areas.end());
}

TEST(NavMeshLoad, RejectsBadData) {
    // Each kind of damage below is done to a new copy of these bytes, so one refusal cannot come
    // from an earlier change.
    std::vector<std::uint8_t> good = test::TestSurfaceData();
    ASSERT_FALSE(good.empty());
    std::string error;
    EXPECT_NE(NavMesh::Load(good, &error), nullptr) << error;

    std::vector<std::uint8_t> empty;
    EXPECT_EQ(NavMesh::Load(empty, &error), nullptr);

    auto magic = good;
    // Flipping all bits of the byte changes it whatever its value was.
    magic[0] ^= 0xff;
    EXPECT_EQ(NavMesh::Load(magic, &error), nullptr);
    EXPECT_NE(error.find("magic"), std::string::npos);

    auto truncated = good;
    truncated.resize(good.size() / 2);
    EXPECT_EQ(NavMesh::Load(truncated, &error), nullptr);
    EXPECT_NE(error.find("truncated"), std::string::npos);

    // A count that would make Detour read far past the end of the buffer.
    auto counts = good;
    dtMeshHeader header;
    std::memcpy(&header, counts.data(), sizeof header);
    // 1 << 20 vertices of 12 bytes would take over 12 million bytes, far more than the tile holds.
    header.vertCount = 1 << 20;
    std::memcpy(counts.data(), &header, sizeof header);
    EXPECT_EQ(NavMesh::Load(counts, &error), nullptr);

    // A polygon naming a vertex that does not exist.
    auto index = good;
    // Read again, because the local header still carries the huge vertex count from the case
    // above.
    std::memcpy(&header, index.data(), sizeof header);
    // Polygons follow the header and the vertices, each padded to four bytes.
    std::size_t polys = ((sizeof(dtMeshHeader) + 3) & ~std::size_t(3)) +
                        ((12 * std::size_t(header.vertCount) + 3) & ~std::size_t(3));
    dtPoly poly;
    std::memcpy(&poly, index.data() + polys, sizeof poly);
    // Valid vertex numbers end at vertCount - 1.
    poly.verts[0] = static_cast<unsigned short>(header.vertCount + 5);
    std::memcpy(index.data() + polys, &poly, sizeof poly);
    EXPECT_EQ(NavMesh::Load(index, &error), nullptr);
    EXPECT_NE(error.find("vertex"), std::string::npos);
}

TEST(NavMeshBuild, ReportsBadInput) {
    NavMeshBuildSettings settings = test::TestSurfaceSettings();
    EXPECT_FALSE(NavMeshBuilder::Build({}, settings).ok);
    auto bad = test::Quad(0, 0, 4, 4, 0);
    // The quad has vertices 0 to 3, so 9 names none. The two further indices complete the
    // triangle, which leaves the missing vertex as the only fault in the list.
    bad.indices.push_back(9);
    bad.indices.push_back(0);
    bad.indices.push_back(1);
    auto result = NavMeshBuilder::Build({bad}, settings);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("missing vertex"), std::string::npos);
    // A surface narrower than the agent leaves nothing to walk on.
    settings.agentRadius = 3;
    // With radius 3 the surface loses 3 from each side, and a quad 4 wide has only 2 on either
    // side of its middle.
    EXPECT_FALSE(NavMeshBuilder::Build({test::Quad(0, 0, 4, 4, 0)}, settings).ok);
    // "Not Walkable" geometry carries nothing.
    EXPECT_FALSE(NavMeshBuilder::Build({test::Quad(0, 0, 8, 8, 0, 1)}, test::TestSurfaceSettings()).ok);
}

}  // namespace
