#pragma once
// Opening a scene by name: the ".scene" entry of a loaded bundle (or a built-in resource) is
// read and replaces the world's scene. Scene JSON:
//   { "name": "Battle", "roots": [templates], "navmesh": "battle", "terrain": template }
// "navmesh" names a ".navmesh" asset that becomes the active surface; "terrain" is the template of
// the ground's collider object, placed as one more root. Main thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.hpp"
#include "engine/assets/AssetBundle.hpp"

namespace eng {

class SceneLoader {
  public:
    /// The scene document that answers `name` in a loaded bundle, else among the built-in
    /// resources; none when there is none.
    static std::shared_ptr<JsonAsset> FindScene(std::string_view name);
    /// Loads the scene in place of the current one; false (and logged) when it is not found or
    /// it is not a valid scene (an unknown key among them).
    static bool LoadScene(std::string_view name);
    /// The fault of a scene document ("" when none): an unknown key with the nearest known one, a
    /// value of the wrong kind. With `knownTypes` every component type must be one that can be
    /// added (a publish refuses the others; the client leaves them out).
    static std::string CheckScene(const nlohmann::json& document, std::string_view file,
                                  bool knownTypes = false);
    /// Why the scene `name` cannot be loaded now (the message LoadScene logs); empty when it can.
    static std::string Problem(std::string_view name);
    /// The ".navmesh" asset `name` of a loaded bundle (else a built-in resource) becomes the
    /// active surface. False, logged under `who`, when there is none or its data is bad.
    static bool ActivateNavMesh(std::string_view name, std::string_view who);
};

/// A scene opening on a later frame: its progress, and callbacks run once when it is done.
class SceneLoadOperation : public AsyncOperation {
  public:
    float GetProgress() const { return done_ ? 1.f : progress_; }
    int priority = 0;
    /// While false, the load stops at 0.9 and waits.
    bool allowSceneActivation = true;
    /// Runs at completion, or at once when already done.
    void OnCompleted(std::function<void(SceneLoadOperation&)> callback);

  private:
    friend class SceneManager;
    void Complete();
    float progress_ = 0;
    std::vector<std::function<void(SceneLoadOperation&)>> completed_;
};

enum class LoadSceneMode { Single = 0, Additive = 1 };

/// What scripts see of the open scene.
struct Scene {
    std::string name;
    bool isLoaded = false;
    int rootCount = 0;
};

class SceneManager {
  public:
    /// At once; false when the scene is not there (logged).
    static bool LoadScene(std::string_view name);
    /// The scene opens on a later frame: progress reaches 0.9 the next frame, and the load is done
    /// the frame after (or once allowSceneActivation turns true). A scene that is not there or not
    /// valid gives none (logged, as LoadScene would); one that is gone by its activation frame is
    /// logged and its operation never reports done.
    static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);
    static Scene GetActiveScene();
    /// Called after each scene load, after the behaviours heard it.
    static int AddSceneLoaded(std::function<void(const Scene&, LoadSceneMode)> listener);
};

}  // namespace eng
