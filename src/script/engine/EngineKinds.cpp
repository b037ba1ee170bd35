/*
 * Registers the engine kinds that scripts can use and looks after who owns the assets that pass
 * through scripts. KeepScriptAsset puts script-made assets in one list shared by the whole
 * process, SharedAsset searches it first, and RegisterEngineKinds empties it for each new state.
 */
#include "src/script/engine/EngineKinds.hpp"

#include <vector>

#include "engine/anim/Animator.hpp"
#include "engine/assets/AssetBundle.hpp"
#include "engine/assets/Resources.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/LegacyParticles.hpp"
#include "engine/render/RenderData.hpp"

namespace script::engine_wraps {

namespace {
std::vector<std::shared_ptr<eng::Asset>>& ScriptAssets() {
    static std::vector<std::shared_ptr<eng::Asset>> kept;
    return kept;
}
}  // namespace

std::shared_ptr<eng::Asset> SharedAsset(eng::Asset* asset) {
    if (!asset) return nullptr;
    for (auto& kept : ScriptAssets())
        if (kept.get() == asset) return kept;
    // The name only finds a candidate; the pointer must match too, since another asset may bear
    // the same name.
    for (auto& bundle : eng::AssetBundle::GetAllLoadedAssetBundles())
        if (bundle->Contains(asset->GetName()))
            if (auto found = bundle->LoadAsset(asset->GetName()); found.get() == asset) return found;
    if (auto found = eng::Resources::Load(asset->GetName()); found.get() == asset) return found;
    // Shares ownership with an empty pointer, so it points at the asset but neither keeps it alive
    // nor deletes it.
    return std::shared_ptr<eng::Asset>(std::shared_ptr<eng::Asset>(), asset);
}

eng::Asset* KeepScriptAsset(std::shared_ptr<eng::Asset> asset) {
    ScriptAssets().push_back(asset);
    // The raw pointer stays valid at least until the list is cleared, because the list holds a
    // reference.
    return asset.get();
}

void RegisterEngineKinds(lua_State* L) {
    // A new state: what the last one made is kept only by whoever still holds it.
    ScriptAssets().clear();
    // The component kinds scripts may add by name.
    eng::RegisterAnimationTypes();
    eng::RegisterAudioTypes();
    eng::RegisterBodyTypes();
    eng::RegisterLegacyParticleTypes();
    eng::RegisterRenderDataTypes();
    RegisterAnimator(L);
    RegisterAnimation(L);
    RegisterAudio(L);
    RegisterRenderKinds(L);
    RegisterBodies(L);
    RegisterSceneManager(L);
    RegisterInstantiate(L);
    RegisterMatrix4x4(L);
    RegisterWaits(L);
    RegisterParticleKinds(L);
    RegisterStdLib(L);
}

}  // namespace script::engine_wraps
