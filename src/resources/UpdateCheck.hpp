#pragma once
// The update check and the download queue of the start-up component: which bundles the client
// has, which it must unpack or fetch, and the hand-over once everything for the packs in use is
// there. The state and the operations are the start-up component's; it owns one UpdateContext
// and forwards to it. Everything runs on the main thread as routines.
//
//   ctx.host = bootstrap;            // routines run on it
//   ctx.loadingUI = &screenView;     // tips, bar and message box
//   ctx.hooks.Go = [&] { ... };      // the hand-over
//   bootstrap->StartRoutine(ctx.LoadVersionRemote());
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/core/Routine.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/resources/VersionManifest.hpp"

namespace eng {
class WebRequest;
}

/// What the update flow needs of the loading screen.
class UpdateScreen {
  public:
    virtual ~UpdateScreen() = default;
    virtual void SetTip(const std::string& text) = 0;
    /// 0..1
    virtual void SetProgress(float ratio) = 0;
    /// Type 1: one button; type 2: two buttons. Ignored while the box is showing.
    virtual void ShowMsgBox(const std::string& text, int nType) = 0;
    virtual void HideMsgBox() = 0;
    /// 0 none yet, 1 first button, 2 second.
    virtual int GetMsgBoxSel() const = 0;
    /// Whether the loading screen is on screen.
    virtual bool IsShowing() const = 0;
};

/// The platform and the layers above, as the update flow sees them. Unset members take the
/// defaults noted.
struct UpdateHooks {
    /// Network type from the SDK bridge ("wifi", "4g", ...); default "wifi".
    std::function<std::string()> getNetWorkType;
    /// Free internal storage in bytes from the SDK bridge; default: the data folder's free space.
    std::function<std::int64_t()> getAvailableInternalMemorySize;
    /// The game API's emulator test; default false.
    std::function<bool()> IsAndroidEmulator;
    /// Opens the package download page; default Application::OpenURL.
    std::function<void(const std::string& url)> OpenUrl;
    /// Quits the application; default Application::Quit(0).
    std::function<void()> Quit;
    /// The script notification "Main_OnDownloadFinish" (result, type, pack, name); default none.
    std::function<void(int result, const std::string& type, int pack, const std::string& name)>
        OnDownloadFinish;
    /// The log centre's error log; default the engine log.
    std::function<void(const std::string& text)> LogError;
    /// An exception-level entry for the log reporter; default none.
    std::function<void(const std::string& text)> ReportException;
    /// Storage and memory the game needs, from the remote manifest (the helper library keeps them).
    std::function<void(std::int64_t needSpace, std::int64_t needRam)> SetGameNeeds;
    /// Whether the download text is silenced (the helper library's flag); default false.
    std::function<bool()> HideDownloadTips;
    /// Garbage collection points; default: hand free memory back to the system.
    std::function<void()> CollectGarbage;
    /// The hand-over to the scripts.
    std::function<void()> Go;
};

class UpdateContext {
  public:
    struct SDownloadFileInfo {
        std::string name;
        std::string url;  ///< without the time suffix
        /// Already under way: during start-up a file is fetched from the moment it is queued.
        std::shared_ptr<eng::WebRequest> request;
    };
    struct SZipQueueInfo {
        std::string path;
        std::string name;
    };
    struct LastUnzipOrderData {
        std::string name;
        std::int32_t order = 0;
    };
    struct SDownloadPackInfo {
        std::int32_t nUpdateFile = 0;
        std::int32_t nTotalFile = 0;
    };
    enum class RatioType { DownloadFile = 0, ZipFile = 1 };

    UpdateContext();
    ~UpdateContext();
    UpdateContext(const UpdateContext&) = delete;
    UpdateContext& operator=(const UpdateContext&) = delete;

    // ---- set up before the check starts ----
    eng::Ref<eng::Behaviour> host;  ///< routines run on it
    UpdateScreen* loadingUI = nullptr;
    UpdateHooks hooks;
    std::string packName = "com.taldrum.vorlandistest";
    /// The three remote manifest URLs (each read builds a fresh "?t=" suffix); index 0..2.
    std::function<std::string(int index)> versionUrl;
    /// Ed25519 public key as 64 hex digits; empty: manifests are not signed.
    std::string manifestPublicKey;
    /// Seconds of unscaled time, for the stall rules; default Time::unscaledTime.
    std::function<double()> stallClock;

    // ---- the check ----
    /// The whole check, from the remote manifest to the gate.
    eng::Routine LoadVersionRemote();
    eng::Routine LoadABCodeUnderStreamingAssets(std::string name);
    eng::Routine LoadVersionUnderStreamingAssets(std::string name);
    void LoadVersionUnderPersistantDataPath(const std::string& name);
    void SaveVersion(const std::string& name, const HotResManager::Item& item);
    /// The same for a file already flushed to disk (only its folder is left to flush).
    void SaveVersionOnDisk(const std::string& name, const HotResManager::Item& item);
    /// Removes the temporary files ("*.part") that a killed run left in the data folder; the
    /// number removed.
    int RemoveStaleTemporaryFiles();
    /// Saves the local manifest to the data folder (atomically); false when it could not.
    bool SaveLocalManifest();
    /// The hand-over gate.
    void CheckLoading();
    void Tips(const std::string& text);
    eng::Routine CheckNetStatus(std::int64_t bytes);
    eng::Routine CheckDiskSpace(std::int64_t bytes);
    static std::string GetFileSizeFormat(std::int64_t bytes);
    /// A URL with "?t=" and the local time in 100-ns ticks appended.
    static std::string WithTimeSuffix(const std::string& url);
    /// GameGlobal's remote manifest URL from the "update_host" setting.
    static std::string DefaultVersionUrl(int index);

