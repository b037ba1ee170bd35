/*
 * Hands out and takes back reusable object trees. Each template keeps two lists of Ref handles,
 * spawned and despawned, and members_ maps an instance id to its template and current spawn
 * serial. SpawnFrom and Despawn move an instance between the lists and then run its hooks, which
 * may destroy it, so both check a Ref after each hook. Pools enter the process-wide list in Awake
 * and leave it in OnDestroy; a pool whose name is already taken still works but cannot be found by
 * name.
 */
#include "engine/pool/Pool.hpp"

#include <algorithm>

#include "engine/assets/Asset.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/TypeRegistry.hpp"

namespace eng {

namespace {

std::vector<Ref<Pool>>& Pools() {
    static std::vector<Ref<Pool>> pools;
    return pools;
}

// Counts from 1 across all pools, which leaves 0 free to mean "not out". The counter has no
// locking.
std::uint64_t NextSerial() {
    static std::uint64_t next = 0;
    return ++next;
}

// A hook that throws is logged and the remaining hooks still run. Only exceptions derived from
// std::exception are caught.
template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Debug::LogException(e);
    }
}

}  // namespace

// ---- Pool

void Pool::Awake() {
    if (poolName.empty()) poolName = gameObject()->GetName();
    PoolManager::Add(this);
    registered_ = true;
}

void Pool::OnDestroy() {
    if (registered_) PoolManager::Remove(this);
    registered_ = false;
}

void Pool::Prune(std::vector<Ref<GameObject>>& list) {
    std::erase_if(list, [](const Ref<GameObject>& r) { return !r || r->IsDestroyQueued(); });
}

Pool::PrefabPool* Pool::FindPrefab(std::string_view name) const {
    for (auto& p : prefabs_)
        if (p->name == name) return p.get();
    return nullptr;
}

// The first description learned under a name stays; a later, different one under the same name is
// ignored. Entries sit behind unique_ptr so that the pointers in members_ stay valid when prefabs_
// grows.
Pool::PrefabPool& Pool::Learn(std::string_view name, const nlohmann::json& description) {
    if (PrefabPool* known = FindPrefab(name)) return *known;
    auto p = std::make_unique<PrefabPool>();
    p->name = std::string(name);
    p->description = description;
    prefabs_.push_back(std::move(p));
    return *prefabs_.back();
}

bool Pool::HasPrefab(std::string_view prefabName) const {
    return FindPrefab(prefabName) != nullptr;
}

GameObject* Pool::SpawnFrom(PrefabPool& prefab, Transform* parent) {
    Transform* to = parent ? parent : group();
    GameObject* instance = nullptr;
    Prune(prefab.despawned);
    if (!prefab.despawned.empty()) {
        // The instance returned last goes out first. It needs no null check because Prune has just
        // removed the dead entries.
        instance = prefab.despawned.back().Get();
        prefab.despawned.pop_back();
        // Moved while still inactive, so anything that runs on activation finds the instance under
        // its new parent.
        instance->transform()->SetParent(to, false);
        instance->SetActive(true);
    } else {
        instance = Prefab::Instantiate(prefab.description, to);
        if (!instance) return nullptr;
        if (instance->GetName().empty() || instance->GetName() == "GameObject")
            instance->SetName(prefab.name);
        if (!instance->activeSelf()) instance->SetActive(true);
    }
    // Recorded before the hooks run, so an OnSpawned that asks the pool about its own instance
    // already gets the right answer.
    members_[instance->GetInstanceID()] = Member{&prefab, NextSerial()};
    prefab.spawned.emplace_back(instance);
    Ref<GameObject> alive(instance);
    for (Behaviour* b : instance->GetComponentsInChildren<Behaviour>(false)) {
        Guarded([&] { b->OnSpawned(); });
        // Once a hook has destroyed the instance, the remaining component pointers are stale, so
        // the loop must end here.
        if (!alive) return nullptr;
    }
    return instance;
}

GameObject* Pool::Spawn(const PrefabAsset& prefab, Transform* parent) {
    if (prefab.IsReleased()) {
        Debug::LogError(fmt::format("Pool {0}: template {1} was unloaded", poolName, prefab.GetName()));
        return nullptr;
    }
    return SpawnFrom(Learn(prefab.GetName(), prefab.document()), parent);
}

GameObject* Pool::Spawn(std::string_view prefabName, const nlohmann::json& description, Transform* parent) {
    return SpawnFrom(Learn(prefabName, description), parent);
}

GameObject* Pool::Spawn(std::string_view prefabName, Transform* parent) {
    PrefabPool* prefab = FindPrefab(prefabName);
    return prefab ? SpawnFrom(*prefab, parent) : nullptr;
}

