/*
 * Brings the installed bundles up to the server's manifest and opens the game when they are ready.
 * LoadVersionRemote drives the whole check: it fetches and accepts a remote manifest, fills
 * HR::items_, reads the built-in and local manifests, sorts the bundles, unpacks, and queues what
 * is missing. Fetches, dialogs and waits are routines that span frames, and they share the
 * context's item maps, totals and checkFailed. CheckLoading is the gate at the end: it does
 * nothing until no bundle in use is missing or being unpacked, then saves the local manifest and
 * hands over.
 */
#include "src/resources/UpdateCheck.hpp"

#include <fmt/format.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>

#include "engine/core/Log.hpp"
#include "engine/core/Settings.hpp"
#include "engine/core/Time.hpp"
#include "engine/device/Application.hpp"
#include "engine/storage/Prefs.hpp"
#include "engine/web/WebRequest.hpp"
#include "src/resources/BuiltInCatalogue.hpp"
#include "src/resources/ServerLayout.hpp"

namespace fs = std::filesystem;
using eng::Debug::Log;
using HR = HotResManager;

namespace {

constexpr double kManifestStallSeconds = 5;
constexpr double kManifestRetryCapSeconds = 60;
constexpr const char* kAcceptedManifest = "version.accepted.xml";
// One day is 24 * 3600 seconds of 10,000,000 ticks each, the 100 ns unit of file times.
constexpr std::int64_t kTicksPerDay = 864'000'000'000;

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which plain char can hold for non-ASCII bytes.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Temporary files are named "<file>.<pid>.part" or "<file>.<pid>-<n>.part"; the pid of the
// process that wrote one, or none when the name has another form.
std::optional<long> WriterOf(const std::string& fileName) {
    if (!fileName.ends_with(".part")) return std::nullopt;
    std::string stem = fileName.substr(0, fileName.size() - 5);
    // The writer's id is what follows the last dot left once ".part" is cut: "pb.1234.part" and
    // "pb.1234-2.part" both give 1234, while "pb.part" has no dot left and "pb.zip.part" has no
    // digits, so neither names a writer.
    std::size_t dot = stem.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    std::string id = stem.substr(dot + 1);
    id = id.substr(0, id.find('-'));
    // At most nine digits are let through, so std::stol below can neither overflow nor meet a
    // non-digit.
    if (id.empty() || id.size() > 9 || id.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stol(id);
}

}  // namespace

// Walks the persistent folder with its subfolders and deletes the .part files whose writer is
// gone. Files bearing our own pid are deleted too, since an earlier run may have had the same
// number; so this must run before this process starts a temporary file of its own. Names without a
// writer's pid are left alone.
int UpdateContext::RemoveStaleTemporaryFiles() {
    int removed = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(eng::Application::persistentDataPath(), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::optional<long> writer = WriterOf(it->path().filename().string());
        if (!writer) continue;
        // A live writer other than us may still be at work (another tool on the same folder).
        if (*writer != ::getpid() && ::kill(static_cast<pid_t>(*writer), 0) == 0) continue;
        // Deletion has its own error code, so one file that cannot be removed does not end the
        // walk through ec.
        std::error_code removeError;
        if (fs::remove(it->path(), removeError)) ++removed;
    }
    if (removed > 0) Log(fmt::format("removed {0} temporary files left by an earlier run", removed));
    return removed;
}

UpdateContext::UpdateContext() {
    doc_.Reset();
}
UpdateContext::~UpdateContext() {
    // Files started as they were queued and not yet taken by the worker end with their owner.
    for (SDownloadFileInfo& info : downloadQueue)
        if (info.request) info.request->Abort();
}

// The changing tick count makes each request's URL different, so a cache keyed by URL does not
// answer with an older copy.
std::string UpdateContext::WithTimeSuffix(const std::string& url) {
    return url + "?t=" + std::to_string(eng::WallClock::LocalTicks());
}

// The index is ignored: without a versionUrl hook, the three tries of a round all go to the same
// path on update_host and differ only in their time suffix.
std::string UpdateContext::DefaultVersionUrl(int /*index*/) {
    std::string host = eng::Settings::Instance().GetString("update_host");
    while (host.ends_with('/')) host.pop_back();
    return WithTimeSuffix(host + std::string(ServerLayout::kVersionPath));
}

std::string UpdateContext::GetFileSizeFormat(std::int64_t bytes) {
    // Exactly 1048576 bytes still prints in K, as "1024.00K"; 5242880 gives "5.00M" and 512 gives
    // "0.50K".
    if (bytes > 1048576) return fmt::format("{:.2f}M", static_cast<float>(bytes) / 1048576.f);
    return fmt::format("{:.2f}K", static_cast<float>(bytes) / 1024.f);
}

// Stall times are measured on unscaled time, so a paused or slowed game does not stretch them;
// stallClock, when set, takes its place.
double UpdateContext::StallNow() const {
    return stallClock ? stallClock() : eng::Time::unscaledTime;
}

std::string UpdateContext::LocalManifestPath() const {
    return (eng::Application::persistentDataPath() / "version.xml").string();
}

void UpdateContext::Tips(const std::string& text) {
    if (loadingUI) loadingUI->SetTip(text);
}

void UpdateContext::StartRoutine(eng::Routine routine) {
    // The routine belongs to the host while that still exists; otherwise it runs on the scheduler
    // with no owner.
    if (eng::Behaviour* owner = host.Get()) {
        owner->StartRoutine(std::move(routine));
    } else {
        eng::RoutineScheduler::Instance().Start(nullptr, std::move(routine));
    }
}

void UpdateContext::CollectGarbage() {
    if (hooks.CollectGarbage) {
        hooks.CollectGarbage();
    } else {
        malloc_trim(0);
    }
}

// Marks the check as failed but cannot end the calling routine: the caller must co_return itself.
// Once checkFailed is set, CheckLoading no longer opens the gate.
void UpdateContext::StopCheck(const std::string& error) {
    checkFailed = true;
    checkError = error;
    eng::Debug::LogError("LoadVersionRemote: " + error);
    if (loadingUI) loadingUI->ShowMsgBox("服务器版本信息文件有误，无法更新资源，请稍后再试！", 1);
}

// Downloads url over as many frames as it takes and gives up when no data moves. The strings are
// taken by value because the coroutine outlives the call that created it; out is a reference, so
// the caller must await this routine while its result is still in scope. A stallSeconds of 0 or
// less turns the stall check off.
eng::Routine UpdateContext::Fetch(std::string url, double stallSeconds, std::string stallLog,
                                  FetchResult& out) {
    auto request = eng::WebRequest::Get(url);
    double lastCheck = StallNow();
    std::uint64_t lastBytes = request->bytesDownloaded();
    float lastProgress = request->progress();
    while (!request->isDone()) {
        co_await eng::NextFrame();
        if (request->isDone() || stallSeconds <= 0) continue;
        double now = StallNow();
        // Progress is compared once per window, not each frame. With 5 seconds, data that stops 1
        // second into a window passes the next comparison, because something did arrive, and is
        // aborted at the one after, about 9 seconds after the last byte.
        if (now - lastCheck <= stallSeconds) continue;
        if (request->bytesDownloaded() == lastBytes && request->progress() == lastProgress) {
            Log(stallLog + url);
            request->Abort();
            out.error = fmt::format("no data for {0} seconds", stallSeconds);
            co_return;
        }
        lastCheck = now;
        lastBytes = request->bytesDownloaded();
        lastProgress = request->progress();
    }
    out.error = request->error();
    out.ok = out.error.empty();
    if (out.ok) out.body = request->TakeBody();
}

// Fetches the manifest and then its signature, and passes the body on only when the two match.
// With no manifestPublicKey set, the body is returned as fetched and no signature is requested.
eng::Routine UpdateContext::FetchSigned(std::string url, double stallSeconds, std::string stallLog,
                                        FetchResult& out) {
    co_await Fetch(url, stallSeconds, stallLog, out);
    if (!out.ok || manifestPublicKey.empty()) co_return;
    FetchResult signature;
    co_await Fetch(ManifestSignature::SignatureUrl(url), stallSeconds, stallLog, signature);
    std::string error;
    if (!signature.ok) {
        error = "no signature: " + signature.error;
    } else if (ManifestSignature::Verify(out.body, signature.body, manifestPublicKey, error)) {
        co_return;
    }
    // An unsigned or forged manifest is treated as one that could not be fetched; it is not a
    // network fault, so it is said as an error where operators look.
    eng::Debug::LogError("LoadVersionRemote: manifest signature refused for " + url + ": " + error);
    out.ok = false;
    out.error = error;
    // The refused body is dropped along with ok, so callers see the same result as for a failed
    // download and go on to the next URL.
    out.body.clear();
}

// Returns nothing both when no manifest was ever kept and when the kept one no longer parses; the
// check then goes on as on a first launch, with no version to compare against.
std::optional<VersionManifest::RemoteManifest> UpdateContext::LoadAcceptedManifest() const {
    std::ifstream in(eng::Application::persistentDataPath() / kAcceptedManifest, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string error;
    auto manifest = VersionManifest::ParseRemote(bytes.str(), packName, error);
    if (!manifest)
        eng::Debug::LogWarning(
            fmt::format("LoadVersionRemote: the last accepted manifest cannot be read: {0}", error));
    return manifest;
}

// Stores the manifest text as received, so that LoadAcceptedManifest can put it through the same
// parser on the next run. A failed write is only logged and the check goes on.
void UpdateContext::KeepAcceptedManifest(const std::string& xml) {
    std::string error;
    if (!VersionManifest::WriteFileAtomic(eng::Application::persistentDataPath() / kAcceptedManifest, xml,
                                          error, true))
        eng::Debug::LogError("LoadVersionRemote: cannot keep the accepted manifest: " + error);
}

std::string UpdateContext::RefusalOf(const VersionManifest::RootInfo& root,
                                     const std::optional<VersionManifest::RemoteManifest>& kept) {
    // Only a lower version is refused: with 7 kept, 6 is turned down, while 7 itself is accepted
    // again, as on any launch without an update.
    if (kept && root.ver < kept->root.ver)
        return fmt::format("version {0} is older than version {1}, accepted before", root.ver,
                           kept->root.ver);
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(eng::WallClock::Now().time_since_epoch()).count();
    // The expiry second itself already counts as expired. A manifest without an expiry passes this
    // test.
    if (root.expires && now >= *root.expires)
        return fmt::format("version {0} expired at {1}", root.ver,
                           VersionManifest::FormatUtcTime(*root.expires));
    return {};
}

// Runs the whole check in a fixed order, as each step reads what the one before left. A download
// failure or a refused manifest leads to the next URL or another round; a manifest that arrives
// but cannot be parsed ends the check through StopCheck.
eng::Routine UpdateContext::LoadVersionRemote() {
    // Nothing of ours is being written yet: every temporary file now is a killed run's leftover.
    RemoveStaleTemporaryFiles();
    // 1. The remote manifest, from the three URLs in turn, for as long as it takes.
    // The last manifest accepted vouches for what is installed: a newer one may replace it, an
    // older one (a replay) may not, and neither may one past its expiry.
    std::optional<VersionManifest::RemoteManifest> kept = LoadAcceptedManifest();
    std::optional<VersionManifest::RemoteManifest> manifest;
    // The waits between failed rounds run 1, 2, 4, 8, 16, 32 and then 60 seconds, as 64 is cut to
    // the cap.
    double retryWait = 1;
    while (!manifest) {
        bool refused = false;
        for (int i = 0; i < 3 && !manifest; ++i) {
            std::string url = versionUrl ? versionUrl(i) : DefaultVersionUrl(i);
            Log("获取 " + url);
            FetchResult got;
            co_await FetchSigned(url, kManifestStallSeconds, "LoadVersionRemote 下载数据5秒没动，当成失败 ",
                                 got);
            if (!got.ok) {
                Tips("加载服务器版本信息文件失败，网络异常或者文件不存在" + std::to_string(i + 1));
                Log("获取 " + url + " 失败 error = " + got.error);
                continue;
            }
            std::string error;
            // The first answer may be only a pointer: a non-empty version URL in it means the real
            // manifest is at that address, and an empty one means this body is the manifest
            // itself.
            auto redirect = VersionManifest::ReadVersionUrl(got.body, error);
            if (!redirect) {
                StopCheck(error);
                co_return;
            }
            std::string xml;
            if (redirect->empty()) {
                xml = std::move(got.body);
            } else {
                std::string full = WithTimeSuffix(*redirect);
                Log("获取转换地址 " + full);
                FetchResult moved;
                // The redirected download has no stall limit, since 0 turns that check off in
                // Fetch. It goes through the signature check on its own.
                co_await FetchSigned(full, 0, {}, moved);
                if (!moved.ok) {
                    Tips("加载转换服务器版本信息文件失败，网络异常或者文件不存在" + std::to_string(i + 1));
                    Log("获取 " + full + " 失败 error = " + moved.error);
                    continue;
                }
                url = full;
                xml = std::move(moved.body);
            }
            auto parsed = VersionManifest::ParseRemote(xml, packName, error);
            if (!parsed) {
                StopCheck(error);
                co_return;
            }
            if (std::string refusal = RefusalOf(parsed->root, kept); !refusal.empty()) {
                refused = true;
                eng::Debug::LogError("LoadVersionRemote: manifest refused for " + url + ": " + refusal);
                Tips("服务器版本信息文件已过期或旧于已安装的版本" + std::to_string(i + 1));
                continue;
            }
            // Kept only after parsing and RefusalOf have both passed, because this file sets the
            // lowest version that later runs accept.
            KeepAcceptedManifest(xml);
            manifest = std::move(parsed);
        }
        if (manifest) break;
        // Needs both a refusal and a kept manifest. A round of plain network failures has no
        // refusal and so waits and tries again, and an expired manifest on a first launch has
        // nothing to fall back on and does the same.
        if (refused && kept) {
            // Only stale manifests to be had: the installed content goes on as it was.
            eng::Debug::LogWarning(
                "LoadVersionRemote: no current manifest on any server; going on with the installed version " +
                std::to_string(kept->root.ver));
            Tips("服务器版本信息文件已过期或旧于已安装的版本，继续使用已安装的资源");
            manifest = std::move(kept);
            break;
        }
        if (loadingUI) loadingUI->ShowMsgBox("网络环境不佳，更新资源失败，请检查网络！", 1);
        // Each failed round waits twice as long as the one before, up to a minute: many clients
        // failing at once must not become a flood.
        co_await eng::SecondsRealtime(retryWait);
        retryWait = std::min(retryWait * 2, kManifestRetryCapSeconds);
    }

    // 2. and 3. Root attributes and entries.
    for (const std::string& url : manifest->root.urls)
        HR::url_.push_back(ServerLayout::MirrorBase(eng::Settings::Instance().GetString("update_host"), url));
    HR::nDownloadShowRate = manifest->root.downshowsize;
    nGameNeedSpace = manifest->root.needspace;
    nGameNeedRam = manifest->root.needram;
    if (hooks.SetGameNeeds) hooks.SetGameNeeds(nGameNeedSpace, nGameNeedRam);
    Log("远程version版本=" + std::to_string(manifest->root.ver));
    // These two must be set before the built-in manifest is read, because
    // LoadVersionUnderStreamingAssets compares the package version with them.
    if (manifest->requiredPackageVersion) {
        m_curRemoteMainVer = *manifest->requiredPackageVersion;
        m_remotePackUrl = manifest->packageUrl;
    }

    std::int64_t days = 0;
    std::string first = eng::Prefs::GetString("FirstGameTime");
    if (!first.empty()) {
        try {
            // Whole days only: 3.5 days of ticks give 3, so a pack with lday 3 opens and one with
            // lday 4 does not. A missing or unreadable FirstGameTime counts as 0 days, which opens
            // no pack.
            days = (eng::WallClock::FileTimeUtc() - std::stoll(first)) / kTicksPerDay;
        } catch (const std::exception&) {
            days = 0;
        }
    }
    // Packs must be opened before ClassifyBundles runs, as it passes over bundles whose pack is
    // not in use and would leave them out of the totals.
    for (VersionManifest::BundleEntry& entry : manifest->bundles) {
        HR::Item* item = HR::items_.Add(std::move(entry.item));
        if (!item) continue;
        // Packs open by themselves after so many days of play.
        if (entry.lday > 0 && days >= entry.lday && !HR::IsUsePack(item->pack)) HR::SetUsePack(item->pack);
    }
    Tips("加載服務器版本信息文件完畢，開始加載本地版本信息文件");

    // 4. to 6. The name map, the built-in and the local manifests.
    co_await LoadABCodeUnderStreamingAssets("abcode.txt");
    co_await LoadVersionUnderStreamingAssets("version.xml");
    if (checkFailed) co_return;
    LoadVersionUnderPersistantDataPath("version.xml");
    if (checkFailed) co_return;
    co_await eng::Seconds(0.5);

    // 7. to 9.
    ClassifyBundles();
    if (files_totalSize > 0) co_await CheckNetStatus(files_totalSize);
    // Without a needspace from the server, the need is the sum of downloads and unpacking: 30 MB
    // to fetch, 10 MB to unpack now and 5 MB later ask for 45 MB.
    if (nGameNeedSpace < 1) {
        nGameNeedSpace = files_totalSize + unZipNowTotal + lateUnZipTotal;
        if (hooks.SetGameNeeds) hooks.SetGameNeeds(nGameNeedSpace, nGameNeedRam);
    }
    if (nGameNeedSpace > 0) co_await CheckDiskSpace(nGameNeedSpace);

    // 10. and 11.
    co_await UnZipNow();
    OrderLateUnzipList(std::move(lateUnzipOrders_));

    // 12. to 14.
    files_updatedSize = 0;
    if (files_totalSize > 0) TipsRatio(RatioType::DownloadFile, 0, files_totalSize);
    co_await eng::Seconds(0.5);
    // The names are gathered first, so AddDownloadQueue is called only after the walk over items_
    // has ended.
    std::vector<std::string> missing;
    for (HR::Item& item : HR::items_)
        if (HR::IsUsePack(item.pack) && item.path == HR::ePath_None) missing.push_back(item.name);
    for (const std::string& name : missing) AddDownloadQueue(name);
    // When nothing had to be fetched, this call opens the gate; while any bundle in use still has
    // ePath_None, it returns without effect.
    CheckLoading();
}

eng::Routine UpdateContext::LoadABCodeUnderStreamingAssets(std::string name) {
    auto request = eng::WebRequest::Get(HR::StreamingAssetsUrl(name));
    while (!request->isDone()) co_await eng::NextFrame();
    if (!request->error().empty()) {
        Log("获取 " + request->url() + " 失败 error = " + request->error());
        co_return;
    }
    // Reached only on success: after a failed request the name map stays as it was and the check
    // goes on.
    HR::abcodes_ = BuiltInCatalogue::ParseABCode(request->text());
}

eng::Routine UpdateContext::LoadVersionUnderStreamingAssets(std::string name) {
    auto request = eng::WebRequest::Get(HR::StreamingAssetsUrl(HR::DecodeStreamingAssetsFileName(name)));
    while (!request->isDone()) co_await eng::NextFrame();
    std::string error = request->error();
    std::optional<VersionManifest::BuiltInManifest> builtIn;
    if (error.empty()) builtIn = VersionManifest::ParseBuiltIn(request->text(), packName, error);
    if (!builtIn) {
        Tips("加載本地版本信息文件.");
        Log("获取 " + request->url() + " 失败 error = " + error);
        // A missing or unreadable built-in manifest does not fail the check:
        // items_streamingassets_ is not filled, so ClassifyBundles does not find bundles in the
        // package and looks for local copies or downloads instead.
        co_return;
    }
    Tips("本地版本信息文件加载成功，开始比较版本信息");
    // The block needs a package version on both sides and a URL to send the player to. An
    // installed package 3 against a required 4 is stopped here; 4 against 4 goes on.
    if (builtIn->packageVersion && !m_remotePackUrl.empty() &&
        *builtIn->packageVersion < m_curRemoteMainVer) {
        // Too old a package: the player can only fetch the new one or quit.
        if (loadingUI) loadingUI->ShowMsgBox("您当前的游戏版本过低，请前往下载最新版本！", 2);
        while (true) {
            // With no loading UI the choice counts as 2, so the game quits instead of waiting for
            // an answer nobody can give.
            int choice = loadingUI ? loadingUI->GetMsgBoxSel() : 2;
            if (choice == 1 || choice == 2) {
                if (choice == 1) {
                    if (hooks.OpenUrl)
                        hooks.OpenUrl(m_remotePackUrl);
                    else
                        eng::Application::OpenURL(m_remotePackUrl);
                }
                if (hooks.Quit)
                    hooks.Quit();
                else
                    eng::Application::Quit(0);
                // Quit may return before the process ends, so the check is also marked as failed;
                // LoadVersionRemote then stops instead of going on with the old package.
                checkFailed = true;
                checkError = "the installed package is older than the server requires";
                co_return;
            }
            co_await eng::SecondsRealtime(1);
        }
    }
    items_streamingassets_ = std::move(builtIn->versions);
}

void UpdateContext::LoadVersionUnderPersistantDataPath(const std::string& name) {
    std::string error;
    fs::path file = eng::Application::persistentDataPath() / name;
    if (!doc_.Load(file, error)) {
        // A torn or damaged copy (a kill while saving, a bad block) vouches for nothing: start
        // from an empty one, as on a first launch, and fetch again what it cannot vouch for.
        eng::Debug::LogWarning("LoadVersionUnderPersistantDataPath: " + file.string() +
                               " cannot be read, starting from an empty one: " + error);
        doc_.Reset();
    }
    items_persistantdatapath_ = doc_.Versions();
    items_persistantdatapath_ziptype = doc_.ZipDone();
}

// For files whose bytes may still be in the system's cache: the file itself is queued for flushing
// before the next manifest save. Files already flushed need only SaveVersionOnDisk.
void UpdateContext::SaveVersion(const std::string& name, const HR::Item& item) {
    SaveVersionOnDisk(name, item);
    unsyncedFiles_.emplace_back(HR::PersistentFilePath(name));
}

// Records the bundle in the document and in both lookup maps, so that later checks in this run
// agree with what will be saved. Nothing is written until SaveLocalManifest; the folder is queued
// because a new file's directory entry needs its own flush.
void UpdateContext::SaveVersionOnDisk(const std::string& name, const HR::Item& item) {
    doc_.SaveVersion(name, item.ver, item.md5, item.pack, item.zipStatus == HR::eZipStatus_Finish);
    unsyncedFolders_.push_back(fs::path(HR::PersistentFilePath(name)).parent_path());
    items_persistantdatapath_[name] = item.ver;
    items_persistantdatapath_ziptype[name] = item.zipStatus == HR::eZipStatus_Finish ? 1 : 0;
}

bool UpdateContext::SaveLocalManifest() {
    // A power cut must not leave a manifest that vouches for files still in the cache: the files
    // it records go to disk first, and only they (downloads flushed themselves as they ended).
    VersionManifest::SyncToDisk(std::exchange(unsyncedFiles_, {}), std::exchange(unsyncedFolders_, {}));
    std::string error;
    if (doc_.Save(LocalManifestPath(), error)) return true;
    eng::Debug::LogError("save version.xml failed: " + error);
    return false;
}

// Tells only that some recorded copy exists; neither its version nor its size is compared, and a
// file system error counts as no copy.
bool UpdateContext::HasOlderCopy(const HR::Item& item) const {
    std::error_code ec;
    return items_persistantdatapath_.contains(item.name) && fs::exists(HR::PersistentFilePath(item.name), ec);
}

// Decides for each bundle in use whether it is read from the package, unpacked from it, used from
// the persistent folder or downloaded, and adds up the sizes for the network and disk questions.
// All three manifests must have been read before.
void UpdateContext::ClassifyBundles() {
    std::optional<bool> emulator;
    auto isEmulator = [&] {
        // The hook is asked at most once, and only when a bundle with zipType 2 or more has to be
        // unpacked.
        if (!emulator) emulator = hooks.IsAndroidEmulator ? hooks.IsAndroidEmulator() : false;
        return *emulator;
    };
    for (HR::Item& item : HR::items_) {
        if (!HR::IsUsePack(item.pack)) continue;
        std::error_code ec;
        std::string file = HR::PersistentFilePath(item.name);
        auto builtIn = items_streamingassets_.find(item.name);
        auto local = items_persistantdatapath_.find(item.name);
        // The local manifest only vouches for files that are still there, whole: a torn write or
        // a bad block shows as a wrong size, and such a copy is fetched or unpacked again.
        bool localCopy =
            local != items_persistantdatapath_.end() && fs::exists(file, ec) &&
            (item.size <= 0 || fs::file_size(file, ec) == static_cast<std::uintmax_t>(item.size));
        // Only pack 0 is taken from the package. With remote version 5, a built-in 5 or 6 is used,
        // while a built-in 4 falls through to the local copy or a download.
        if (builtIn != items_streamingassets_.end() && builtIn->second >= item.ver && item.pack == 0) {
            if (item.zipType == 0) {
                item.path = HR::ePath_StreamingAssets;
                continue;
            }
            item.path = HR::ePath_PersistantDataPath;
            auto zipDone = items_persistantdatapath_ziptype.find(item.name);
            bool unpacked = zipDone != items_persistantdatapath_ziptype.end() && zipDone->second != 0 &&
                            localCopy && local->second >= item.ver;
            if (unpacked) continue;
            // The old or incomplete file goes before unpacking starts, so it cannot be taken for
            // the finished one.
            fs::remove(file, ec);
            if (item.zipType == 1 || isEmulator()) {
                if (item.zipType >= 2) showEmulatorTip = true;
                unZipNowList.push_back(item.name);
                unZipNowTotal += item.size;
            } else {
                lateUnzipOrders_.push_back({item.name, item.zipType});
                // Waiting bundles already have a path, and CheckLoading holds back only for
                // eZipStatus_Zipping, so the game can open before these are unpacked.
                item.zipStatus = HR::eZipStatus_Wait;
                lateUnZipTotal += item.size;
            }
        } else if (localCopy && local->second >= item.ver) {
            item.path = HR::ePath_PersistantDataPath;
        } else {
            // The path is left alone here; LoadVersionRemote later queues the bundles that still
            // have ePath_None.
            files_totalSize += item.size;
        }
    }
}

// Higher zipType first, with equal ones in manifest order: a, b and c with 2, 5 and 2 become b, a,
// c.
void UpdateContext::OrderLateUnzipList(std::vector<LastUnzipOrderData> list) {
    std::stable_sort(list.begin(), list.end(), [](const LastUnzipOrderData& a, const LastUnzipOrderData& b) {
        return a.order > b.order;
    });
    lateUnZipList.clear();
    for (auto& entry : list) lateUnZipList.push_back(std::move(entry.name));
}

eng::Routine UpdateContext::CheckNetStatus(std::int64_t bytes) {
    // A missing hook counts as wifi, so the player is then not asked.
    auto wifi = [this] { return Lower(hooks.getNetWorkType ? hooks.getNetWorkType() : "wifi") == "wifi"; };
    if (wifi() || !loadingUI) co_return;
    std::string text =
        fmt::format("当前未使用Wifi，需更新资源才能进游戏，是否使用手机流量下载资源？[00FF00](约{0})",
                    GetFileSizeFormat(static_cast<std::int64_t>(bytes * HR::nDownloadShowRate)));
    loadingUI->ShowMsgBox(text, 2);
    while (true) {
        co_await eng::SecondsRealtime(3);
        // Only answer 1 or a switch to wifi ends the wait; any other state shows the question
        // again every 3 seconds.
        if (loadingUI->GetMsgBoxSel() == 1) break;
        if (wifi()) {
            loadingUI->HideMsgBox();
            break;
        }
        loadingUI->ShowMsgBox(text, 2);
    }
}

eng::Routine UpdateContext::CheckDiskSpace(std::int64_t bytes) {
    if (bytes <= 0 || FreeSpace() >= bytes || !loadingUI) co_return;
    std::string text = fmt::format(
        "[E71F19]剩余存储空间不足{0}！[-]\n请清理存储空间后，再进入游戏。\n[8CFF68]"
        "提示：删除垃圾文件等可清理存储空间。[-]",
        GetFileSizeFormat(bytes));
    loadingUI->ShowMsgBox(text, 1);
    // The answer to the box is not read: the wait ends only when enough space is free, checked
    // every 3 seconds.
    while (true) {
        co_await eng::SecondsRealtime(3);
        if (FreeSpace() >= bytes) {
            loadingUI->HideMsgBox();
            break;
        }
        loadingUI->ShowMsgBox(text, 1);
    }
}

// May be called after any step that could have been the last one, since it returns while something
// is still open. A bundle blocks the gate when it has no path yet or is being unpacked.
void UpdateContext::CheckLoading() {
    if (loading_over || handingOver_ || checkFailed) return;
    for (const HR::Item& item : HR::items_) {
        if (!HR::IsUsePack(item.pack)) continue;
        if (item.path == HR::ePath_None || item.zipStatus == HR::eZipStatus_Zipping) return;
    }
    // Set before Cache and Go run, so a call to CheckLoading from inside them returns at once
    // instead of handing over twice.
    handingOver_ = true;
    SaveLocalManifest();
    Tips("正在加载场景");
    if (!HR::Cache()) {
        // A damaged script or table bundle is being fetched again; its end opens the gate.
        handingOver_ = false;
        return;
    }
    CollectGarbage();
    if (hooks.Go) hooks.Go();
    // Go may already have reported the end through OnHandOverDone; otherwise it is done here.
    if (!loading_over) OnHandOverDone();
}

// The first call wins and later ones return, so the late unpacking is started only once.
void UpdateContext::OnHandOverDone() {
    if (loading_over) return;
    loading_over = true;
    if (!lateUnZipList.empty()) StartRoutine(LateUnZipFiles());
}

// The callbacks hold this as a plain pointer, so the returned host must not be used after the
// context is gone.
HR::UnpackHost UpdateContext::MakeUnpackHost() {
    HR::UnpackHost unpack;
    unpack.SkipLateUnzipFile = [this](const std::string& name) { SkipLateUnzipFile(name); };
    unpack.GetCurUnZipFileOrder = [this] { return GetCurUnZipFileOrder(); };
    unpack.GetUnZipFileOrderSize = [this](std::int32_t order) { return GetUnZipFileOrderSize(order); };
    unpack.TipsZipRatio = [this](std::int64_t cur, std::int64_t max) {
        TipsRatio(RatioType::ZipFile, cur, max);
    };
    unpack.Tips = [this](const std::string& text) { Tips(text); };
    // Goes through SaveVersion, so the unpacked file is flushed before the next saved manifest
    // vouches for it; the manifest is not written here.
    unpack.OnUnpackedOnDemand = [this](const HR::Item& item) { SaveVersion(item.name, item); };
    unpack.RequestDownload = [this](const std::string& name) { AddDownloadQueue(name); };
    return unpack;
}
