#include "app/Composition.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Settings.hpp"
#include "engine/device/Application.hpp"
#include "engine/device/Phone.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/pool/Pool.hpp"
#include "engine/storage/Prefs.hpp"
#include "engine/ui/UIEvents.hpp"
#include "engine/web/WebRequest.hpp"
#include "src/actions/ActionsBindings.hpp"
#include "src/actions/ActionsTypes.hpp"
#include "src/actions/AnimationEventSimulator.hpp"
#include "src/camera/CameraBindings.hpp"
#include "src/camera/CameraTypes.hpp"
#include "src/config/TableSource.hpp"
#include "src/core/Bootstrap.hpp"
#include "src/core/CoreBindings.hpp"
#include "src/core/CoreTypes.hpp"
#include "src/core/GameGlobal.hpp"
#include "src/core/Premier.hpp"
#include "src/core/StepReport.hpp"
#include "src/core/TimerManager.hpp"
#include "src/editor/EditorTypes.hpp"
#include "src/effects/AttachComp.hpp"
#include "src/effects/EffectTypes.hpp"
#include "src/effects/PickComp.hpp"
#include "src/logging/LogReporter.hpp"
#include "src/logging/LoggingTypes.hpp"
#include "src/mode2d/Mode2DBindings.hpp"
#include "src/mode2d/Mode2DTypes.hpp"
#include "src/navigation/NavMeshExtensionTypes.hpp"
#include "src/navigation/NavigationComponentTypes.hpp"
#include "src/network/NetworkBindings.hpp"
#include "src/network/SynComp.hpp"
#include "src/platform/GameLuaAPI.hpp"
#include "src/platform/PlatformServices.hpp"
#include "src/platform/SDK.hpp"
#include "src/platform/VoiceSDK.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/resources/ServerLayout.hpp"
#include "src/resources/VersionManifest.hpp"
#include "src/resources/ZIPWrapper.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/LuaMonoBehavior.hpp"
#include "src/script/LuaResLoader.hpp"
#include "src/script/engine/ScriptWebRequest.hpp"
#include "src/ui/LoadingScreen.hpp"
#include "src/ui/UIHotAssets.hpp"
#include "src/ui/UITypes.hpp"
#include "src/util/Helper.hpp"

