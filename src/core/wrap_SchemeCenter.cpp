// What scripts see of the tables the client indexes itself and of the log centre (the resource
// manager's own file registers it).
#include "engine/assets/Asset.hpp"
#include "engine/assets/Resources.hpp"
#include "engine/core/GameObject.hpp"
#include "src/config/SchemeCenter.hpp"
#include "src/core/CoreBindings.hpp"
#include "src/logging/LogCenter.hpp"
#include "src/resources/HotResManagerBindings.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/bind/PbRow.hpp"

namespace {

using script::LuaValue;
using script::bind::PbRow;

// This and the two templates below serve both schemes without a common base class; a scheme only
// has to offer GetItem, GetData and IsLoaded in the same shape.
template <class Scheme>
PbRow GetRow(Scheme& scheme, std::int32_t id) {
    return {scheme.GetItem(id), nullptr};
}
template <class Scheme>
std::int32_t RowCount(Scheme& scheme) {
    // A scheme without data counts as empty, so scripts may ask before the tables are loaded.
    return scheme.GetData() ? scheme.GetData()->items_size() : 0;
}
template <class Scheme>
bool IsLoaded(Scheme& scheme) {
    return scheme.IsLoaded();
}
// The schemes are parts of the scheme center, which Premier keeps past the script state.
script::bind::Service<SkillScheme> GetSkillScheme(SchemeCenter& c) {
    return {&c.GetSkillScheme()};
}
script::bind::Service<SkillVocationScheme> GetVocationScheme(SchemeCenter& c) {
    return {&c.GetSkillVocationScheme()};
}

void Log(std::string text) {
    LogCenter::Log(text);
}
void LogWarning(std::string text) {
    LogCenter::LogWarning(text);
}
void LogError(std::string text) {
    LogCenter::LogError(text);
}

// Registered below together with Instantiate2 under one script name: this overload takes no
// parent, the other takes the parent transform.
eng::GameObject* Instantiate1(eng::PrefabAsset& p) {
    return p.Instantiate();
}
/// A built-in template instantiated at once (the template may go as soon as this returns).
eng::GameObject* InstantiateBuiltIn(std::string path) {
    // The local keeps the loaded template for the length of the call. A path that yields no prefab
    // returns null instead of raising an error.
    auto prefab = eng::Resources::Load<eng::PrefabAsset>(path);
    return prefab ? prefab->Instantiate() : nullptr;
}
eng::GameObject* Instantiate2(eng::PrefabAsset& p, eng::Transform* parent) {
    return p.Instantiate(parent);
}

}  // namespace

void RegisterSchemeBindings(lua_State* L) {
    using namespace script;
    // No static accessor or constructor is bound here; scripts reach this object through Premier's
    // GetSchemeCenter, and the two schemes through its methods.
    bind::Class<SchemeCenter>(L, "SchemeCenter")
        .Method<&GetSkillScheme>("GetSkillScheme")
        .Method<&GetVocationScheme>("GetSkillVocationScheme")
        .Method<&SchemeCenter::Load>("Load")
        .ReadOnly<&SchemeCenter::IsLoaded>("IsLoaded");
    bind::Class<SkillScheme>(L, "SkillScheme")
        .Method<&GetRow<SkillScheme>>("GetItem")
        .Method<&RowCount<SkillScheme>>("Count")
        .Method<&IsLoaded<SkillScheme>>("IsLoaded");
    bind::Class<SkillVocationScheme>(L, "SkillVocationScheme")
        .Method<&GetRow<SkillVocationScheme>>("GetItem")
        .Method<&RowCount<SkillVocationScheme>>("Count")
        .Method<&IsLoaded<SkillVocationScheme>>("IsLoaded");

    // An empty tag type: the log functions are all static, and the binding only needs some type to
    // register the name under.
    struct LogCenterClass {};
    bind::Class<LogCenterClass>(L, "LogCenter")
        .Static<&Log>("Log")
        .Static<&LogWarning>("LogWarning")
        .Static<&LogError>("LogError");

    // Skipped when the name is already registered. That earlier class then stands as it is,
    // without the methods listed here being added to it.
    if (!bind::FindClassByName("PrefabAsset"))
        bind::Class<eng::PrefabAsset, eng::Asset>(L, "PrefabAsset")
            .Method<&Instantiate1, &Instantiate2>("Instantiate")
            .Static<&InstantiateBuiltIn>("InstantiateBuiltIn");

    RegisterHotResManagerBindings(L);
}