    // ---- downloads, packs and unpacking ----
    void AddDownloadQueue(const std::string& name);
    bool GetDownloadQueueStatus() const { return downloadFileQueueBegin; }
    void StartDownloadPack(std::int32_t nIndex, bool nIsStandAlone);
    void CheckDownload(std::int32_t nPack, bool isAdd);
    std::int32_t GetDownloadPackStatus(std::int32_t pack) const;
    std::int32_t GetDownloadingPackSize(std::int32_t pack) const;
    std::int32_t GetDownloadingPackLeftSize(std::int32_t pack) const;
    std::int32_t GetDownloadingPackTotal(std::int32_t pack) const;
    std::int32_t GetDownloadingPackLeft(std::int32_t pack) const;
    std::int32_t GetCurUnZipFileOrder() const { return nCurUnZipFileOrder; }
    std::int64_t GetUnZipFileOrderSize(std::int32_t order) const;
    void SkipLateUnzipFile(const std::string& name);
    void TipsRatio(RatioType type, std::int64_t cur, std::int64_t max);
    void ResetTipDownload(std::int64_t total);
    static std::string GetStreamMd5(std::span<const std::uint8_t> bytes);
    /// The queue worker.
    eng::Routine DownloadFileQueue();
    /// Unpacks the unpack-now list (start-up).
    eng::Routine UnZipNow();
    /// Late unpacking, started after the hand-over when the list is not empty.
    eng::Routine LateUnZipFiles();
    /// The hand-over is done: starts late unpacking when files wait for it.
    void OnHandOverDone();
    /// The hooks the resource manager calls about late unpacking and on-demand unpacks.
    HotResManager::UnpackHost MakeUnpackHost();

    // ---- state (the start-up component's) ----
    std::map<std::string, std::int32_t> items_streamingassets_;
    std::map<std::string, std::int32_t> items_persistantdatapath_;
    std::map<std::string, std::int32_t> items_persistantdatapath_ziptype;
    VersionManifest::LocalManifest doc_;
    /// Recorded since the manifest was last saved: files to flush, and folders of files already flushed.
    std::vector<std::filesystem::path> unsyncedFiles_;
    std::vector<std::filesystem::path> unsyncedFolders_;
    std::int32_t m_curRemoteMainVer = 0;
    std::string m_remotePackUrl;
    std::int64_t files_totalSize = 0;
    std::int64_t files_updatedSize = 0;
    std::map<std::string, std::int64_t> downloadingBytes_;  ///< bytes so far of each download in flight
    std::vector<std::string> lateUnZipList;
    bool loading_over = false;
    std::deque<SDownloadFileInfo> downloadQueue;
    bool downloadFileQueueBegin = false;
    bool isLateZipping = false;
    std::int32_t nCurUnZipFileOrder = 0;
    std::vector<SZipQueueInfo> downloadZipQueuePath;
    std::map<std::int32_t, SDownloadPackInfo> m_downloadPackInfo;

    // Lists made by the classification.
    std::vector<std::string> unZipNowList;
    std::int64_t unZipNowTotal = 0;
    std::int64_t lateUnZipTotal = 0;
    bool showEmulatorTip = false;
    std::int64_t nGameNeedSpace = 0;
    std::int64_t nGameNeedRam = 0;
    /// The check stopped for good (a broken manifest): no hand-over in this run.
    bool checkFailed = false;
    std::string checkError;

    /// The classification of the catalogue (step 7), exposed for the routine and for tests.
    void ClassifyBundles();
    /// Ordering of the late-unpack list (step 11).
    void OrderLateUnzipList(std::vector<LastUnzipOrderData> list);

  private:
    struct FetchResult {
        std::string body;
        std::string error;
        bool ok = false;
    };
    eng::Routine Fetch(std::string url, double stallSeconds, std::string stallLog, FetchResult& out);
    eng::Routine FetchSigned(std::string url, double stallSeconds, std::string stallLog, FetchResult& out);
    eng::Routine DownloadOne(SDownloadFileInfo info, std::shared_ptr<bool> done);
    /// The last remote manifest accepted, kept in the data folder; none on a first launch.
    std::optional<VersionManifest::RemoteManifest> LoadAcceptedManifest() const;
    void KeepAcceptedManifest(const std::string& xml);
    /// Why a manifest may not be used (older than the one accepted before, or expired); empty
    /// when it may.
    static std::string RefusalOf(const VersionManifest::RootInfo& root,
                                 const std::optional<VersionManifest::RemoteManifest>& kept);
    std::shared_ptr<eng::WebRequest> StartBundleRequest(const HotResManager::Item& item,
                                                        const std::string& url);
    void StartRoutine(eng::Routine routine);
    void StopCheck(const std::string& error);
    void FailForGood(HotResManager::Item& item, const std::string& url, const std::string& message);
    void FinishDownload(HotResManager::Item& item, bool succeeded);
    /// Bundles that could not be had before the hand-over: the player is told (the storage
    /// message when the disk is full) and they are fetched again once the player asks.
    eng::Routine OfferRetry();
    /// Free storage of the data folder in bytes, as the phone reports it.
    std::int64_t FreeSpace() const;
    void CollectGarbage();
    double StallNow() const;
    std::string LocalManifestPath() const;
    bool HasOlderCopy(const HotResManager::Item& item) const;
    bool LoadingShowing() const { return loadingUI && loadingUI->IsShowing(); }

    std::vector<LastUnzipOrderData> lateUnzipOrders_;
    bool handingOver_ = false;
    std::vector<std::string> failedAtStart_;
    bool offeringRetry_ = false;
    int downloadsSinceCollect_ = 0;
};