namespace app {

namespace {

bool StartInput(const ClientOptions& o) {
    if (!o.phoneFile.empty()) {
        try {
            eng::Phone::UseStandIn(o.phoneFile);
        } catch (const std::exception& e) {
            eng::Debug::LogError(fmt::format("start-up failed: {0}", e.what()));
            return false;
        }
    }
    // A desktop has no phone: without a file the phone side is a stand-in for a healthy one, so
    // the update finds Wi-Fi and room on the disk instead of stopping at its questions.
    if (!eng::Phone::HasBackend()) {
        eng::Debug::Log("phone side: a stand-in for a healthy phone (no --phone file)");
        eng::Phone::UseHealthyStandIn();
    }
    eng::Input::Reset();
    eng::Input::Install();
    eng::UICamera::Install();  // touches reach UI widgets in the same input phase
    if (!o.inputFile.empty()) {
        try {
            eng::Input::Play(eng::InputScript::LoadFile(o.inputFile));
        } catch (const std::exception& e) {
            eng::Debug::LogError(fmt::format("start-up failed: {0}", e.what()));
            return false;
        }
    }
    return true;
}

}  // namespace

/// Component types by name, for templates, scenes and scripts.
void RegisterTypes() {
    Bootstrap::Register();
    platform::RegisterPlatformTypes();  // the SDK component, its back key and device id hooks
    RegisterCoreTypes();
    RegisterLoggingTypes();
    script::RegisterScriptComponentTypes();
    NavMeshExtension::RegisterTypes();  // with the engine's agents and colliders
    RegisterNavigationComponentTypes();
    SynComp::Register();
    RegisterActionsTypes();
    RegisterEffectTypes();  // with the helper library's and the effects' script bindings
    RegisterCameraTypes();
    RegisterMode2DTypes();
    ::RegisterUITypes();  // with the UI bindings and clicks reaching script behaviours
    RegisterEditorTypes();
    ScreenFitting::Register();
    RegisterUIHotAssets();
}

namespace {

/// What scripts see; run by every new script state.
void RegisterBindings() {
    // These are only queued here, so they must be in place before a script state is created.
    // Effect and UI bindings are missing from the list because their type registrations above
    // bring them.
    LuaManager::AddRegistrar(&RegisterCoreBindings);
    LuaManager::AddRegistrar(&RegisterNetworkBindings);
    LuaManager::AddRegistrar(&RegisterActionsBindings);
    LuaManager::AddRegistrar(&RegisterNavigationBindings);
    LuaManager::AddRegistrar(&RegisterPlatformBindings);
    LuaManager::AddRegistrar(&RegisterCameraBindings);
    LuaManager::AddRegistrar(&RegisterMode2DBindings);
}

/// The subsystems that meet through narrow hooks.
void ConnectSubsystems(const ClientOptions& o) {
    Bootstrap::Hooks& hooks = Bootstrap::GetHooks();
    hooks.makeLoadingScreen = [](Bootstrap&) -> UpdateScreen* {
        static std::unique_ptr<ScreenFittingView> view;
        view = std::make_unique<ScreenFittingView>(ScreenFitting::CreateDefault());
        return view.get();
    };
    hooks.prepareBuiltInBundles = [] { HotResManager::PrepareBuiltInBundles(); };
    hooks.perFrame = [] { Helper::UpdateModelPoolObj(); };
    // The update check asks the phone about the network, storage and emulators, and sends a
    // bundle that failed on every mirror to the error collector.
    hooks.connectUpdate = [](UpdateHooks& update) {
        update.getNetWorkType = [] { return SDK::getNetWorkType(); };
        update.getAvailableInternalMemorySize = [] { return SDK::getAvailableInternalMemorySize(); };
        update.IsAndroidEmulator = [] { return GameLuaAPI::IsAndroidEmulator(); };
        update.ReportException = [](const std::string& text) {
            if (LogReporter* reporter = Helper::logReporter.Get()) reporter->LogHandler(text, {}, 4);
        };
    };
    // The zone lists run as code in the scripts: with a manifest key they reach the scripts only
    // once signed by it, like the manifest.
    script::SetSignedAnswers({});
    if (std::string key = eng::Settings::Instance().GetString("manifest_public_key"); !key.empty()) {
        script::SetSignedAnswers(
            {.signatureUrl = [](std::string_view url) -> std::string {
                 std::string_view path = url.substr(0, url.find_first_of("?#"));
                 const std::string host = GameGlobal::UpdateHost();
                 if (!path.starts_with(host)) return {};
                 path.remove_prefix(host.size());
                 if (path != ServerLayout::kZonePath && path != ServerLayout::kZoneGatPath) return {};
                 return ManifestSignature::SignatureUrl(url);
             },
             .verify =
                 [key](std::string_view body, std::string_view signature, std::string& error) {
                     return ManifestSignature::Verify(body, signature, key, error);
                 }});
    }
    // The two effect pools: skill effects and the rest.
    eng::PoolManager::Create("skillfx");
    eng::PoolManager::Create("fx");

    SynComp::SetNetworkSource([] { return &Premier::Instance().GetNetwork(); });
    // The script collector works in the time each frame would sleep, not in the frames.
    eng::Engine::Instance().SetIdleWork([](std::chrono::steady_clock::time_point due) {
        if (LuaManager::HasInstance()) LuaManager::Instance().StepCollector(due);
    });
    Helper::SetStartUpFlow(
        {.reportStep = [](std::int32_t step, std::string_view desc) { core::ReportStep(step, desc); },
         .sendHttp = [](std::string_view url, std::string_view param) { core::SendHttp(url, param); },
         .downloads = []() -> UpdateContext* {
             eng::GameObject* host = Helper::mainLogicObj.Get();
             Bootstrap* b = host ? host->GetComponent<Bootstrap>() : nullptr;
             return b ? &b->GetUpdateContext() : nullptr;
         }});
    HotResManager::SetModelHooks(
        {.GetModelPoolObj = [](const std::string& name) { return Helper::GetModelPoolObj(name); },
         .AddToModelPool = [](eng::GameObject* obj,
                              const std::string& name) { Helper::AddToModelPool(obj, name); },
         .RegisterCreatureModel =
             [](eng::GameObject* parent, eng::GameObject*) {
                 if (!parent) return;
                 if (auto* pick = parent->GetComponent<PickComp>()) pick->AddPick(parent);
                 if (auto* events = parent->GetComponent<AnimationEventSimulator>()) events->SetModel();
             },
         .DetachFromAttach = [](eng::GameObject* instance) { AttachComp::Detach(instance); }});
    HotResManager::SetIs2DSource([] { return GameGlobal::tIs2D_; });
    HotResManager::SetUrlVerSource([] { return GameGlobal::url_ver_(); });
    Helper::SetIs2DSource([] { return GameGlobal::tIs2D_; });
    LogReporter::SetUuidSource([] { return core::GetInstallationUUID(); });
    LogReporter::SetZoneSource([] { return std::pair{Helper::tZoneID_, Helper::tZoneName_}; });

    // Scripts come from the disk paths, the built-in resources, then the "lua" bundle; tables
    // from the "pb" bundle.
    LuaResLoader::ResetConfiguration();
    if (!o.luaPath.empty()) LuaResLoader::SetSearchPaths(o.luaPath);
    LuaResLoader::SetResourcesDir(eng::Application::resourcesPath());
    LuaResLoader::SetBundleReader([](std::string_view name) { return HotResManager::ReadLua(name); });
    config::TableSource::SetReader([](std::string_view name) { return HotResManager::ReadPb(name); });
}

}  // namespace

bool StartServices(const ClientOptions& o) {
    if (std::string key = eng::Settings::Instance().GetString("manifest_public_key"); !key.empty()) {
        std::string error;
        if (!ManifestSignature::CheckPublicKey(key, error)) {
            eng::Debug::LogError(fmt::format("start-up failed: manifest_public_key: {0}", error));
            return false;
        }
    }
    // Every body fetched from a server has a cap, so a server cannot fill our memory.
    constexpr long long kFetchMaxBytes = 64LL << 20;
    const long long fetchMax = eng::Settings::Instance().GetInt("fetch_max_bytes", kFetchMaxBytes);
    if (fetchMax <= 0) {
        eng::Debug::LogError(fmt::format("start-up failed: fetch_max_bytes: {0} is not above 0", fetchMax));
        return false;
    }
    eng::WebRequest::SetDefaultMaxBodyBytes(static_cast<std::uint64_t>(fetchMax), "fetch_max_bytes");
    if (!StartInput(o)) return false;
    if (!eng::Prefs::Open(eng::Application::dataDir / "prefs.sqlite")) {
        eng::Debug::LogError("start-up failed: the settings store cannot be opened");
        return false;
    }
    Bootstrap::GetHooks() = {};
    RegisterTypes();
    RegisterBindings();
    ConnectSubsystems(o);
    return true;
}

void StopServices() {
    eng::WebRequest::SetDefaultMaxBodyBytes(0);
    VoiceSDK::DestroyInstance();
    eng::Phone::Reset();
    LuaManager::DestroyInstance();
    Premier::DestroyInstance();
    Zen::TimerManager::DestroyInstance();
    HotResManager::Reset();
    ZIPWrapper::Reset();
    config::TableSource::Reset();
    eng::Prefs::Close();
}

}  // namespace app