bool Pool::Despawn(GameObject* instance) {
    if (!instance) return false;
    auto it = members_.find(instance->GetInstanceID());
    if (it == members_.end()) {
        Debug::LogWarning(
            fmt::format("Pool {0}: {1} was not spawned by this pool", poolName, instance->GetName()));
        return false;
    }
    PrefabPool& prefab = *it->second.prefab;
    auto out = std::find_if(prefab.spawned.begin(), prefab.spawned.end(),
                            [instance](const Ref<GameObject>& r) { return r.Get() == instance; });
    if (out == prefab.spawned.end()) {
        Debug::LogWarning(fmt::format("Pool {0}: {1} is already despawned", poolName, instance->GetName()));
        return false;
    }
    // The instance leaves the list and loses its serial before the hooks run. A Despawn of the
    // same instance from inside OnDespawned then ends in the "already despawned" warning instead
    // of recursing.
    prefab.spawned.erase(out);
    it->second.serial = 0;
    Ref<GameObject> alive(instance);
    for (Behaviour* b : instance->GetComponentsInChildren<Behaviour>(false)) {
        Guarded([&] { b->OnDespawned(); });
        // Destroyed by its own hook: it counts as despawned but must not join the waiting list.
        if (!alive) return true;
    }
    instance->SetActive(false);
    instance->transform()->SetParent(group(), false);
    prefab.despawned.emplace_back(instance);
    return true;
}

void Pool::DespawnAll() {
    for (auto& p : prefabs_) {
        // Iterates over a copy, because Despawn erases from p->spawned.
        auto out = p->spawned;
        for (auto& r : out)
            if (r) Despawn(r.Get());
    }
}

bool Pool::IsSpawned(const GameObject* instance) const {
    if (!instance) return false;
    auto it = members_.find(instance->GetInstanceID());
    if (it == members_.end()) return false;
    return it->second.serial != 0 && !instance->IsDestroyQueued();
}

std::uint64_t Pool::SpawnSerial(const GameObject* instance) const {
    if (!instance) return 0;
    auto it = members_.find(instance->GetInstanceID());
    return it == members_.end() ? 0 : it->second.serial;
}

bool Pool::Contains(const GameObject* instance) const {
    if (!instance) return false;
    auto it = members_.find(instance->GetInstanceID());
    if (it == members_.end()) return false;
    // The id only leads to the template; the lists then confirm that this very object is held.
    // While OnDespawned runs, the instance is in neither list and the answer is false.
    const auto& p = *it->second.prefab;
    auto same = [instance](const Ref<GameObject>& r) { return r.Get() == instance; };
    return std::any_of(p.spawned.begin(), p.spawned.end(), same) ||
           std::any_of(p.despawned.begin(), p.despawned.end(), same);
}

int Pool::SpawnedCount() const {
    int n = 0;
    for (auto& p : prefabs_) {
        // Pruning works in a const method because the constness of prefabs_ does not reach through
        // unique_ptr.
        Prune(p->spawned);
        n += static_cast<int>(p->spawned.size());
    }
    return n;
}

int Pool::SpawnedCount(std::string_view prefabName) const {
    PrefabPool* p = FindPrefab(prefabName);
    if (!p) return 0;
    Prune(p->spawned);
    return static_cast<int>(p->spawned.size());
}

int Pool::DespawnedCount() const {
    int n = 0;
    for (auto& p : prefabs_) {
        Prune(p->despawned);
        n += static_cast<int>(p->despawned.size());
    }
    return n;
}

// ---- PoolManager

void PoolManager::Add(Pool* pool) {
    auto& pools = Pools();
    std::erase_if(pools, [](const Ref<Pool>& p) { return !p; });
    // Find skips pools queued for destruction, so a replacement can take the name while the old
    // pool is still going away.
    if (Find(pool->poolName)) {
        Debug::LogWarning(fmt::format(
            "PoolManager: a pool named {0} exists already; the new one is not listed", pool->poolName));
        return;
    }
    pools.emplace_back(pool);
}

void PoolManager::Remove(Pool* pool) {
    std::erase_if(Pools(), [pool](const Ref<Pool>& p) { return !p || p.Get() == pool; });
}

Pool* PoolManager::Create(std::string name, bool keepAcrossLoads) {
    if (Pool* existing = Find(name)) return existing;
    GameObject* go = GameObject::Create(name);
    // Kept inactive until poolName is set, since Awake registers the pool under that name.
    go->SetActive(false);
    Pool* pool = go->AddComponent<Pool>();
    pool->poolName = std::move(name);
    go->SetActive(true);
    if (keepAcrossLoads) GameObject::DontDestroyOnLoad(go);
    return pool;
}

Pool* PoolManager::Find(std::string_view name) {
    for (auto& p : Pools())
        if (p && !p->IsDestroyQueued() && p->poolName == name) return p.Get();
    return nullptr;
}

std::size_t PoolManager::Count() {
    return All().size();
}

std::vector<Pool*> PoolManager::All() {
    std::vector<Pool*> out;
    for (auto& p : Pools())
        if (p && !p->IsDestroyQueued()) out.push_back(p.Get());
    return out;
}

void PoolManager::DestroyAll() {
    // All() returns its own vector, so the loop is not disturbed when OnDestroy removes pools from
    // the shared list.
    for (Pool* p : All()) GameObject::DestroyImmediate(p->gameObject());
    Pools().clear();
}

void RegisterPoolTypes() {
    auto& registry = TypeRegistry::Instance();
    if (registry.Find("Pool")) return;
    registry.Register<Pool>("Pool").fields["poolName"] = FieldOf(&Pool::poolName);
}

}  // namespace eng
