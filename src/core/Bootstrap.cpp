/*
 * Brings the client up and drives it frame by frame. Start sets up logging and the Lua state, then
 * either begins the update check or, without hot bundles, goes straight on to Go. Go is the
 * hand-over to the scripts: it runs them, adds the components that work with them and fetches the
 * Lua functions that Update and the download hook call from then on. Until then those functions
 * are unset and their callers skip them. Optional hooks let outside code supply a loading screen,
 * bundle preparation and per-frame work.
 */
#include "src/core/Bootstrap.hpp"

#include <chrono>
#include <cstdio>

#include "engine/assets/Resources.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Settings.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/device/Application.hpp"
#include "engine/storage/Prefs.hpp"
#include "src/core/GameGlobal.hpp"
#include "src/core/Main.hpp"
#include "src/core/Premier.hpp"
#include "src/core/StepReport.hpp"
#include "src/logging/LogCenter.hpp"
#include "src/logging/LogReporter.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/script/LuaLooper.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/LuaMonoBehavior.hpp"
#include "src/util/Helper.hpp"

// One shared set for the process. makeLoadingScreen is read once, in Start, so it must be set
// before that.
Bootstrap::Hooks& Bootstrap::GetHooks() {
    static Hooks hooks;
    return hooks;
}

void Bootstrap::Register() {
    eng::TypeRegistry::Instance().Register<Bootstrap>("Bootstrap");
    eng::TypeRegistry::Instance().Register<Main>("Main");
}

void Bootstrap::ShowTip(std::string_view tip) {
    if (loadingUI_) {
        update_.Tips(std::string(tip));
    } else {
        // The precision argument is needed because a string_view need not end in a NUL.
        std::printf("[tip] %.*s\n", int(tip.size()), tip.data());
        std::fflush(stdout);
    }
}

void Bootstrap::Start() {
    eng::GameObject* host = gameObject();
    // The SDK component is optional: it is added only if a type of that name has been registered.
    if (!host->GetComponent("SDK") && eng::TypeRegistry::Instance().Find("SDK")) host->AddComponent("SDK");
    if (!host->GetComponent<LogReporter>()) Helper::logReporter = host->AddComponent<LogReporter>();
    Helper::mainLogicObj = host;
    if (eng::Prefs::GetString("FirstGameTime").empty())
        eng::Prefs::SetString("FirstGameTime", std::to_string(eng::WallClock::FileTimeUtc()));
    LogCenter::Create();
    eng::Application::targetFrameRate = 30;
    eng::Application::sleepTimeout = eng::Application::NeverSleep;
    eng::Debug::Log("开始运行游戏");
    eng::GameObject::DontDestroyOnLoad(host);
    // Must come before either branch below, since both lead to Go, which runs scripts.
    LuaManager::Instance().Create();
    core::ReportStep(2, "create lua state ok");

    Hooks& hooks = GetHooks();
    if (hooks.makeLoadingScreen) loadingUI_ = hooks.makeLoadingScreen(*this);
    // Set before the first ShowTip, which sends its text through update_ once a loading screen
    // exists.
    update_.loadingUI = loadingUI_;
    if (HotResManager::UseHotBundle()) {
        ShowTip("开始加载服务器资源版本文件");
        StartUpdateCheck();
    } else {
        ShowTip("非热更版本，直接加载资源");
        if (hooks.prepareBuiltInBundles) hooks.prepareBuiltInBundles();
        Go();
    }
}

void Bootstrap::Go() {
    // Go can be called directly or through the update hook. The flag is set before any work, so a
    // repeated or nested call does nothing.
    if (handedOver_) return;
    handedOver_ = true;
    core::ReportStep(3, "hot update ok");
    LuaManager& lua = LuaManager::Instance();
    lua.RunLuaFile("Main");
    core::ReportStep(4, "run main.lua ok");
    eng::GameObject* host = gameObject();
    host->AddComponent<Main>();
    auto* sceneManager = host->AddComponent<LuaMonoBehavior>();
    sceneManager->RunLuaFile("SceneManager");
    host->AddComponent<LuaLooper>();
    // Looked up after the scripts have run, so that functions they define can be found.
    mainUpdate = lua.GetFunction("Main_Update");
    mainOnDownloadFinish = lua.GetFunction("Main_OnDownloadFinish");
    loadingOver_ = true;
    update_.OnHandOverDone();  // starts late unpacking if files wait for it
}

