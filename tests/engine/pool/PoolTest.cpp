/*
 * Exercises the life of a pooled object: built or reused on spawn, parked on despawn, forgotten
 * once destroyed. Each test gets a pool called "fx" and a prefab whose root carries a
 * PoolListener, so notifications show up in that class's static counters. The counters and the
 * pool manager outlive a test, so SetUp zeroes the former and TearDown empties the latter while
 * the fixture's world still exists.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/Asset.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/pool/Pool.hpp"
#include "support/TestWorld.hpp"

namespace {

/// Counts the pool notifications it hears.
class PoolListener : public eng::Behaviour {
  public:
    // Static because the instances are built from JSON through the type registry; the totals cover
    // all of them.
    static inline int spawned = 0;
    static inline int despawned = 0;

  protected:
    void OnSpawned() override { ++spawned; }
    void OnDespawned() override {
        ++despawned;
        EXPECT_TRUE(gameObject()->activeSelf());  // heard before it goes inactive
    }
};

class PoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::RegisterPoolTypes();
        auto& registry = eng::TypeRegistry::Instance();
        // The registry outlasts a test while SetUp runs before each one, so the type is registered
        // only once. The name must match the "type" in the prefab's JSON below.
        if (!registry.Find("PoolListener")) registry.Register<PoolListener>("PoolListener");
        PoolListener::spawned = PoolListener::despawned = 0;
        pool = eng::PoolManager::Create("fx");
    }
    void TearDown() override { eng::PoolManager::DestroyAll(); }

    test::TestWorld world;
    eng::Pool* pool = nullptr;
    eng::PrefabAsset hit{"hit01",
                         nlohmann::json::parse(R"({"name": "hit01", "components": [{"type": "PoolListener"}],
                                                             "children": [{"name": "spark"}]})")};
};

TEST_F(PoolTest, SpawnBuildsThenReusesAndNotifies) {
    EXPECT_EQ(eng::PoolManager::Find("fx"), pool);
    EXPECT_EQ(eng::PoolManager::Create("fx"), pool);  // one pool per name
    eng::GameObject* a = pool->Spawn(hit);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetName(), "hit01");
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_TRUE(pool->HasPrefab("hit01"));
    EXPECT_TRUE(pool->IsSpawned(a));
    EXPECT_EQ(PoolListener::spawned, 1);  // the first spawn is told too
    // The serial identifies one spawn rather than one object: it is nonzero while the instance is
    // out, 0 while it waits, and different after reuse. A holder can thus notice that the same
    // pointer now serves another spawn.
    const auto firstSerial = pool->SpawnSerial(a);
    EXPECT_NE(firstSerial, 0u);

    EXPECT_TRUE(pool->Despawn(a));
    EXPECT_EQ(PoolListener::despawned, 1);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->transform()->GetParent(), pool->group());
    EXPECT_FALSE(pool->IsSpawned(a));
    EXPECT_TRUE(pool->Contains(a));
    EXPECT_EQ(pool->SpawnSerial(a), 0u);
    EXPECT_EQ(pool->SpawnedCount(), 0);
    EXPECT_EQ(pool->DespawnedCount(), 1);

    eng::GameObject* b = pool->Spawn("hit01");  // by name, the waiting instance
    EXPECT_EQ(b, a);
    EXPECT_EQ(PoolListener::spawned, 2);
    EXPECT_NE(pool->SpawnSerial(b), firstSerial);
    // Nothing is waiting now, so a second instance has to be built.
    eng::GameObject* c = pool->Spawn("hit01");
    EXPECT_NE(c, a);
    EXPECT_EQ(pool->SpawnedCount(), 2);
    EXPECT_EQ(pool->SpawnedCount("hit01"), 2);
    EXPECT_EQ(pool->Spawn("unknown"), nullptr);
}

TEST_F(PoolTest, SpawnUnderAParentAndBackUnderTheGroup) {
    eng::GameObject* holder = eng::GameObject::Create("holder");
    eng::GameObject* fx =
        pool->Spawn("ring", nlohmann::json::parse(R"({"name": "ring"})"), holder->transform());
    EXPECT_EQ(fx->transform()->GetParent(), holder->transform());
    pool->Despawn(fx);
    EXPECT_EQ(fx->transform()->GetParent(), pool->group());
}

TEST_F(PoolTest, ForeignAndDestroyedObjectsAreHandledSoftly) {
    test::LogCapture logs;
    eng::GameObject* stranger = eng::GameObject::Create("stranger");
    EXPECT_FALSE(pool->Despawn(stranger));
    EXPECT_TRUE(logs.Contains(eng::LogType::Warning, "was not spawned by this pool"));
    eng::GameObject* a = pool->Spawn(hit);
    pool->Despawn(a);
    EXPECT_FALSE(pool->Despawn(a));
    EXPECT_TRUE(logs.Contains("already despawned"));
    // This takes the waiting instance out again, and destroying it goes round the pool, which must
    // then neither count it nor hand it out.
    eng::GameObject* b = pool->Spawn(hit);
    eng::GameObject::DestroyImmediate(b);
    EXPECT_EQ(pool->SpawnedCount(), 0);  // a destroyed instance no longer counts
    EXPECT_TRUE(pool->Spawn(hit));
}

TEST_F(PoolTest, DespawnAllAndTearDown) {
    pool->Spawn(hit);
    pool->Spawn(hit);
    pool->DespawnAll();
    EXPECT_EQ(pool->SpawnedCount(), 0);
    EXPECT_EQ(pool->DespawnedCount(), 2);
    eng::PoolManager::Create("skillfx");
    // The fixture's "fx" and the new "skillfx". After DestroyAll the pool member must not be used;
    // TearDown's second call meets an empty manager.
    EXPECT_EQ(eng::PoolManager::Count(), 2u);
    eng::PoolManager::DestroyAll();
    EXPECT_EQ(eng::PoolManager::Count(), 0u);
    EXPECT_EQ(eng::PoolManager::Find("fx"), nullptr);
}

}  // namespace
