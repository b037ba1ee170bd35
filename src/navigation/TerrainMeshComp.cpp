/*
 * Turns a tap into a walkable point for the scripts and marks it. OnClick casts a ray from the
 * camera onto the terrain's collider, snaps the hit to the surface with the mask from Awake, calls
 * the script and passes the point to ShowEffect. ShowEffect reuses one marker, restarts its hide
 * timer and shares it with the hero's NavigationComp.
 */
#include "src/navigation/TerrainMeshComp.hpp"

#include "engine/assets/Asset.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/input/Input.hpp"
#include "engine/nav/NavMesh.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "engine/render/Camera.hpp"
#include "src/navigation/NavigationComp.hpp"
#include "src/script/LuaManager.hpp"
#include "src/util/Helper.hpp"

int TerrainMeshComp::m_navLayer = 0;

void TerrainMeshComp::Awake() {
    const int area = eng::NavMesh::GetAreaFromName("Walkable");
    // Area 3 gives 1 << 3 = 8; the & 31 keeps the shift count below the width of the type.
    m_navLayer = static_cast<int>(1u << (static_cast<unsigned>(area) & 31u));
}

void TerrainMeshComp::OnClick() {
    if (!Helper::GetHero()) return;
    eng::Camera* camera = eng::Camera::main();
    if (!camera) return;
    const eng::Ray ray = camera->ScreenPointToRay(eng::Input::mousePosition());
    eng::GameObject* terrain = Helper::tTerrainGeometry_.Get();
    if (!terrain) return;
    auto* ground = terrain->GetComponent<eng::MeshCollider>();
    eng::RaycastHit hit;
    if (!ground || !ground->Raycast(ray, hit)) return;
    eng::NavMeshHit sample;
    // A tap with no walkable surface within 10 units of the hit is dropped, with neither script
    // call nor marker.
    if (!eng::NavMesh::SamplePosition(hit.point, sample, 10.f, m_navLayer)) return;
    if (LuaManager::HasInstance())
        LuaManager::Instance().RunLuaFunction("HeroController.OnClickTerrain", {sample.position});
    ShowEffect(sample.position);
}

void TerrainMeshComp::ShowEffect(eng::Vector3 point) {
    if (!effect_) {
        auto prefab = Helper::LoadResource<eng::PrefabAsset>(kMarkerResource);
        if (!prefab) {
            eng::Debug::LogWarning("TerrainMeshComp: no marker resource " + std::string(kMarkerResource));
            return;
        }
        effect_ = prefab->Instantiate();
        if (!effect_) return;
    }
    eng::GameObject* marker = effect_.Get();
    marker->SetActive(true);
    // Without this stop, a tap 3 seconds after the last one would have its marker hidden 2 seconds
    // later by the older routine.
    if (hide_) StopRoutine(hide_);
    hide_ = StartRoutine(HideLater(effect_));
    marker->transform()->SetPosition(point + eng::Vector3(0, 0.5f, 0));
    if (eng::GameObject* hero = Helper::GetHero())
        if (auto* nav = hero->GetComponent<NavigationComp>()) nav->effect_ = marker;
}

// The reference is taken by value because the coroutine outlives the call that starts it, and it
// is resolved again after the wait in case the object has gone.
eng::Routine TerrainMeshComp::HideLater(eng::Ref<eng::GameObject> marker) {
    co_await eng::Seconds(kMarkerSeconds);
    if (eng::GameObject* go = marker.Get()) go->SetActive(false);
    // Clears the id so that the next ShowEffect does not try to stop a routine that has finished.
    hide_ = {};
}
