/*
 * Finds scene documents by name in the loaded bundles and then the built-in resources, checks
 * them, and hands them to the World to replace the current scene. Immediate and asynchronous loads
 * share the same check, and the asynchronous one ends by calling the immediate one from a
 * per-frame system. After a load, the registered listeners are told about the new active scene.
 * The listener list is the state shared here, and it outlives every scene.
 */
#include "engine/assets/SceneLoader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "engine/assets/AssetBundle.hpp"
#include "engine/assets/AssetName.hpp"
#include "engine/assets/Resources.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/JsonKeys.hpp"
#include "engine/core/JsonText.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/core/World.hpp"
#include "engine/nav/NavMesh.hpp"

namespace eng {

namespace {

// The type tag is tested before the static cast, which relies on Scene assets being JsonAsset
// objects. An asset of another type that shares the name becomes null, so the search in FindScene
// moves on.
std::shared_ptr<JsonAsset> AsScene(std::shared_ptr<Asset> asset) {
    if (!asset || asset->GetAssetType() != AssetType::Scene) return nullptr;
    return std::static_pointer_cast<JsonAsset>(asset);
}

struct Listeners {
    std::vector<std::pair<int, std::function<void(const Scene&, LoadSceneMode)>>> list;
    int next = 1;
};
Listeners& SceneListeners() {
    static Listeners l;
    return l;
}

}  // namespace

// Returns the first problem as text, or an empty string for a scene that passes. The two Prefab
// checks are interchangeable here, and knownTypes picks which one runs on every root and on the
// terrain. Exceptions thrown while checking are returned as the problem too, so callers have one
// kind of failure to handle.
std::string SceneLoader::CheckScene(const nlohmann::json& d, std::string_view file, bool knownTypes) {
    const auto check = knownTypes ? &Prefab::CheckTemplate : &Prefab::CheckKeys;
    try {
        if (!d.is_object())
            return fmt::format("{0}: the file holds {1}, not a scene object", file, JsonKindName(d));
        static constexpr std::string_view kSceneKeys[] = {"name", "roots", "navmesh", "terrain"};
        for (const auto& item : d.items()) {
            if (std::find(std::begin(kSceneKeys), std::end(kSceneKeys), item.key()) != std::end(kSceneKeys))
                continue;
            std::string message = UnknownKeyMessage(file, {}, item.key(), kSceneKeys);
            // The full key list is added only when the message carries no spelling suggestion.
            if (message.find("did you mean") == std::string::npos)
                message += " (a scene has \"name\", \"roots\", \"navmesh\" and \"terrain\")";
            return message;
        }
        if (auto name = d.find("name"); name != d.end() && !name->is_string())
            return fmt::format("{0}: \"name\" is {1}, not text", file, JsonKindName(*name));
        if (auto roots = d.find("roots"); roots != d.end()) {
            if (!roots->is_array())
                return fmt::format("{0}: \"roots\" is {1}, not a list of objects", file,
                                   JsonKindName(*roots));
            // The index goes into the location passed down, so an error in the third object is
            // reported under "roots[2]".
            for (std::size_t i = 0; i < roots->size(); ++i)
                if (std::string e = check((*roots)[i], file, fmt::format("roots[{0}]", i)); !e.empty())
                    return e;
        }
        // Only the type is checked. Whether the navmesh exists shows when ActivateNavMesh runs
        // during the load.
        if (auto nav = d.find("navmesh"); nav != d.end() && !nav->is_string())
            return fmt::format("{0}: \"navmesh\" is {1}, not the name of a navmesh asset", file,
                               JsonKindName(*nav));
        if (auto terrain = d.find("terrain"); terrain != d.end()) {
            if (!terrain->is_object())
                return fmt::format(
                    "{0}: \"terrain\" is {1}, not an object (the ground's object: \"name\", "
                    "\"components\" with its collider, ...)",
                    file, JsonKindName(*terrain));
            if (std::string e = check(*terrain, file, "terrain"); !e.empty()) return e;
        }
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// Bundles come before built-in resources, so a bundle can override a built-in navmesh. "yard" is
// looked up as "yard.navmesh" in bundles, while Resources gets the name as given because it
// matches by stem. On any failure the reason is logged and the surface that was active is left in
// place.
bool SceneLoader::ActivateNavMesh(std::string_view name, std::string_view who) {
    std::string file(name);
    if (!file.ends_with(".navmesh")) file += ".navmesh";
    std::shared_ptr<TextAsset> asset;
    // The assignment inside the condition lets the search go on when a bundle lists the name but
    // yields no text asset.
    for (auto& bundle : AssetBundle::GetAllLoadedAssetBundles())
        if (bundle->Contains(file) && (asset = bundle->LoadAsset<TextAsset>(file))) break;
    if (!asset) asset = Resources::Load<TextAsset>(name);
    if (!asset) {
        Debug::LogError(fmt::format("{0}: no navmesh asset {1}", who, file));
        return false;
    }
    std::string error;
    auto surface = NavMesh::Load(asset->data(), &error);
    if (!surface) {
        Debug::LogError(fmt::format("{0}: {1}: {2}", who, file, error));
        return false;
    }
    NavMesh::SetActive(std::move(surface));
    return true;
}

// Within each bundle the name with its extension is tried before the bare name, and an earlier
// bundle wins over later ones.
std::shared_ptr<JsonAsset> SceneLoader::FindScene(std::string_view name) {
    if (name.empty()) return nullptr;
    // A scene name may come with or without its extension.
    std::string withExtension(name);
    if (!ToLowerAscii(name).ends_with(".scene")) withExtension += ".scene";
    for (auto& bundle : AssetBundle::GetAllLoadedAssetBundles()) {
        if (auto scene = AsScene(bundle->LoadAsset(withExtension))) return scene;
        if (auto scene = AsScene(bundle->LoadAsset(name))) return scene;
    }
    return AsScene(Resources::Load(name));
}

// Both load paths call this before changing anything, so a scene that is absent or malformed
// leaves the current one running.
std::string SceneLoader::Problem(std::string_view name) {
    auto scene = FindScene(name);
    if (!scene)
        return fmt::format(
            "Scene '{0}' couldn't be loaded because it is not in a loaded bundle or the built-in resources",
            name);
    if (std::string error = CheckScene(scene->document(), std::string(StemOf(name)) + ".scene");
        !error.empty())
        return fmt::format("Scene '{0}' couldn't be loaded: {1}", name, error);
    return {};
}

bool SceneLoader::LoadScene(std::string_view name) {
    if (std::string problem = Problem(name); !problem.empty()) {
        Debug::LogError(problem);
        return false;
    }
    // Relies on Problem having just found the scene. The document is held by value, so filling in
    // a default name below does not alter the shared asset.
    nlohmann::json document = FindScene(name)->document();
    if (!document.contains("name")) document["name"] = std::string(StemOf(name));
    const std::string file = std::string(StemOf(name)) + ".scene";
    const std::string sceneName = document.value("name", std::string(StemOf(name)));
    // The callback captures locals by reference, so it has to run before this function returns.
    // The navmesh is activated before the terrain is created, and a navmesh that fails is logged
    // without stopping the load.
    World::Instance().LoadScene(document, [&] {
        if (auto nav = document.find("navmesh"); nav != document.end())
            ActivateNavMesh(nav->get<std::string>(), "scene " + sceneName);
        if (auto terrain = document.find("terrain"); terrain != document.end())
            Prefab::Instantiate(*terrain, nullptr, file);
    });
    const Scene active = SceneManager::GetActiveScene();
    // Iterating a copy lets a listener register others during the calls; those first hear of the
    // next load.
    auto listeners = SceneListeners().list;
    for (auto& [token, listener] : listeners) {
        // One listener that throws is logged and the remaining ones still run.
        try {
            listener(active, LoadSceneMode::Single);
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
    }
    return true;
}

bool SceneManager::LoadScene(std::string_view name) {
    return SceneLoader::LoadScene(name);
}

// A callback added after completion runs at once, inside this call, so late subscribers are not
// lost.
void SceneLoadOperation::OnCompleted(std::function<void(SceneLoadOperation&)> callback) {
    if (done_)
        callback(*this);
    else
        completed_.push_back(std::move(callback));
}

// Runs the callbacks at most once. The state is set and the list moved out before the first call,
// so a callback that calls OnCompleted again is answered immediately and does not grow the list
// being walked.
void SceneLoadOperation::Complete() {
    if (done_) return;
    progress_ = 1;
    done_ = true;
    auto callbacks = std::move(completed_);
    completed_.clear();
    for (auto& c : callbacks) {
        try {
            c(*this);
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
    }
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    // A scene that cannot load fails at the call, as LoadScene does, instead of an operation
    // that would end looking like a success.
    if (std::string problem = SceneLoader::Problem(name); !problem.empty()) {
        Debug::LogError(problem);
        return nullptr;
    }
    auto op = std::make_shared<SceneLoadOperation>();
    // The system needs its own token to remove itself, but the token exists only once AddSystem
    // returns, so both sides share this integer.
    auto token = std::make_shared<int>(0);
    auto frames = std::make_shared<int>(0);
    *token = Engine::Instance().AddSystem(FramePhase::AfterRoutines,
                                          [op, token, frames, scene = std::string(name)] {
                                              if (op->isDone()) return;
                                              // The first run only reports 0.9, so loading starts
                                              // on the second run at the earliest. From then on
                                              // the system waits, frame after frame, while
                                              // allowSceneActivation is false.
                                              if (++*frames == 1) {
                                                  op->progress_ = 0.9f;
                                                  return;
                                              }
                                              if (!op->allowSceneActivation) return;
                                              // Removed before the load, so the load is attempted
                                              // once whether or not it succeeds.
                                              Engine::Instance().RemoveSystem(*token);
                                              // Gone since the call (its bundle unloaded): logged,
                                              // and the operation never reports done.
                                              if (SceneLoader::LoadScene(scene)) op->Complete();
                                          });
    return op;
}

// Builds a fresh snapshot on each call. Roots kept across loads or queued for destruction are not
// counted: of five roots with one kept and one queued, rootCount is 3.
Scene SceneManager::GetActiveScene() {
    Scene s;
    s.name = World::Instance().ActiveSceneName();
    s.isLoaded = !s.name.empty();
    for (GameObject* root : World::Instance().RootObjects())
        if (!root->IsKeptAcrossLoads() && !root->IsDestroyQueued()) ++s.rootCount;
    return s;
}

// Tokens start at 1 and rise by one per listener, so the first caller gets 1 and the second 2. The
// number stored with the listener is the one returned.
int SceneManager::AddSceneLoaded(std::function<void(const Scene&, LoadSceneMode)> listener) {
    auto& l = SceneListeners();
    l.list.emplace_back(l.next, std::move(listener));
    return l.next++;
}

}  // namespace eng
