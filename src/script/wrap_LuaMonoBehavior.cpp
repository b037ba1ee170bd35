/*
 * Binds LuaMonoBehavior into Lua with eng::Behaviour as its base. Members whose signatures suit
 * the binding are bound directly; the rest go through small free functions that take the object
 * first and forward to it. Arguments taken by value are mostly moved on into the member.
 */
#include "src/script/LuaMonoBehavior.hpp"
#include "src/script/ScriptHostWraps.hpp"
#include "src/script/bind/Kit.hpp"

namespace script::host_wraps {
namespace {

// Copies the variable arguments into a vector, calls the named function and pushes its results in
// order. The returned count must match the number of values pushed, since it tells the binding how
// many are results; an empty result list gives 0.
bind::Pushed CallLuaFunction(lua_State* L, LuaMonoBehavior& b, std::string_view name, bind::VarArgs rest) {
    std::vector<LuaValue> args;
    args.reserve(rest.size());
    for (int i = 0; i < rest.size(); ++i) args.push_back(rest[i]);
    std::vector<LuaValue> results = b.CallLuaFunction(name, args);
    for (const LuaValue& r : results) r.Push(L);
    return {static_cast<int>(results.size())};
}
void RunLuaFile(LuaMonoBehavior& b, std::string f) {
    b.RunLuaFile(std::move(f));
}
// The form without a parameter passes std::nullopt, which stays distinct from an empty string
// given to the three-argument form.
bool RegisterFunc2(LuaMonoBehavior& b, LuaFunction func, std::string f) {
    return b.RegisterFunc(func, f, std::nullopt);
}
bool RegisterFunc3(LuaMonoBehavior& b, LuaFunction func, std::string f, std::optional<std::string> param) {
    return b.RegisterFunc(func, f, std::move(param));
}
void AddClick(LuaMonoBehavior& b, eng::GameObject* go, std::string f) {
    b.AddClick(go, std::move(f));
}
void AddToggleChange(LuaMonoBehavior& b, eng::GameObject* go, std::string f) {
    b.AddToggleChange(go, std::move(f));
}
void AddInputChange(LuaMonoBehavior& b, eng::GameObject* go, std::string f) {
    b.AddInputChange(go, std::move(f));
}
void AddWWW(LuaMonoBehavior& b, std::string url, std::string cb) {
    b.AddWWW(std::move(url), std::move(cb));
}
void AddWaitForEndOfFrame(LuaMonoBehavior& b, std::string cb) {
    b.AddWaitForEndOfFrame(std::move(cb));
}
const std::string& GetLuaFile(const LuaMonoBehavior& b) {
    return b.GetLuaFile();
}
void SetLuaFile(LuaMonoBehavior& b, std::string f) {
    b.SetLuaFile(std::move(f));
}

}  // namespace

// Register and _Register lead to the same member, so scripts can use either name. RegisterFunc
// takes two adapters as overloads of one name.
void RegisterLuaMonoBehavior(lua_State* L) {
    bind::Class<LuaMonoBehavior, eng::Behaviour>(L, "LuaMonoBehavior")
        .Method<&LuaMonoBehavior::ReExecuteLuaFile>("ReExecuteLuaFile")
        .Method<&LuaMonoBehavior::Destroy>("Destroy")
        .Method<&CallLuaFunction>("CallLuaFunction")
        .Method<&RunLuaFile>("RunLuaFile")
        .Method<&AddClick>("AddClick")
        .Method<&AddToggleChange>("AddToggleChange")
        .Method<&AddInputChange>("AddInputChange")
        .Static<&LuaMonoBehavior::AddComponent>("AddComponent")
        .Method<&AddWWW>("AddWWW")
        .Static<&LuaMonoBehavior::DoString>("DoString")
        .Method<&LuaMonoBehavior::Register>("_Register")
        .Method<&LuaMonoBehavior::Register>("Register")
        .Method<&LuaMonoBehavior::UnRegister>("UnRegister")
        .Method<&RegisterFunc2, &RegisterFunc3>("RegisterFunc")
        .Method<&AddWaitForEndOfFrame>("AddWaitForEndOfFrame")
        .Static<&LuaMonoBehavior::DontDestroyOnLoad>("DontDestroyOnLoad")
        .Property<&GetLuaFile, &SetLuaFile>("LuaFile_");
}

}  // namespace script::host_wraps
