/*
 * Casts rays at box, sphere, capsule and mesh colliders placed so that the expected distance can
 * be worked out by hand. The fixture builds one game object per collider, and the tests then vary
 * layers, triggers, enabled state, position and size between casts to see that each query answers
 * for the current scene. The later tests cover refused meshes and colliders created from JSON
 * templates, including meshes given by a shape name. Colliders stay in the scene for the rest of a
 * test, so some are switched off before the next ray is cast.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Prefab.hpp"
#include "engine/nav/NavigationTypes.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/PrimitiveColliders.hpp"
#include "support/TestWorld.hpp"

using namespace eng;

namespace {

struct RaycastTest : ::testing::Test {
    // Puts one component on a new object of its own and returns the component. The object is
    // reached through it, as the tests do to change its layer or remove it.
    template <class T>
    T* Make(const char* name, Vector3 at, int layer = 0) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        go->SetLayer(layer);
        return go->AddComponent<T>();
    }
    // A square 20 units wide centred on the y axis. The height comes from the object's position,
    // while the vertices themselves stay at 0.
    MeshCollider* Ground(float y) {
        auto* mesh = Make<MeshCollider>("ground", {0, y, 0});
        // Faces up: (b - a) x (c - a) points to +y.
        mesh->SetMesh({{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}}, {0, 1, 2, 0, 2, 3});
        return mesh;
    }
    test::TestWorld world;
};

// Points and distances of rays cast from 1000 units away are compared with a wider 1e-2.
constexpr float kEps = 1e-3f;

TEST_F(RaycastTest, NearestHitWithPointNormalAndDistance) {
    auto* near = Make<BoxCollider>("near", {0, 0, 5});
    auto* far = Make<BoxCollider>("far", {0, 0, 10});
    // Two deep at z = 10, so its front face is at 9. The near box keeps its default size of 1 and
    // starts at 4.5.
    far->size = {4, 4, 2};
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, near);
    EXPECT_EQ(hit.transform(), near->transform());
    EXPECT_NEAR(hit.distance, 4.5f, kEps);
    EXPECT_NEAR(glm::distance(hit.point, Vector3(0, 0, 4.5f)), 0, kEps);
    EXPECT_NEAR(glm::distance(hit.normal, Vector3(0, 0, -1)), 0, kEps);

    auto all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1});
    ASSERT_EQ(all.size(), 2u);
    // Expects the hits nearest first, although the order comes from the distance and not from
    // anything the caller asks for.
    EXPECT_EQ(all[0].collider, near);
    EXPECT_EQ(all[1].collider, far);
    EXPECT_NEAR(all[1].distance, 9, kEps);

    // The near face is at 4.5, just past this limit.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 4.4f)) << "beyond maxDistance";
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, hit)) << "behind the origin";
    // A zero vector cannot be normalised, so the query has to answer with no hit.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit)) << "no direction";
}

TEST_F(RaycastTest, ShapesCentresAndScale) {
    auto* sphere = Make<SphereCollider>("sphere", {3, 0, 0});
    sphere->radius = 1;
    // The offset is added to the object's position: the centre is at (3, 2, 0), and with radius 1
    // a ray along y = 2 meets the sphere at x = 2.
    sphere->center = {0, 2, 0};
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 2, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider, sphere);
    EXPECT_NEAR(hit.distance, 2, kEps);
    EXPECT_NEAR(glm::distance(hit.normal, Vector3(-1, 0, 0)), 0, kEps);
    // At y = 0 the ray passes 2 below the centre, outside the radius of 1.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit)) << "the centre moved the sphere up";

    auto* capsule = Make<CapsuleCollider>("capsule", {0, 0, -6});
    capsule->radius = 0.5f;
    // The height includes the round caps, so a ray from y = 10 reaches the top at 1.5 after 8.5.
    capsule->height = 3;  // along y: from -1.5 to 1.5
    ASSERT_TRUE(Physics::Raycast({0, 10, -6}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, capsule);
    EXPECT_NEAR(hit.distance, 8.5f, kEps);
    EXPECT_NEAR(glm::distance(hit.normal, Vector3(0, 1, 0)), 0, kEps);

    auto* box = Make<BoxCollider>("scaled", {0, 0, 20});
    box->transform()->SetLocalScale({1, 1, 4});
    box->transform()->SetEulerAngles({0, 90, 0});  // the long side now lies along x
    ASSERT_TRUE(Physics::Raycast({-10, 0, 20}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider, box);
    // Scaled to 4 and turned, the box spans x from -2 to 2, which is 8 from the start. Without the
    // turn it would be 9.5.
    EXPECT_NEAR(hit.distance, 8, kEps);
    EXPECT_NEAR(glm::distance(hit.normal, Vector3(-1, 0, 0)), 0, kEps);
}

TEST_F(RaycastTest, LayerMasksTriggersAndDisabledColliders) {
    // On layer 8, with the far box on layer 0, so a mask can take out one and leave the other.
    auto* near = Make<BoxCollider>("near", {0, 0, 5}, 8);
    auto* far = Make<BoxCollider>("far", {0, 0, 10});
    RaycastHit hit;
    struct Case {
        const char* what;
        int mask;
        QueryTriggerInteraction triggers;
        bool nearIsTrigger;
        // Null means that the ray must hit nothing.
        Collider* expected;
    };
    const Case cases[] = {
        {"all layers", Physics::AllLayers, QueryTriggerInteraction::UseGlobal, false, near},
        {"layer 8 masked out", ~(1 << 8), QueryTriggerInteraction::UseGlobal, false, far},
        {"only layer 8", 1 << 8, QueryTriggerInteraction::UseGlobal, false, near},
        {"no layers", 0, QueryTriggerInteraction::UseGlobal, false, nullptr},
        {"triggers hit by default", Physics::AllLayers, QueryTriggerInteraction::UseGlobal, true, near},
        {"triggers ignored", Physics::AllLayers, QueryTriggerInteraction::Ignore, true, far},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for each case, since the same box serves them all and would keep the state of the
        // previous one.
        near->isTrigger = c.nearIsTrigger;
        bool found = Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, c.mask, c.triggers);
        EXPECT_EQ(found, c.expected != nullptr);
        if (found) {
            EXPECT_EQ(hit.collider, c.expected);
        }
    }
    near->isTrigger = true;
    // This switch is global. It decides only for queries that use UseGlobal, and the Collide query
    // below still hits the trigger. It must be set back to true before the test ends, or later
    // tests would run with it off.
    Physics::queriesHitTriggers = false;
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, far);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, Physics::AllLayers,
                                 QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider, near);
    Physics::queriesHitTriggers = true;
    near->isTrigger = false;

    // The "Ignore Raycast" layer is left out unless asked for.
    far->gameObject()->SetLayer(2);
    // Takes the near box out, so only the layer of the far one decides the next two results.
    near->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    // Naming AllLayers is what brings the layer in; the default mask used above leaves it out.
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, Physics::AllLayers));
    // Back on an ordinary layer, so that the miss below can only come from the object being
    // inactive.
    far->gameObject()->SetLayer(0);
    far->gameObject()->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    // A disabled collider and one on an inactive object both leave the count, not just the results
    // of the query.
    EXPECT_EQ(Physics::ColliderCount(), 0u);
    near->SetEnabled(true);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    // Destroys the box together with its object, so `near` must not be used after this.
    GameObject::DestroyImmediate(near->gameObject());
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
}

TEST_F(RaycastTest, MovedObjectsAreSyncedBeforeTheQuery) {
    auto* box = Make<BoxCollider>("box", {0, 0, 5});
    RaycastHit hit;
    // Casts once before the change, so the physics side already holds the old position and size
    // when they are altered.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    box->transform()->SetPosition({0, 0, 8});
    box->size = {1, 1, 3};
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    // The front face is at 8 - 1.5 = 6.5. A missed size would give 7.5, a missed position 3.5, and
    // neither change 4.5, so the number tells which one was not synced.
    EXPECT_NEAR(hit.distance, 6.5f, kEps);
}

TEST_F(RaycastTest, MeshHitsFrontFacesFromFarAway) {
    Ground(-3);
    RaycastHit hit;
    // An endless ray from high above, as the ground snap casts it.
    ASSERT_TRUE(Physics::Raycast({2, 1000, 3}, {0, -1, 0}, hit));
    // From 1000 down to the ground at -3.
    EXPECT_NEAR(hit.distance, 1003, 1e-2f);
    EXPECT_NEAR(glm::distance(hit.point, Vector3(2, -3, 3)), 0, 1e-2f);
    EXPECT_NEAR(glm::distance(hit.normal, Vector3(0, 1, 0)), 0, kEps);
    EXPECT_FALSE(Physics::Raycast({2, -10, 3}, {0, 1, 0}, hit)) << "back faces are not hit";
    // The mesh ends at x = 10.
    EXPECT_FALSE(Physics::Raycast({20, 10, 3}, {0, -1, 0}, hit)) << "beside the mesh";
}

TEST_F(RaycastTest, ColliderRaycastTestsOnlyThatCollider) {
    auto* ground = Ground(0);
    // Spans y from 4.5 to 5.5 above the ground, so a ray from above through the whole scene meets
    // it first.
    Make<BoxCollider>("in the way", {0, 5, 0})->size = {4, 1, 4};
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1000, 0}, {0, -1, 0}, hit));
    EXPECT_NE(hit.collider, ground);
    ASSERT_TRUE(ground->Raycast(Ray({0, 1000, 0}, {0, -1, 0}), hit));
    EXPECT_EQ(hit.collider, ground);
    EXPECT_NEAR(hit.point.y, 0, 1e-2f);
    // The limit holds for a single collider too: the ground is 1000 away.
    EXPECT_FALSE(ground->Raycast(Ray({0, 1000, 0}, {0, -1, 0}), hit, 500));
    // Asking the collider directly does not get round its being disabled.
    ground->SetEnabled(false);
    EXPECT_FALSE(ground->Raycast(Ray({0, 1000, 0}, {0, -1, 0}), hit));
}

TEST_F(RaycastTest, BadMeshesAreRefused) {
    auto* mesh = Make<MeshCollider>("mesh", {0, 0, 0});
    // Two vertices are numbered 0 and 1, so index 2 names none.
    EXPECT_FALSE(mesh->SetMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1, 2}));
    EXPECT_TRUE(world.Logs().Contains(LogType::Error, "names vertex 2"));
    // Here the vertices suffice, but two indices do not make a triangle.
    EXPECT_FALSE(mesh->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1}));
    // A refused mesh is not kept, not even in part.
    EXPECT_EQ(mesh->GetSharedMesh(), nullptr);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit)) << "a collider without a mesh is not hit";
}

TEST_F(RaycastTest, CollidersFromTemplates) {
    RegisterNavigationTypes();
    auto description = nlohmann::json::parse(R"({
        "name": "terrain", "layer": 9,
        "components": [
            {"type": "MeshCollider",
             "mesh": {"vertices": [[-5, 0, -5], [-5, 0, 5], [5, 0, 5], [5, 0, -5]], "triangles": [[0, 1, 2], [0, 2, 3]]}},
            {"type": "BoxCollider", "size": [1, 2, 3], "center": [0, 4, 0], "isTrigger": true}
        ]})");
    GameObject* go = Prefab::Instantiate(description);
    // Looking up the base name finds a component of a derived type.
    ASSERT_NE(go->GetComponent("Collider"), nullptr);
    auto* box = go->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger);
    EXPECT_EQ(box->size, Vector3(1, 2, 3));
    RaycastHit hit;
    // The mask lets through only layer 9, so a hit also shows that the layer in the template was
    // applied. At x = 1 the ray passes beside the box, which reaches only to 0.5.
    ASSERT_TRUE(
        Physics::Raycast({1, 100, 1}, {0, -1, 0}, hit, 1000, 1 << 9, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, go->GetComponent<MeshCollider>());
    EXPECT_NEAR(hit.distance, 100, 1e-2f);
}

// A ground written as a renderer's mesh is written: "Plane" is 10 units square at y = 0, so a tap
// 4.9 from the centre lands and one 5.1 away does not; a box and a quad answer from their faces.
TEST_F(RaycastTest, MeshCollidersTakeTheRenderersShapeNames) {
    RegisterNavigationTypes();
    GameObject* ground = Prefab::Instantiate(nlohmann::json::parse(
        R"({"name": "ground", "components": [{"type": "MeshCollider", "mesh": "Plane"}]})"));
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(ground->GetComponent<MeshCollider>()->GetSharedMesh(), nullptr);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({4.9f, 100, -4.9f}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 0, 1e-3f);
    EXPECT_NEAR(glm::distance(hit.normal, Vector3(0, 1, 0)), 0, kEps);
    EXPECT_FALSE(Physics::Raycast({5.1f, 100, 0}, {0, -1, 0}, hit));
    // Switched off so that it cannot answer the rays cast below.
    ground->SetActive(false);

    GameObject* box = Prefab::Instantiate(nlohmann::json::parse(
        R"({"name": "box", "position": [0, 0, 10], "components": [{"type": "MeshCollider", "mesh": "Box"}]})"));
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    // The box is one unit deep around z = 10, so its front face is at 9.5.
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    EXPECT_NEAR(glm::distance(hit.normal, Vector3(0, 0, -1)), 0, kEps);
    // Leaves the quad as the only shape that the next rays can hit.
    box->SetActive(false);
    Prefab::Instantiate(nlohmann::json::parse(
        R"({"name": "quad", "position": [0, 0, 3], "components": [{"type": "MeshCollider", "mesh": "quad"}]})"));
    // Mesh colliders are hit from the front only, so this also shows that the quad faces -z. It
    // reaches 0.5 from its centre: 0.4 lands, and 0.6 below misses.
    ASSERT_TRUE(Physics::Raycast({0.4f, 0.4f, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 3, 1e-3f);
    EXPECT_FALSE(Physics::Raycast({0.6f, 0, 0}, {0, 0, 1}, hit));

    // A misspelt shape is named with the ones there are; the object is built without a shape.
    GameObject* bad = Prefab::Instantiate(nlohmann::json::parse(
        R"({"name": "bad", "components": [{"type": "MeshCollider", "mesh": "Plan"}]})"));
    // A wrong name costs only the shape: the object and its collider component are still there,
    // with no mesh set.
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->GetComponent<MeshCollider>()->GetSharedMesh(), nullptr);
    EXPECT_TRUE(world.Logs().Contains(
        LogType::Warning, "field MeshCollider.mesh: no mesh \"Plan\": a mesh collider takes \"Plane\""));
}

}  // namespace
