#include "app/Composition.hpp"

#include "config/TableSource.hpp"
#include "actions/ActionsBindings.hpp"
#include "actions/ActionsTypes.hpp"
#include "camera/CameraBindings.hpp"
#include "camera/CameraTypes.hpp"
#include "core/Bootstrap.hpp"
#include "core/CoreBindings.hpp"
#include "core/CoreTypes.hpp"
#include "core/GameGlobal.hpp"
#include "core/StepReport.hpp"
#include "core/Premier.hpp"
#include "core/TimerManager.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/pool/Pool.hpp"
#include "engine/device/Application.hpp"
#include "engine/storage/Prefs.hpp"
#include "logging/LogReporter.hpp"
#include "mode2d/Mode2DBindings.hpp"
#include "mode2d/Mode2DTypes.hpp"
#include "navigation/NavMeshExtensionTypes.hpp"
#include "network/NetworkBindings.hpp"
#include "network/SynComp.hpp"
#include "logging/LoggingTypes.hpp"
#include "resources/HotResManager.hpp"
#include "resources/ZIPWrapper.hpp"
#include "script/LuaManager.hpp"
#include "script/LuaMonoBehavior.hpp"
#include "script/LuaResLoader.hpp"
#include "ui/LoadingScreen.hpp"
#include "ui/UIHotAssets.hpp"
#include "util/Helper.hpp"

namespace app {

bool StartServices(const ClientOptions& o) {
    eng::Input::Reset();
    eng::Input::Install();
    if (!o.inputFile.empty()) {
        try {
            eng::Input::Play(eng::InputScript::LoadFile(o.inputFile));
        } catch (const std::exception& e) {
            eng::Debug::LogError(fmt::format("start-up failed: {0}", e.what()));
            return false;
        }
    }
    if (!eng::Prefs::Open(eng::Application::dataDir / "prefs.sqlite")) {
        eng::Debug::LogError("start-up failed: the settings store cannot be opened");
        return false;
    }
    Bootstrap::Register();
    RegisterCoreTypes();
    RegisterLoggingTypes();
    script::RegisterScriptComponentTypes();
    NavMeshExtension::RegisterTypes();  // with the engine's agents and colliders
    SynComp::Register();
    SynComp::SetNetworkSource([] { return &Premier::Instance().GetNetwork(); });
    RegisterActionsTypes();
    RegisterCameraTypes();
    RegisterMode2DTypes();
    ScreenFitting::Register();
    RegisterUIHotAssets();

    Bootstrap::Hooks& hooks = Bootstrap::GetHooks();
    hooks = {};
    hooks.makeLoadingScreen = [](Bootstrap&) -> UpdateScreen* {
        static std::unique_ptr<ScreenFittingView> view;
        view = std::make_unique<ScreenFittingView>(ScreenFitting::CreateDefault());
        return view.get();
    };
    // The two effect pools: skill effects and the rest.
    eng::PoolManager::Create("skillfx");
    eng::PoolManager::Create("fx");
    hooks.prepareBuiltInBundles = [] { HotResManager::PrepareBuiltInBundles(); };

    static bool bindingsAdded = false;
    if (!bindingsAdded) {
        LuaManager::AddRegistrar(&RegisterCoreBindings);
        LuaManager::AddRegistrar(&RegisterNetworkBindings);
        LuaManager::AddRegistrar(&RegisterActionsBindings);
        LuaManager::AddRegistrar(&RegisterCameraBindings);
        LuaManager::AddRegistrar(&RegisterMode2DBindings);
        bindingsAdded = true;
    }
    LuaResLoader::ResetConfiguration();
    if (!o.luaPath.empty()) LuaResLoader::SetSearchPaths(o.luaPath);
    LuaResLoader::SetResourcesDir(eng::Application::resourcesPath());
    LuaResLoader::SetBundleReader([](std::string_view name) { return HotResManager::ReadLua(name); });
    config::TableSource::SetReader([](std::string_view name) { return HotResManager::ReadPb(name); });
    Helper::SetIs2DSource([] { return GameGlobal::tIs2D_; });
    LogReporter::SetUuidSource([] { return core::GetInstallationUUID(); });
    return true;
}

void StopServices() {
    LuaManager::DestroyInstance();
    Premier::DestroyInstance();
    Zen::TimerManager::DestroyInstance();
    HotResManager::Reset();
    ZIPWrapper::Reset();
    config::TableSource::Reset();
    eng::Prefs::Close();
}

}  // namespace app
