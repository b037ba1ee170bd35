/*
 * Checks how a walkable object turns placed points into sub-meshes, and how those are merged and
 * exported. Points go into the object's list in local space while current holds the indices of the
 * sub-mesh being built; CreateMesh fans triangles over them and records the indices in subPoints.
 * A sub-mesh has to be created before its points are added. Combine then welds the sub-meshes into
 * one mesh, logs the triangles before and after, and writes an OBJ file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Settings.hpp"
#include "src/navigation/NavMeshManager.hpp"
#include "src/navigation/NavMeshObject.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

using namespace eng;
using namespace NavMeshExtension;

namespace {

struct NavMeshObjectTest : ::testing::Test {
    NavMeshObject* Make(Vector3 at = Vector3(0)) {
        GameObject* go = GameObject::Create("Walkable");
        go->transform()->SetPosition(at);
        return go->AddComponent<NavMeshObject>();
    }
    test::TestWorld world;
};

// The fan runs forwards and then backwards with the opposite winding, so the surface has both
// sides. Four points give 0 1 2, 0 2 3 and then 0 3 2, 0 2 1.
TEST_F(NavMeshObjectTest, FanRule) {
    NavMeshObject* o = Make();
    struct Case {
        std::vector<int> indices;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{0, 1}, {}},
        {{0, 1, 2}, {0, 1, 2, 0, 2, 1}},
        {{0, 1, 2, 3}, {0, 1, 2, 0, 2, 3, 0, 3, 2, 0, 2, 1}},
        {{0, 1, 2, 3, 4}, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 3, 0, 3, 2, 0, 2, 1}},
        // A given list fans from its first three entries onwards.
        {{5, 6, 7, 8}, {5, 6, 7, 5, 7, 8, 5, 8, 7, 5, 7, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.indices));
        EXPECT_EQ(o->RecalculateTriangles(c.indices), c.expected);
        if (!c.indices.empty()) {
            // A fan over n points has n - 2 triangles, doubled for the two sides, with 3 entries
            // apiece: 6n - 12. Four points give 12, two give 0, and one would give -6, hence the
            // clamp.
            EXPECT_EQ(c.expected.size(), std::size_t(std::max<int>(0, 6 * int(c.indices.size()) - 12)));
        }
    }
    // The values are out of order so that a result built from them, instead of from their
    // positions, would fail.
    o->current = {7, 3, 9, 1};  // without a list: positions 0..n-1 of current
    EXPECT_EQ(o->RecalculateTriangles(), (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 2, 0, 2, 1}));
}

TEST_F(NavMeshObjectTest, PlacingPointsBuildsTheSubMesh) {
    // The object starts far from the points, so its move to the first one can't be missed.
    NavMeshObject* o = Make({100, 100, 100});
    GameObject* child = o->CreateSubMesh();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetName(), "New SubMesh");
    EXPECT_EQ(child->transform()->GetParent(), o->transform());
    ASSERT_NE(o->subMesh, nullptr);
    EXPECT_EQ(o->subMesh->name, "SubMesh");
    EXPECT_EQ(child->GetComponent<MeshFilter>()->sharedMesh, o->subMesh);

    o->AddPoint(Vector3(2, 0, 2));
    // With yOffset left at its default the object ends up 0.015 above the point.
    EXPECT_TRUE(Math::Approximately(o->transform()->GetPosition(), Vector3(2, 0.015f, 2)))
        << "the first point moves the object";
    EXPECT_TRUE(Math::Approximately(o->list[0], Vector3(0)));
    o->AddPoint(Vector3(2, 0, 4));
    EXPECT_TRUE(Math::Approximately(o->list[1], Vector3(0, 0, 2))) << "points are kept in local space";
    o->CreateMesh();
    EXPECT_TRUE(o->subMesh->vertices.empty()) << "two points make no mesh";

    o->AddPoint(Vector3(4, 0, 4));
    o->CreateMesh();
    EXPECT_EQ(o->subMesh->triangles.size(), 6u);
    o->AddPoint(Vector3(4, 0, 2));
    o->CreateMesh();
    // A second CreateMesh rebuilds the same sub-mesh: 6 * 4 - 12 = 12 entries over four vertices,
    // with nothing left from the three-point version. For the same reason subPoints holds a single
    // record below.
    EXPECT_EQ(o->subMesh->triangles.size(), 12u);
    EXPECT_EQ(o->subMesh->vertices.size(), 4u);
    EXPECT_EQ(o->subMesh->uv, (std::vector<Vector2>{{0, 0}, {1, 1}, {0, 0}, {1, 1}}));
    EXPECT_EQ(o->subMesh->normals.size(), 4u);
    EXPECT_EQ(o->current, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(o->subPoints.size(), 1u);
    EXPECT_EQ(o->subPoints[0].list, (std::vector<int>{0, 1, 2, 3}));

    // An integer argument selects an existing point by index instead of placing a new one. An
    // index outside the list logs an error and leaves current as it was.
    o->AddPoint(99);
    EXPECT_TRUE(world.Logs().Contains(LogType::Error, "no point 99"));
    EXPECT_EQ(o->current.size(), 4u);
}

TEST_F(NavMeshObjectTest, SubMeshTakesTheSharedMaterialAndVisibility) {
    GameObject* root = GameObject::Create("NavMeshes");
    auto* manager = root->AddComponent<NavMeshManager>();
    manager->meshMaterial = std::make_shared<Material>(Material{"navmesh"});
    manager->rendererToggle = false;
    GameObject* go = GameObject::Create("Walkable");
    go->transform()->SetParent(root->transform());
    auto* o = go->AddComponent<NavMeshObject>();
    auto* renderer = o->CreateSubMesh()->GetComponent<MeshRenderer>();
    EXPECT_EQ(renderer->sharedMaterial, manager->meshMaterial);
    EXPECT_FALSE(renderer->GetEnabled());

    // With a renderer on the object itself, both the material and the visibility come from there,
    // so the manager's switched-off toggle no longer applies.
    auto* own = go->AddComponent<MeshRenderer>();
    own->sharedMaterial = std::make_shared<Material>(Material{"own"});
    renderer = o->CreateSubMesh()->GetComponent<MeshRenderer>();
    EXPECT_EQ(renderer->sharedMaterial, own->sharedMaterial) << "the object's own renderer comes first";
    EXPECT_TRUE(renderer->GetEnabled());
}

TEST_F(NavMeshObjectTest, CombineWeldsSharedPointsAndExportsObj) {
    test::TempDir dir;
    // The settings are one shared instance, which is why the test clears them at its end. Nothing
    // here creates the export directory, so the export has to.
    Settings::Instance().Set("navmesh_export_dir", (dir.path() / "export").string());

    NavMeshObject* o = Make({10, 0, 0});
    // Without the offset the points keep height 0, which lets them be compared with plain
    // coordinates below.
    o->yOffset = 0;
    o->CreateSubMesh();
    for (Vector3 p : {Vector3(10, 0, 0), Vector3(10, 0, 2), Vector3(12, 0, 2), Vector3(12, 0, 0)})
        o->AddPoint(p);
    o->CreateMesh();
    o->CreateSubMesh();
    o->AddPoint(3);  // shares the border points 3 and 2 with the first sub-mesh
    o->AddPoint(2);
    o->AddPoint(Vector3(14, 0, 2));
    o->AddPoint(Vector3(14, 0, 0));
    o->CreateMesh();
    EXPECT_EQ(o->subPoints.size(), 2u);

    // Clearing the log here makes sure that the messages found later come from Combine.
    world.Logs().Clear();
    o->Combine();
    auto filters = o->gameObject()->GetComponentsInChildren<MeshFilter>();
    ASSERT_EQ(filters.size(), 2u);
    std::shared_ptr<Mesh> mesh = filters[0]->sharedMesh;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->name, "SubMesh");
    EXPECT_TRUE(o->current.empty());
    ASSERT_EQ(mesh->vertices.size(), 6u) << "8 vertices, two of them shared";
    // Welding renumbers the triangle entries but drops none: 12 from the first fan and 12 from the
    // second.
    EXPECT_EQ(mesh->triangles.size(), 24u);
    for (std::size_t i = 0; i < mesh->vertices.size(); ++i)
        for (std::size_t j = i + 1; j < mesh->vertices.size(); ++j)
            EXPECT_NE(mesh->vertices[i], mesh->vertices[j]);
    // Every triangle still joins the same three places as before the weld.
    const std::vector<Vector3> world_before = {{10, 0, 0}, {10, 0, 2}, {12, 0, 2}, {12, 0, 0},
                                               {12, 0, 0}, {12, 0, 2}, {14, 0, 2}, {14, 0, 0}};
    const std::vector<int> fan = {0, 1, 2, 0, 2, 3, 0, 3, 2, 0, 2, 1};
    for (std::size_t t = 0; t < mesh->triangles.size(); ++t) {
        // Entry 13 is fan[1] = 1 in the second sub-mesh, so 1 + 4 = 5, the shared point (12, 0,
        // 2).
        int original = fan[t % 12] + (t < 12 ? 0 : 4);
        Vector3 now = o->transform()->TransformPoint(mesh->vertices[mesh->triangles[t]]);
        EXPECT_TRUE(Math::Approximately(now, world_before[original])) << "entry " << t;
    }
    EXPECT_TRUE(world.Logs().Contains("BEFORE tris: 0, 1, 2"));
    EXPECT_TRUE(world.Logs().Contains("AFTER tris: "));
    EXPECT_TRUE(world.Logs().Contains("SubMeshwriting!!"));

    std::ifstream in(dir.path() / "export" / "SubMesh.obj");
    ASSERT_TRUE(in) << "exported";
    std::stringstream text;
    text << in.rdbuf();
    std::string obj = text.str();
    EXPECT_EQ(obj.rfind("g SubMesh\n", 0), 0u);
    int vertexLines = 0, lineRecords = 0;
    std::istringstream lines(obj);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("v ", 0) == 0) ++vertexLines;
        if (line.rfind("l ", 0) == 0) ++lineRecords;
    }
    EXPECT_EQ(vertexLines, 6);
    // The line records join neighbouring vertices in an open chain, 1-2 up to 5-6, so six vertices
    // need five of them. OBJ indices start at 1.
    EXPECT_EQ(lineRecords, 5);
    // The first point is at local zero while the object stands at x 10, so -10 also shows that
    // world positions are written.
    EXPECT_NE(obj.find("v -10 0 0\n"), std::string::npos) << "x is mirrored";
    EXPECT_NE(obj.find("\n\n\nl 1 2\n"), std::string::npos);
    EXPECT_NE(obj.find("l 5 6\n"), std::string::npos);
    Settings::Instance().Clear();
}

}  // namespace
