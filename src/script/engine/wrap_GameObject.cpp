/*
 * Gives Lua the GameObject table: creation, lookup, components, tags, activity and messages. Most
 * functions here are thin wrappers that give the binding one plain signature per script call.
 * Those with a real step of their own are the SendMessage pair, which turn a Lua value into the
 * engine's message argument.
 */
#include "engine/core/GameObject.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineWraps.hpp"

namespace script::engine_wraps {
namespace {

eng::GameObject* New0() {
    return eng::GameObject::Create();
}
// The name arrives by value and is moved on, which saves a second copy of the string.
eng::GameObject* New1(std::string name) {
    return eng::GameObject::Create(std::move(name));
}
eng::GameObject* Find(std::string_view name) {
    return eng::GameObject::Find(name);
}
eng::GameObject* FindWithTag(std::string_view tag) {
    return eng::GameObject::FindWithTag(tag);
}
std::vector<eng::GameObject*> FindGameObjectsWithTag(std::string_view tag) {
    return eng::GameObject::FindGameObjectsWithTag(tag);
}
void DontDestroyOnLoad(eng::GameObject* go) {
    eng::GameObject::DontDestroyOnLoad(go);
}
eng::Component* AddComponent(eng::GameObject& go, std::string_view type) {
    return go.AddComponent(type);
}
eng::Component* GetComponent(eng::GameObject& go, std::string_view type) {
    return go.GetComponent(type);
}
std::string GetTag(const eng::GameObject& go) {
    return go.GetTag();
}
void SetTag(eng::GameObject& go, std::string tag) {
    go.SetTag(std::move(tag));
}
bool ActiveSelf(const eng::GameObject& go) {
    return go.activeSelf();
}
bool ActiveInHierarchy(const eng::GameObject& go) {
    return go.activeInHierarchy();
}
eng::Transform* GetTransform(const eng::GameObject& go) {
    return go.transform();
}
// Returns the object itself, so scripts can read gameObject without knowing whether they hold a
// component or a game object.
eng::GameObject* GetGameObject(eng::GameObject& go) {
    return &go;
}
// Sends an empty argument, the same as SendMessage2 does for a value it cannot convert.
bool SendMessage1(eng::GameObject& go, std::string_view name) {
    return go.SendMessage(name, {}, false);
}
bool SendMessage2(eng::GameObject& go, std::string_view name, LuaValue arg) {
    // Stays empty when arg is nil, a table, a function or a destroyed object; the message is still
    // sent. Numbers are narrowed to float, so whole numbers beyond 16777216 may be rounded:
    // 16777217 arrives as 16777216.
    eng::MessageArg m;
    if (arg.IsBool())
        m = arg.ToBool();
    else if (arg.IsNumber())
        m = static_cast<float>(arg.ToNumber());
    else if (arg.IsString())
        m = arg.ToString();
    else if (eng::Object* o = arg.ToEngineObject())
        m = o;
    return go.SendMessage(name, m, false);
}

}  // namespace

void RegisterGameObject(lua_State* L) {
    // Functions listed together share one script name, so New works with or without a name, and
    // SendMessage with or without an argument.
    bind::Class<eng::GameObject, eng::Object>(L, "GameObject")
        .Static<&New0, &New1>("New")
        .Static<&Find>("Find")
        .Static<&FindWithTag>("FindWithTag")
        .Static<&FindGameObjectsWithTag>("FindGameObjectsWithTag")
        .Static<&DontDestroyOnLoad>("DontDestroyOnLoad")
        .Method<&AddComponent>("AddComponent")
        .Method<&GetComponent>("GetComponent")
        .Method<&eng::GameObject::SetActive>("SetActive")
        .Method<&eng::GameObject::CompareTag>("CompareTag")
        .Method<&SendMessage1, &SendMessage2>("SendMessage")
        .Property<&GetTag, &SetTag>("tag")
        .Property<&eng::GameObject::GetLayer, &eng::GameObject::SetLayer>("layer")
        .ReadOnly<&ActiveSelf>("activeSelf")
        .ReadOnly<&ActiveInHierarchy>("activeInHierarchy")
        .ReadOnly<&GetTransform>("transform")
        .ReadOnly<&GetGameObject>("gameObject");
}

}  // namespace script::engine_wraps
