/*
 * Finds a scene document by name and hands it to the world. FindScene asks each loaded bundle in
 * turn and then the built-in resources; AsScene filters out answers of another kind, so the search
 * goes on past them. LoadScene makes sure the document has a name before the world gets it.
 */
#include "engine/assets/SceneLoader.hpp"

#include <fmt/format.h>

#include "engine/assets/AssetBundle.hpp"
#include "engine/assets/AssetName.hpp"
#include "engine/assets/Resources.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"

namespace eng {

namespace {

// The type tag is checked first because the cast itself checks nothing; MaterializeAsset makes
// scenes as JsonAsset.
std::shared_ptr<JsonAsset> AsScene(std::shared_ptr<Asset> asset) {
    if (!asset || asset->GetAssetType() != AssetType::Scene) return nullptr;
    return std::static_pointer_cast<JsonAsset>(asset);
}

}  // namespace

std::shared_ptr<JsonAsset> SceneLoader::FindScene(std::string_view name) {
    if (name.empty()) return nullptr;
    // A scene name may come with or without its extension.
    std::string withExtension(name);
    if (!ToLowerAscii(name).ends_with(".scene")) withExtension += ".scene";
    for (auto& bundle : AssetBundle::GetAllLoadedAssetBundles()) {
        // Both spellings are tried in one bundle before the next bundle is asked, so bundle order
        // outranks spelling.
        if (auto scene = AsScene(bundle->LoadAsset(withExtension))) return scene;
        if (auto scene = AsScene(bundle->LoadAsset(name))) return scene;
    }
    return AsScene(Resources::Load(name));
}

bool SceneLoader::LoadScene(std::string_view name) {
    auto scene = FindScene(name);
    if (!scene) {
        Debug::LogError(fmt::format("Scene '{0}' couldn't be loaded because it is not in a loaded bundle or the "
                                    "built-in resources",
                                    name));
        return false;
    }
    // A local value, so adding a name below leaves the kept asset unchanged.
    nlohmann::json document = scene->document();
    // The fallback comes from the requested name: "maps/Harbor.scene" gives "Harbor".
    if (!document.contains("name")) document["name"] = std::string(StemOf(name));
    World::Instance().LoadScene(document);
    return true;
}

}  // namespace eng