// Fills in everything update_ needs and only then starts its routine, which relies on these
// settings and hooks.
void Bootstrap::StartUpdateCheck() {
    update_.host = this;
    update_.versionUrl = [](int index) {
        // Index 0 and 1 pick the first two addresses; any other index gets the third.
        return index == 0   ? GameGlobal::url_ver_()
               : index == 1 ? GameGlobal::url_ver2_()
                            : GameGlobal::url_ver3_();
    };
    update_.manifestPublicKey = eng::Settings::Instance().GetString("manifest_public_key");
    // Said once a launch: what this deployment leaves open to whoever sits on the network.
    const std::string host = eng::Settings::Instance().GetString("update_host");
    if (host.find("://") == std::string::npos)
        eng::Debug::LogWarning(
            "update_host \"" + host +
            "\" names no scheme, so plain http:// is used: give https:// or http:// in front");
    else if (host.starts_with("http://"))
        eng::Debug::LogWarning(
            "update_host \"" + host +
            "\" is plain http: whoever is on the network can read and change what it serves");
    if (update_.manifestPublicKey.empty())
        eng::Debug::LogWarning(
            "manifest_public_key is not set: manifests, bundles and zone lists are installed without "
            "checking who made them");
    // Stalls are judged in real seconds, also when a manual clock runs the frames fast.
    update_.stallClock = [start = std::chrono::steady_clock::now()] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    UpdateHooks& h = update_.hooks;
    h.Go = [this] { Go(); };
    // A download that finishes before Go has fetched the Lua function is not reported to the
    // scripts.
    h.OnDownloadFinish = [this](int result, const std::string& type, int pack, const std::string& name) {
        if (mainOnDownloadFinish)
            mainOnDownloadFinish.Call({script::LuaValue(result), script::LuaValue(type),
                                       script::LuaValue(pack), script::LuaValue(name)});
    };
    h.LogError = [](const std::string& text) { LogCenter::LogError(text); };
    h.SetGameNeeds = [](std::int64_t space, std::int64_t ram) {
        Helper::nGameNeedSpace = space;
        Helper::nGameNeedRam = ram;
    };
    h.HideDownloadTips = [] { return Helper::m_bHideDownloadTips; };
    // Runs after the hooks above are assigned, so it receives them already filled in.
    if (GetHooks().connectUpdate) GetHooks().connectUpdate(h);
    HotResManager::SetUnpackHost(update_.MakeUnpackHost());
    StartRoutine(update_.LoadVersionRemote());
}

void Bootstrap::Update() {
    ++frames_;
    LogCenter::Tick();
    if (mainUpdate) {
        try {
            mainUpdate.Call();
        } catch (script::ScriptError& e) {
            // The error is caught by reference, so the bare throw passes on the same object with
            // the added context. The hooks below are skipped in that frame.
            e.AddContext("per-frame call of Main_Update");
            throw;
        }
    }
    Hooks& hooks = GetHooks();
    if (hooks.onBackKey) hooks.onBackKey();
    if (hooks.perFrame) hooks.perFrame();
}

void Bootstrap::OnGUI() {
    LogCenter::DrawOverlay();
}

void Bootstrap::OnSceneLoaded(std::string_view) {
    // Assets of the old scene go, and so does the garbage the scripts made with it.
    eng::Resources::UnloadUnusedAssets();
    // Tests for an instance and an open state first, as a scene can load while there is no Lua to
    // collect.
    if (LuaManager::HasInstance() && LuaManager::Instance().LuaState_)
        LuaManager::Instance().DoString("collectgarbage('collect')");
}

// Start creates LogCenter before the Lua state; here the order is reversed and LogCenter goes
// last.
void Bootstrap::OnDestroy() {
    eng::Debug::Log(fmt::format("client stopped after {0} frames", frames_));
    Premier::Instance().Destroy();
    if (LuaManager::HasInstance()) LuaManager::Instance().Destroy();
    LogCenter::Release();
}
