/*
 * Gives scripts scene loading, immediate or asynchronous, and a callback for finished loads. An
 * asynchronous load comes back as a ScriptAsyncOperation, whose accessors look for a
 * SceneLoadOperation behind the shared pointer and fall back to neutral answers when there is
 * none. The callback sits in one static slot that the property accessors and the engine listener
 * share. RegisterSceneManager adds that listener on its first run and empties the slot on each
 * run.
 */
#include "engine/assets/SceneLoader.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/World.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineKinds.hpp"

namespace script::engine_wraps {
namespace {

using eng::SceneManager;

/// What scripts hold of an asynchronous operation: the operation itself stays shared with the
/// work that advances it, so a script may drop its handle at any time.
struct ScriptAsyncOperation {
    // May be null: the accessors test for it, or rely on dynamic_cast turning a null pointer into
    // null.
    std::shared_ptr<eng::AsyncOperation> op;
};

bool IsDone(const ScriptAsyncOperation& o) {
    return o.op && o.op->isDone();
}
// A scene load answers through GetProgress(), another operation through progress(), and a null one
// reads as 0.
float Progress(const ScriptAsyncOperation& o) {
    if (!o.op) return 0;
    if (auto* scene = dynamic_cast<eng::SceneLoadOperation*>(o.op.get())) return scene->GetProgress();
    return o.op->progress();
}
// Without a scene load there is no activation to hold back, so the answer is true and SetAllow
// changes nothing.
bool GetAllow(const ScriptAsyncOperation& o) {
    auto* scene = dynamic_cast<eng::SceneLoadOperation*>(o.op.get());
    return !scene || scene->allowSceneActivation;
}
void SetAllow(ScriptAsyncOperation& o, bool allow) {
    if (auto* scene = dynamic_cast<eng::SceneLoadOperation*>(o.op.get())) scene->allowSceneActivation = allow;
}
int GetPriority(const ScriptAsyncOperation& o) {
    auto* scene = dynamic_cast<eng::SceneLoadOperation*>(o.op.get());
    return scene ? scene->priority : 0;
}
void SetPriority(ScriptAsyncOperation& o, int p) {
    if (auto* scene = dynamic_cast<eng::SceneLoadOperation*>(o.op.get())) scene->priority = p;
}
/// The script function runs once the operation is done (at once when it is done already).
void SetCompleted(ScriptAsyncOperation& o, LuaFunction f) {
    // The lambda below keeps its own copy of the function, since it may run long after this call
    // has returned. An operation that is not a scene load, or an empty function, is ignored.
    auto* scene = dynamic_cast<eng::SceneLoadOperation*>(o.op.get());
    if (!scene || !f) return;
    scene->OnCompleted([f](eng::SceneLoadOperation&) { f.Call(); });
}

bool LoadScene1(std::string_view name) {
    return SceneManager::LoadScene(name);
}
bool LoadScene2(std::string_view name, int) {
    return SceneManager::LoadScene(name);
}
/// nil when the scene cannot be loaded, as LoadScene gives false.
std::optional<ScriptAsyncOperation> LoadAsync1(std::string_view name) {
    auto op = SceneManager::LoadSceneAsync(name);
    // Checked before wrapping, so a script gets nil instead of a handle around a null operation.
    if (!op) return std::nullopt;
    return ScriptAsyncOperation{std::move(op)};
}
std::optional<ScriptAsyncOperation> LoadAsync2(std::string_view name, int) {
    return LoadAsync1(name);
}
eng::Scene ActiveScene() {
    return SceneManager::GetActiveScene();
}
// Collects the world's root objects, leaving out those kept across loads and those already queued
// for destruction.
std::vector<eng::GameObject*> Roots(const eng::Scene&) {
    std::vector<eng::GameObject*> out;
    for (eng::GameObject* root : eng::World::Instance().RootObjects())
        if (!root->IsKeptAcrossLoads() && !root->IsDestroyQueued()) out.push_back(root);
    return out;
}
bool SceneIsValid(const eng::Scene& s) {
    return s.isLoaded;
}

// The script's scene-loaded function; called with the scene and the load mode.
LuaFunction& SceneLoadedFunction() {
    // Built on first use and then shared by the getter, the setter and the engine listener.
    static LuaFunction f;
    return f;
}
LuaFunction GetSceneLoaded() {
    return SceneLoadedFunction();
}
void SetSceneLoaded(LuaFunction f) {
    SceneLoadedFunction() = std::move(f);
}

}  // namespace

void RegisterSceneManager(lua_State* L) {
    // Registration may run more than once in a process, but a second listener would call the
    // script function twice per load.
    static bool listening = false;
    if (!listening) {
        listening = true;
        SceneManager::AddSceneLoaded([](const eng::Scene& scene, eng::LoadSceneMode mode) {
            const LuaFunction& f = SceneLoadedFunction();
            // The state comes from the stored function, not from the L of the first registration,
            // because the listener stays on through later registrations.
            lua_State* S = f ? f.Ref().State() : nullptr;
            if (!S) return;
            // The script gets its own copy of the scene.
            bind::Push(S, eng::Scene(scene));
            // The reference keeps the copy alive once it is popped, and the pop leaves the stack
            // at its former height.
            LuaRef copy = LuaRef::FromStack(S, -1);
            lua_pop(S, 1);
            f.Call({LuaValue(std::move(copy)), LuaValue(static_cast<int>(mode))});
        });
    }
    // Drops a function set before this registration, so the listener does not call into the
    // earlier state.
    SceneLoadedFunction() = {};
    bind::Enum(L, "LoadSceneMode", {{"Single", 0}, {"Additive", 1}});
    bind::Class<ScriptAsyncOperation>(L, "AsyncOperation")
        .ReadOnly<&IsDone>("isDone")
        .ReadOnly<&Progress>("progress")
        .Property<&GetAllow, &SetAllow>("allowSceneActivation")
        .Property<&GetPriority, &SetPriority>("priority")
        .WriteOnly<&SetCompleted>("completed");
    bind::Class<eng::Scene>(L, "Scene")
        .ReadOnly<&eng::Scene::name>("name")
        .ReadOnly<&eng::Scene::isLoaded>("isLoaded")
        .ReadOnly<&eng::Scene::rootCount>("rootCount")
        .Method<&Roots>("GetRootGameObjects")
        .Method<&SceneIsValid>("IsValid");
    struct SceneManagerClass {};
    bind::Class<SceneManagerClass>(L, "SceneManager")
        .Static<&LoadScene1, &LoadScene2>("LoadScene")
        .Static<&LoadAsync1, &LoadAsync2>("LoadSceneAsync")
        .Static<&ActiveScene>("GetActiveScene")
        .StaticProperty<&GetSceneLoaded, &SetSceneLoaded>("sceneLoaded");
}

}  // namespace script::engine_wraps
