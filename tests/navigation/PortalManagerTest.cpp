#include <gtest/gtest.h>

#include "engine/nav/NavTestSurface.hpp"
#include "src/navigation/PortalManager.hpp"
#include "support/TestWorld.hpp"

using namespace eng;
using namespace NavMeshExtension;

namespace {

// On the test surface the left floor (x 0..8) and the right floor (x 12..20) meet only over the
// bridge at z 14..20; the island (x 30..34, z 0..4) is reached by nothing.
struct PortalManagerTest : ::testing::Test {
    void SetUp() override { test::ActivateTestSurface(); }
    void TearDown() override { NavMesh::Reset(); }

    /// A manager whose children are groups of two ends each.
    PortalManager* MakePortals(const std::vector<std::pair<Vector3, Vector3>>& groups) {
        GameObject* root = GameObject::Create("Portals");
        root->SetActive(false);
        int n = 0;
        for (const auto& [a, b] : groups) {
            GameObject* group = GameObject::Create("Portal" + std::to_string(n++));
            group->transform()->SetParent(root->transform());
            for (Vector3 at : {a, b}) {
                GameObject* end = GameObject::Create("End");
                end->transform()->SetParent(group->transform());
                end->transform()->SetPosition(at);
            }
        }
        auto* manager = root->AddComponent<PortalManager>();
        root->SetActive(true);
        return manager;
    }

    static void ExpectRoute(const std::vector<Vector3>& route, const std::vector<Vector3>& expected) {
        ASSERT_EQ(route.size(), expected.size());
        for (std::size_t i = 0; i < route.size(); ++i)
            EXPECT_TRUE(Math::Approximately(route[i], expected[i]))
                << "point " << i << ": " << Math::ToString(route[i]) << " vs " << Math::ToString(expected[i]);
    }

    test::TestWorld world;
};

TEST_F(PortalManagerTest, WithoutPortalsTheRouteIsDirectOrEmpty) {
    ASSERT_TRUE(PortalManager::portals.empty());
    ExpectRoute(PortalManager::GetPath({6, 0, 1}, {14, 0, 1}), {{6, 0, 1}, {14, 0, 1}});
    ExpectRoute(PortalManager::GetPath({18, 0, 2}, {32, 0, 2}), {});  // the island cannot be walked to
}

TEST_F(PortalManagerTest, RegistryAndComplement) {
    PortalManager* manager = MakePortals({{{7, 0, 1}, {13, 0, 1}}, {{16, 0, 2}, {31, 0, 3}}});
    EXPECT_EQ(PortalManager::instance.Get(), manager);
    ASSERT_EQ(PortalManager::portals.size(), 2u);
    const Transform* first = PortalManager::portals[0].first.Get();
    EXPECT_EQ(PortalManager::portals[0].second.size(), 2u);
    EXPECT_EQ(PortalManager::GetComplement(first, {7, 0, 1}), Vector3(13, 0, 1));
    EXPECT_EQ(PortalManager::GetComplement(first, {13, 0, 1}), Vector3(7, 0, 1));

    auto nearest = PortalManager::FindNearest(first, {2, 0, 10});
    ASSERT_TRUE(nearest.has_value());
    EXPECT_EQ(*nearest, Vector3(7, 0, 1));
    nearest = PortalManager::FindNearest(first, {18, 0, 2});
    ASSERT_TRUE(nearest.has_value());
    EXPECT_EQ(*nearest, Vector3(13, 0, 1));
    EXPECT_FALSE(PortalManager::FindNearest(manager->transform(), {2, 0, 10})) << "not a group";
    const Transform* island = PortalManager::portals[1].first.Get();
    EXPECT_EQ(PortalManager::FindNearest(island, {32, 0, 2}), Vector3(31, 0, 3));

    GameObject::DestroyImmediate(manager->gameObject());
    EXPECT_FALSE(PortalManager::instance);
    EXPECT_TRUE(PortalManager::portals.empty()) << "a destroyed manager takes its portals along";
}

TEST_F(PortalManagerTest, APortalNearerThanTheWalkIsTaken) {
    // Walking round over the bridge is about 30; through the portal it is 2.
    MakePortals({{{7, 0, 1}, {13, 0, 1}}});
    ExpectRoute(PortalManager::GetPath({6, 0, 1}, {14, 0, 1}),
                {{6, 0, 1}, {7, 0, 1}, {13, 0, 1}, {14, 0, 1}});
    // Near the bridge the walk is shorter than going down to the portal.
    ExpectRoute(PortalManager::GetPath({7, 0, 18}, {13, 0, 18}), {{7, 0, 18}, {13, 0, 18}});
    // Either end may be the entry.
    ExpectRoute(PortalManager::GetPath({14, 0, 1}, {6, 0, 1}),
                {{14, 0, 1}, {13, 0, 1}, {7, 0, 1}, {6, 0, 1}});
}

TEST_F(PortalManagerTest, PortalsChainInTheBestOrder) {
    // Left floor to the island, island to the right floor; the group order is the worse one.
    MakePortals({{{32, 0, 1}, {18, 0, 2}}, {{1, 0, 10}, {31, 0, 3}}});
    ExpectRoute(PortalManager::GetPath({1, 0, 8}, {18, 0, 4}),
                {{1, 0, 8}, {1, 0, 10}, {31, 0, 3}, {32, 0, 1}, {18, 0, 2}, {18, 0, 4}});
    // Reaching the island needs its portal.
    ExpectRoute(PortalManager::GetPath({3, 0, 10}, {33, 0, 2}),
                {{3, 0, 10}, {1, 0, 10}, {31, 0, 3}, {33, 0, 2}});
}

TEST_F(PortalManagerTest, UnreachablePortalsAreIgnored) {
    // Both ends on the island: no entry can be walked to from the floors.
    MakePortals({{{31, 0, 1}, {33, 0, 3}}});
    ExpectRoute(PortalManager::GetPath({6, 0, 1}, {14, 0, 1}), {{6, 0, 1}, {14, 0, 1}});
    ExpectRoute(PortalManager::GetPath({6, 0, 1}, {50, 0, 50}), {});
}

}  // namespace
