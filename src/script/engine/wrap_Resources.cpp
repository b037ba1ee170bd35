/*
 * Lets scripts load assets, either by path or out of a bundle opened from a file, and release them
 * again. The free functions adapt engine calls to plain signatures, and RegisterResources ties
 * them to the Lua classes. TextAsset is registered as a child of Asset and adds two read-only
 * properties.
 */
#include "engine/assets/Asset.hpp"
#include "engine/assets/AssetBundle.hpp"
#include "engine/assets/Resources.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineWraps.hpp"

namespace script::engine_wraps {
namespace {

// Assets and bundles cross with a share of their owner: they stay usable while a script holds
// them, whatever the caches drop.
std::shared_ptr<eng::Asset> Load(std::string_view path) {
    return eng::Resources::Load(path);
}
double UnloadUnused() {
    // The count goes out as a double, the number type of Lua.
    return static_cast<double>(eng::Resources::UnloadUnusedAssets());
}
std::shared_ptr<eng::AssetBundle> LoadFromFile(std::string path) {
    return eng::AssetBundle::LoadFromFile(path);
}
std::shared_ptr<eng::Asset> LoadAsset(eng::AssetBundle& b, std::string_view name) {
    return b.LoadAsset(name);
}
void UnloadAll(bool all) {
    eng::AssetBundle::UnloadAllAssetBundles(all);
}
// Gives a view rather than building a string here, so the asset has to outlive the use of the
// result.
std::string_view Text(const eng::TextAsset& t) {
    return t.text();
}
const std::string& Bytes(const eng::TextAsset& t) {
    return t.bytes();
}

}  // namespace

void RegisterResources(lua_State* L) {
    bind::Class<eng::Asset, eng::Object>(L, "Asset");
    bind::Class<eng::TextAsset, eng::Asset>(L, "TextAsset").ReadOnly<&Text>("text").ReadOnly<&Bytes>("bytes");
    // An empty tag: Resources has static functions only, and the class binding just needs a type
    // to stand for it.
    struct ResourcesClass {};
    bind::Class<ResourcesClass>(L, "Resources")
        .Static<&Load>("Load")
        .Static<&UnloadUnused>("UnloadUnusedAssets");
    bind::Class<eng::AssetBundle, eng::Object>(L, "AssetBundle")
        .Static<&LoadFromFile>("LoadFromFile")
        .Static<&UnloadAll>("UnloadAllAssetBundles")
        .Method<&LoadAsset>("LoadAsset")
        .Method<&eng::AssetBundle::Contains>("Contains")
        .Method<&eng::AssetBundle::GetAllAssetNames>("GetAllAssetNames")
        .Method<&eng::AssetBundle::Unload>("Unload");
}

}  // namespace script::engine_wraps
