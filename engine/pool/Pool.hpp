#pragma once
// The object pool kit: named pools of reusable object trees. A pool is a component on its group
// object; despawned instances wait there, inactive. Each instance comes from a template known to
// the pool by name; spawning takes a waiting instance of that template or builds a new one.
// Behaviours of an instance hear OnSpawned after every spawn (the first one too) and OnDespawned
// before it goes back. Main thread only.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"

namespace eng {

class PrefabAsset;

class Pool final : public Behaviour {
  public:
    std::string_view GetKindName() const override { return "Pool"; }

    /// The name the pool is found by; the group object's name when empty at Awake.
    std::string poolName;

    Transform* group() const { return transform(); }

    /// An instance of the template; the pool learns the template under the asset's name.
    GameObject* Spawn(const PrefabAsset& prefab, Transform* parent = nullptr);
    /// The same with a template description (prefab JSON) under a name of the caller's choice.
    GameObject* Spawn(std::string_view prefabName, const nlohmann::json& description,
                      Transform* parent = nullptr);
    /// An instance of a template the pool knows by name; null when it does not know it.
    GameObject* Spawn(std::string_view prefabName, Transform* parent = nullptr);
    bool HasPrefab(std::string_view prefabName) const;

    /// Deactivates the instance and puts it back under the group. False (logged) for objects
    /// this pool did not hand out.
    bool Despawn(GameObject* instance);
    void DespawnAll();
    /// Handed out and not yet back.
    bool IsSpawned(const GameObject* instance) const;
    /// Made by this pool, out or waiting.
    bool Contains(const GameObject* instance) const;
    /// A number unique to this spawn of the instance (every spawn of any pool gets a new one);
    /// 0 while the instance is not out. Lets holders tell their spawn from a later reuse.
    std::uint64_t SpawnSerial(const GameObject* instance) const;

    /// Instances out of the pool now (destroyed ones no longer count).
    int SpawnedCount() const;
    /// Instances waiting in the pool.
    int DespawnedCount() const;
    int Count() const { return SpawnedCount() + DespawnedCount(); }
    int SpawnedCount(std::string_view prefabName) const;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    struct PrefabPool {
        std::string name;
        nlohmann::json description;
        std::vector<Ref<GameObject>> spawned;
        std::vector<Ref<GameObject>> despawned;
    };
    PrefabPool* FindPrefab(std::string_view name) const;
    PrefabPool& Learn(std::string_view name, const nlohmann::json& description);
    GameObject* SpawnFrom(PrefabPool& prefab, Transform* parent);
    static void Prune(std::vector<Ref<GameObject>>& list);

    std::vector<std::unique_ptr<PrefabPool>> prefabs_;
    struct Member {
        PrefabPool* prefab = nullptr;
        std::uint64_t serial = 0;  // 0 while waiting in the pool
    };
    // instance id -> its template, for the membership tests
    std::unordered_map<int, Member> members_;
    bool registered_ = false;
};

/// The named pools of the process.
class PoolManager {
  public:
    /// A pool on a new group object of that name; an existing pool of the name is returned as is.
    static Pool* Create(std::string name, bool keepAcrossLoads = true);
    /// Null when there is none (or it was destroyed).
    static Pool* Find(std::string_view name);
    static std::size_t Count();
    static std::vector<Pool*> All();
    /// Destroys every pool with its instances at once (tests, shutdown).
    static void DestroyAll();

  private:
    friend class Pool;
    static void Add(Pool* pool);
    static void Remove(Pool* pool);
};

/// Registers "Pool" ("poolName" field) with the type registry. Safe to call more than once.
void RegisterPoolTypes();

}  // namespace eng
