// Pass-throughs to the start-up flow (step reports, downloads and packs), the channel SDK
// bridge and the hero's position sync. The start-up component and the SDK bridge live in folders
// that build on this one, so they install their sides here at start-up.
#include "engine/core/Log.hpp"
#include "engine/device/SystemInfo.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/resources/UpdateCheck.hpp"
#include "src/util/Helper.hpp"

namespace {

// The static is built on first use, so a hook can be installed at whatever point of start-up its
// owner runs. The reference lets the setters replace the stored value in place.
Helper::StartUpFlow& Flow() {
    static Helper::StartUpFlow flow;
    return flow;
}
Helper::SdkBridge& Sdk() {
    static Helper::SdkBridge bridge;
    return bridge;
}
Helper::HeroSync& Sync() {
    static Helper::HeroSync sync;
    return sync;
}

UpdateContext* Downloads() {
    return Flow().downloads ? Flow().downloads() : nullptr;
}

// What the bridge answers without a channel.
constexpr std::int64_t kNoChannelMemory = 2147483647;

}  // namespace

void Helper::SetStartUpFlow(StartUpFlow flow) {
    Flow() = std::move(flow);
}
void Helper::SetSdkBridge(SdkBridge bridge) {
    Sdk() = std::move(bridge);
}
const Helper::StartUpFlow& Helper::GetStartUpFlow() {
    return Flow();
}
const Helper::SdkBridge& Helper::GetSdkBridge() {
    return Sdk();
}
void Helper::SetHeroSync(HeroSync sync) {
    Sync() = std::move(sync);
}

// Afterwards the pass-throughs give their fallback answers until the hooks are set again. Unlike
// ClearModelPoolObj, this drops the pool's entries without calling Destroy on the waiting objects.
void Helper::ResetSceneServices() {
    eCameraMove.Clear();
    SO_.reset();
    m_modelPool.clear();
    Flow() = {};
    Sdk() = {};
    Sync() = {};
}

// ---- the start-up flow

void Helper::ReportStep(std::int32_t step, std::string_view desc) {
    // A report made before the hook is installed is dropped, not queued for later.
    if (Flow().reportStep) Flow().reportStep(step, desc);
}

void Helper::SendHttp(std::string_view url, std::string_view param) {
    if (Flow().sendHttp) Flow().sendHttp(url, param);
}

// False also stands for "no context yet", so it can't be told apart from the context's own false.
bool Helper::GetDownloadQueueStatus() {
    UpdateContext* ctx = Downloads();
    return ctx && ctx->GetDownloadQueueStatus();
}

// Without a context the request is only logged and not remembered, so the caller has to ask again
// later.
void Helper::StartDownloadPack(std::int32_t nPack, bool nIsStandAlone) {
    if (UpdateContext* ctx = Downloads()) {
        ctx->StartDownloadPack(nPack, nIsStandAlone);
        return;
    }
    // No start-up flow yet: the same answer as before the hand-over.
    eng::Debug::LogWarning(fmt::format("StartDownloadPack !loading_over {0}", nPack));
}

std::int32_t Helper::GetDownloadPackStatus(std::int32_t nPack) {
    UpdateContext* ctx = Downloads();
    return ctx ? ctx->GetDownloadPackStatus(nPack) : 0;
}

std::int32_t Helper::GetDownloadingPackSize(std::int32_t nPack) {
    UpdateContext* ctx = Downloads();
    return ctx ? ctx->GetDownloadingPackSize(nPack) : 0;
}

std::int32_t Helper::GetDownloadingPackLeftSize(std::int32_t nPack) {
    UpdateContext* ctx = Downloads();
    return ctx ? ctx->GetDownloadingPackLeftSize(nPack) : 0;
}

std::int32_t Helper::GetDownloadingPackTotal(std::int32_t nPack) {
    UpdateContext* ctx = Downloads();
    return ctx ? ctx->GetDownloadingPackTotal(nPack) : 0;
}

std::int32_t Helper::GetDownloadingPackLeft(std::int32_t nPack) {
    UpdateContext* ctx = Downloads();
    return ctx ? ctx->GetDownloadingPackLeft(nPack) : 0;
}

void Helper::ResetTipDownload(std::int64_t nTotalSize) {
    if (UpdateContext* ctx = Downloads()) ctx->ResetTipDownload(nTotalSize);
}

// Sums the sizes of items in packs 1 to nMaxPack. Type 1 keeps items with a path, type 2 those
// without, and other values keep both. With nMaxPack 2 and items of 100 (pack 1, has a path), 50
// (pack 2, none) and 70 (pack 3), types 1, 2 and 0 give 100, 50 and 150.
std::int64_t Helper::GetAllPackSize(std::int32_t nMaxPack, std::int32_t nGetType) {
    std::int64_t total = 0;
    for (const HotResManager::Item& item : HotResManager::items_) {
        if (item.pack < 1 || item.pack > nMaxPack) continue;
        const bool local = item.path != HotResManager::ePath_None;
        if (nGetType == 1 && !local) continue;
        if (nGetType == 2 && local) continue;
        total += item.size;
    }
    return total;
}

// ---- the channel SDK bridge

std::string Helper::GetInstallationUUID() {
    return Sdk().uuid ? Sdk().uuid() : eng::SystemInfo::deviceUniqueIdentifier();
}

std::string Helper::GetNetWorkType() {
    return Sdk().netWorkType ? Sdk().netWorkType() : "WIFI";
}

// Without the hook the answer is the largest 32-bit signed value, so a check for enough space
// passes for smaller needs.
std::int64_t Helper::GetAvailableInternalMemorySize() {
    return Sdk().availableInternalMemory ? Sdk().availableInternalMemory() : kNoChannelMemory;
}

std::int64_t Helper::GetAvailableExternalMemorySize() {
    return Sdk().availableExternalMemory ? Sdk().availableExternalMemory() : kNoChannelMemory;
}

// ---- the hero's position sync

void Helper::ForceSyncHeroPosition() {
    // The hero is looked up on each call and tested first, because the hook takes it by reference.
    eng::GameObject* hero = GetHero();
    if (hero && Sync().forceTimer) Sync().forceTimer(*hero);
}

void Helper::SetSyncHeroPositionInterval(float interval) {
    eng::GameObject* hero = GetHero();
    if (hero && Sync().setInterval) Sync().setInterval(*hero, interval);
}
