#pragma once
// The start-up component on the host object: starts the process-wide services, runs the update
// check (or not, in the build without hot update), then hands over to the scripts. Each frame it
// advances the log centre and calls the scripts' "Main_Update".
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Component.hpp"
#include "src/resources/UpdateCheck.hpp"
#include "src/script/LuaFunction.hpp"

class Bootstrap : public eng::Behaviour {
  public:
    /// What start-up asks of the subsystems that run before the hand-over. Each may be empty.
    struct Hooks {
        /// The loading screen the update check shows its tips, progress and boxes on.
        std::function<UpdateScreen*(Bootstrap&)> makeLoadingScreen;
        /// The build without hot update: read the built-in catalogue before the hand-over.
        std::function<void()> prepareBuiltInBundles;
        /// The back key was released this frame (input and the SDK bridge).
        std::function<void()> onBackKey;
        /// Per-frame services run after "Main_Update" (the model pool).
        std::function<void()> perFrame;
        /// Connects the update check to the phone side and the error reporter.
        std::function<void(UpdateHooks&)> connectUpdate;
    };
    static Hooks& GetHooks();

    static void Register();
    /// The hand-over to the scripts.
    void Go();
    bool IsLoadingOver() const { return loadingOver_; }
    long FramesRun() const { return frames_; }
    void ShowTip(std::string_view tip);

    /// The update check and the downloads (packs included) that follow it.
    UpdateContext& GetUpdateContext() { return update_; }

    script::LuaFunction mainUpdate;
    script::LuaFunction mainOnDownloadFinish;

  protected:
    void Start() override;
    void Update() override;
    void StartUpdateCheck();
    void OnGUI() override;
    void OnSceneLoaded(std::string_view sceneName) override;
    void OnDestroy() override;

  private:
    UpdateContext update_;
    UpdateScreen* loadingUI_ = nullptr;
    long frames_ = 0;
    bool loadingOver_ = false;
    bool handedOver_ = false;
};
