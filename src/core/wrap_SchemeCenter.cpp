// What scripts see of the tables the client indexes itself, of the log centre, and of the
// resource manager.
#include "src/config/SchemeCenter.hpp"
#include "src/core/CoreBindings.hpp"
#include "engine/assets/Asset.hpp"
#include "engine/assets/Resources.hpp"
#include "src/logging/LogCenter.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/bind/PbRow.hpp"

namespace {

using script::LuaValue;
using script::bind::PbRow;

template <class Scheme>
PbRow GetRow(Scheme& scheme, std::int32_t id) {
    return {scheme.GetItem(id), nullptr};
}
template <class Scheme>
std::int32_t RowCount(Scheme& scheme) {
    return scheme.GetData() ? scheme.GetData()->items_size() : 0;
}
template <class Scheme>
bool IsLoaded(Scheme& scheme) {
    return scheme.IsLoaded();
}
SkillScheme* GetSkillScheme(SchemeCenter& c) { return &c.GetSkillScheme(); }
SkillVocationScheme* GetVocationScheme(SchemeCenter& c) { return &c.GetSkillVocationScheme(); }

void Log(std::string text) { LogCenter::Log(text); }
void LogWarning(std::string text) { LogCenter::LogWarning(text); }
void LogError(std::string text) { LogCenter::LogError(text); }

LuaValue ReadText(std::optional<std::string> text) { return text ? LuaValue(std::move(*text)) : LuaValue(); }
LuaValue ReadPb(std::string name) { return ReadText(HotResManager::ReadPb(name)); }
LuaValue ReadLua(std::string name) { return ReadText(HotResManager::ReadLua(name)); }
// Templates stay alive in their bundle's cache, so scripts may hold them as plain handles.
eng::PrefabAsset* ReadModel(std::string name) { return HotResManager::ReadModel(std::string_view(name)).get(); }
eng::PrefabAsset* ReadFx(std::string name) { return HotResManager::ReadFx(std::string_view(name)).get(); }
eng::PrefabAsset* ReadUI(std::string name) { return HotResManager::ReadUI(std::string_view(name)).get(); }
void ReadScene(std::string name) { HotResManager::ReadScene(std::string_view(name)); }
std::string GetModelABName(std::string name) { return HotResManager::GetModelABName(std::string_view(name)); }
std::string GetSceneABName(std::string name) { return HotResManager::GetSceneABName(std::string_view(name)); }
bool IsBundleLoaded(std::string name) { return HotResManager::IsBundleLoaded(std::string_view(name)); }
bool IsBundleDownloaded(std::string name) { return HotResManager::IsBundleDownloaded(std::string_view(name)); }
std::int32_t GetBundlePackID(std::string name) { return HotResManager::GetBundlePackID(std::string_view(name)); }
void LoadAssetBundleAsync(std::string name) { HotResManager::LoadAssetBundleAsync(name); }
std::string DecodeName(std::string name) { return HotResManager::DecodeStreamingAssetsFileName(name); }
bool ReleaseImageWWW(std::string url) { return HotResManager::ReleaseImageWWW(url); }

eng::GameObject* Instantiate1(eng::PrefabAsset& p) { return p.Instantiate(); }
/// A built-in template instantiated at once (the template may go as soon as this returns).
eng::GameObject* InstantiateBuiltIn(std::string path) {
    auto prefab = eng::Resources::Load<eng::PrefabAsset>(path);
    return prefab ? prefab->Instantiate() : nullptr;
}
eng::GameObject* Instantiate2(eng::PrefabAsset& p, eng::Transform* parent) { return p.Instantiate(parent); }

}  // namespace

void RegisterSchemeBindings(lua_State* L) {
    using namespace script;
    bind::Class<SchemeCenter>(L, "SchemeCenter")
        .Method<&GetSkillScheme>("GetSkillScheme")
        .Method<&GetVocationScheme>("GetSkillVocationScheme")
        .Method<&SchemeCenter::Load>("Load")
        .Method<&SchemeCenter::IsLoaded>("IsLoaded");
    bind::Class<SkillScheme>(L, "SkillScheme")
        .Method<&GetRow<SkillScheme>>("GetItem")
        .Method<&RowCount<SkillScheme>>("Count")
        .Method<&IsLoaded<SkillScheme>>("IsLoaded");
    bind::Class<SkillVocationScheme>(L, "SkillVocationScheme")
        .Method<&GetRow<SkillVocationScheme>>("GetItem")
        .Method<&RowCount<SkillVocationScheme>>("Count")
        .Method<&IsLoaded<SkillVocationScheme>>("IsLoaded");

    struct LogCenterClass {};
    bind::Class<LogCenterClass>(L, "LogCenter")
        .Static<&Log>("Log")
        .Static<&LogWarning>("LogWarning")
        .Static<&LogError>("LogError");

    if (!bind::FindClassByName("PrefabAsset"))
        bind::Class<eng::PrefabAsset, eng::Asset>(L, "PrefabAsset")
            .Method<&Instantiate1, &Instantiate2>("Instantiate")
            .Static<&InstantiateBuiltIn>("InstantiateBuiltIn");

    struct HotResManagerClass {};
    bind::Class<HotResManagerClass>(L, "HotResManager")
        .StaticReadOnly<&HotResManager::UseHotBundle>("UseHotBundle")
        .StaticReadOnly<&HotResManager::url_ver>("url_ver")
        .Static<&DecodeName>("DecodeStreamingAssetsFileName")
        .Static<&HotResManager::Cache>("Cache")
        .Static<&HotResManager::GetDownloadUrl>("GetDownloadUrl")
        .Static<&HotResManager::IsUsePack>("IsUsePack")
        .Static<&HotResManager::SetUsePack>("SetUsePack")
        .Static<&LoadAssetBundleAsync>("LoadAssetBundleAsync")
        .Static<&IsBundleLoaded>("IsBundleLoaded")
        .Static<&IsBundleDownloaded>("IsBundleDownloaded")
        .Static<&GetBundlePackID>("GetBundlePackID")
        .Static<&ReadPb>("ReadPb")
        .Static<&ReadLua>("ReadLua")
        .Static<&ReadUI>("ReadUI")
        .Static<&ReadModel>("ReadModel")
        .Static<&ReadFx>("ReadFx")
        .Static<&ReadScene>("ReadScene")
        .Static<&GetModelABName>("GetModelABName")
        .Static<&GetSceneABName>("GetSceneABName")
        .Static<&ReleaseImageWWW>("ReleaseImageWWW")
        .Static<&HotResManager::CheckReleaseImageWWW>("CheckReleaseImageWWW");
}
