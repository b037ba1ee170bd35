// The download queue, the pack operations and the unpackers of the update flow.
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/device/Application.hpp"
#include "engine/web/WebRequest.hpp"
#include "src/resources/DataFolder.hpp"
#include "src/resources/LzmaAlone.hpp"
#include "src/resources/ManifestBuilder.hpp"
#include "src/resources/UpdateCheck.hpp"
#include "src/resources/ZIPWrapper.hpp"

namespace fs = std::filesystem;
using HR = HotResManager;

namespace {

constexpr std::size_t kParallelDownloads = 20;
constexpr double kDownloadStallSeconds = 10;
// Bundles the manifest gives no size are still bounded: servers do not decide our memory.
constexpr std::uint64_t kUnknownSizeCap = std::uint64_t(64) << 20;

// The longest body a mirror may send for a bundle: its size for a plain file; for a compressed
// one the most an LZMA file of that content can take (incompressible data grows a little).
std::uint64_t BodyLimit(const HotResManager::Item& item) {
    if (item.size <= 0) return kUnknownSizeCap;
    auto size = static_cast<std::uint64_t>(item.size);
    return item.zipType == 0 ? size : size + size / 8 + 4096;
}

// The place of a file in the data folder, made ready; false (logged) when it cannot be.
bool PrepareToWrite(const std::string& file) {
    std::string error;
    if (DataFolder::PrepareToWrite(file, error)) return true;
    eng::Debug::LogError(error);
    return false;
}

std::string Percent(double ratio, int decimals) {
    return fmt::format("{:.{}f}%", ratio * 100.0, decimals);
}

std::vector<std::uint8_t> ToBytes(const std::string& body) {
    return {body.begin(), body.end()};
}

// The size an unpacked bundle must have; -1 when the manifest gives none.
std::int64_t PlainSize(const HotResManager::Item& item) {
    return item.size > 0 ? item.size : -1;
}

// Where a bundle's download goes. A plain bundle goes straight to a temporary file beside its
// place, digest worked out as it comes: never whole in memory, and renamed over the old copy only
// once checked. With a digest to check the result against, a cut download goes on later where it
// stopped (next mirror or next launch): its part is kept under a name of its own.
struct BundleFiles {
    std::string target;
    bool toFile;
    bool resumable;
    std::string temp;
    explicit BundleFiles(const HotResManager::Item& item)
        : target(HotResManager::PersistentFilePath(item.name)),
          toFile(item.zipType == 0),
          resumable(toFile && !item.md5.empty()),
          temp(resumable ? target + ".download"
               : toFile  ? fmt::format("{0}.{1}.part", target, ::getpid())
                         : std::string()) {}
};

// Sets the flag however the routine ends (finished, stopped or failed).
struct DoneFlag {
    std::shared_ptr<bool> flag;
    // Runs on each way out of the coroutine, early co_return included. The start-up loop frees a
    // download slot only when this flag is set, so a missed one would keep it waiting forever.
    ~DoneFlag() {
        if (flag) *flag = true;
    }
};

}  // namespace

std::string UpdateContext::GetStreamMd5(std::span<const std::uint8_t> bytes) {
    return ManifestBuilder::Md5Hex(bytes);
}

void UpdateContext::TipsRatio(RatioType type, std::int64_t cur, std::int64_t max) {
    // A total below 1 counts as complete, which also avoids dividing by zero.
    double ratio = max < 1 ? 1.0 : static_cast<double>(cur) / static_cast<double>(max);
    if (loadingUI) loadingUI->SetProgress(static_cast<float>(ratio));
    if (type == RatioType::ZipFile) {
        Tips(fmt::format("正在解压资源，不消耗流量[00FF00]({0})", Percent(ratio, 2)));
        return;
    }
    // The hook hides only the download text, since the progress bar has been moved already. The
    // display rate below scales the two sizes shown but not the percentage.
    if (hooks.HideDownloadTips && hooks.HideDownloadTips()) return;
    double rate = HR::nDownloadShowRate;
    Tips(fmt::format("正在更新资源：{0}  ({1}/{2})", Percent(ratio, 1),
                     GetFileSizeFormat(static_cast<std::int64_t>(static_cast<double>(cur) * rate)),
                     GetFileSizeFormat(static_cast<std::int64_t>(static_cast<double>(max) * rate))));
}

// Starts a new progress run. DownloadOne then advances files_updatedSize as files arrive, so
// calling this in the middle of a run loses the progress shown.
void UpdateContext::ResetTipDownload(std::int64_t total) {
    files_totalSize = total;
    files_updatedSize = 0;
    TipsRatio(RatioType::DownloadFile, 0, files_totalSize);
}

void UpdateContext::AddDownloadQueue(const std::string& name) {
    HR::Item* item = HR::items_.Find(name);
    if (!item || item->path != HR::ePath_None || item->downStatus != HR::eDownStatus_None) return;
    item->downStatus = HR::eDownStatus_Downloading;
    if (item->urlIndex >= static_cast<std::int32_t>(HR::url_.size())) {
        // With no mirror left the start-up gate would wait for this file forever.
        if (!loading_over)
            FailForGood(*item, name,
                        fmt::format("获取 {0} 失败 error = {1} ", name, "no download mirror left"));
        return;
    }
    std::string url =
        HR::url_[static_cast<std::size_t>(item->urlIndex)] + name + (item->zipType != 0 ? ".zip" : "");
    ++item->urlIndex;
    // During start-up the transfers' own queue keeps the order and the limit of twenty, so a file
    // starts the moment it is queued rather than when the worker takes it a frame later.
    std::shared_ptr<eng::WebRequest> early = loading_over ? nullptr : StartBundleRequest(*item, url);
    downloadQueue.push_back({name, std::move(url), std::move(early)});
    if (!downloadFileQueueBegin) StartRoutine(DownloadFileQueue());
}

eng::Routine UpdateContext::DownloadFileQueue() {
    if (downloadFileQueueBegin) co_return;
    downloadFileQueueBegin = true;
    co_await eng::NextFrame();
    while (isLateZipping) co_await eng::Seconds(0.2);

    if (!loading_over) {
        // Start-up: many files at once, topped up as they finish.
        std::vector<std::shared_ptr<bool>> active;
        int finished = 0;
        while (true) {
            // Once the hand-over happened (a download's end can open the gate), files queued by
            // then are fetched one at a time, in order, as after start-up.
            // Every queued file is handed to the transfers at once; their queue runs twenty at a
            // time, in order, and starts the next as soon as one ends, between frames too.
            while (!loading_over && !downloadQueue.empty()) {
                SDownloadFileInfo info = std::move(downloadQueue.front());
                downloadQueue.pop_front();
                auto done = std::make_shared<bool>(false);
                active.push_back(done);
                StartRoutine(DownloadOne(std::move(info), done));
            }
            if (active.empty()) break;
            co_await eng::NextFrame();
            std::size_t before = active.size();
            std::erase_if(active, [](const std::shared_ptr<bool>& d) { return *d; });
            finished += static_cast<int>(before - active.size());
            if (finished > 30) {
                CollectGarbage();
                finished = 0;
            }
        }
        CheckLoading();
    }
    if (loading_over) {
        int count = 0;
        while (!downloadQueue.empty()) {
            SDownloadFileInfo info = std::move(downloadQueue.front());
            downloadQueue.pop_front();
            co_await DownloadOne(std::move(info), std::make_shared<bool>(false));
            if (++count > 30) {
                CollectGarbage();
                count = 0;
            }
        }
    }

    std::vector<std::string> unpackFailed;
    if (downloadQueue.empty() && LoadingShowing()) {
        Tips("正在解压资源，不消耗流量");
        while (ZIPWrapper::HasQueuedDecode()) co_await eng::Seconds(0.2);
        bool changed = false;
        for (const SZipQueueInfo& zip : downloadZipQueuePath) {
            HR::Item* item = HR::items_.Find(zip.name);
            if (ZIPWrapper::RemoveDecodeDone(zip.path)) {
                if (!item) continue;
                item->zipStatus = HR::eZipStatus_Finish;
                SaveVersion(zip.name, *item);
                changed = true;
            } else {
                eng::Debug::LogWarning("DownloadFileQueue 文件没解压完？ " + zip.path);
                if (item && item->zipStatus == HR::eZipStatus_Zipping) {
                    item->zipStatus = HR::eZipStatus_None;
                    if (!loading_over && HR::IsUsePack(item->pack)) {
                        // Before the hand-over nothing stands in for it: it is fetched again.
                        item->path = HR::ePath_None;
                        unpackFailed.push_back(item->name);
                    } else {
                        // A failed unpack must not hold the game; it goes on with what it has.
                        item->path =
                            HasOlderCopy(*item) ? HR::ePath_PersistantDataPath : HR::ePath_StreamingAssets;
                    }
                }
            }
        }
        if (changed) SaveLocalManifest();
        downloadZipQueuePath.clear();
        CheckLoading();
        Tips("正在加载场景");
    }
    downloadFileQueueBegin = false;
    for (const std::string& name : unpackFailed) {
        HR::Item* item = HR::items_.Find(name);
        if (!item) continue;
        item->downStatus = HR::eDownStatus_None;
        AddDownloadQueue(name);  // the next mirror, or the failure shown to the player
    }
    if (hooks.OnDownloadFinish) hooks.OnDownloadFinish(1, "", 0, "");
}

eng::Routine UpdateContext::DownloadOne(SDownloadFileInfo info, std::shared_ptr<bool> done) {
    DoneFlag flag{done};
    HR::Item* item = HR::items_.Find(info.name);
    if (!item) {
        if (info.request) info.request->Abort();
        co_return;
    }
    const BundleFiles files(*item);
    auto request = info.request ? std::move(info.request) : StartBundleRequest(*item, info.url);
    const std::string url = request->url();
    double lastCheck = StallNow();
    std::uint64_t lastBytes = 0;
    float lastProgress = 0;
    std::string error;
    while (!request->isDone()) {
        if (LoadingShowing()) {
            // Every download in flight adds what it has so far, so parallel ones do not make the
            // figure jump back and forth.
            downloadingBytes_[info.name] =
                std::min<std::int64_t>(static_cast<std::int64_t>(request->bytesDownloaded()), item->size);
            std::int64_t inFlight = 0;
            for (const auto& [name, bytes] : downloadingBytes_) inFlight += bytes;
            TipsRatio(RatioType::DownloadFile, files_updatedSize + inFlight, files_totalSize);
        }
        co_await eng::NextFrame();
        if (request->isDone()) break;
        double now = StallNow();
        if (!request->started()) {
            lastCheck = now;  // waiting its turn is no stall
            continue;
        }
        if (now - lastCheck <= kDownloadStallSeconds) continue;
        if (request->bytesDownloaded() == lastBytes && request->progress() == lastProgress) {
            eng::Debug::Log("LoadAssetBundleFromWWW 下载数据10秒没动，当成失败 " + url);
            request->Abort();
            error = fmt::format("no data for {0} seconds", kDownloadStallSeconds);
            break;
        }
        lastCheck = now;
        lastBytes = request->bytesDownloaded();
        lastProgress = request->progress();
    }
    downloadingBytes_.erase(info.name);
    if (error.empty()) error = request->error();

    std::string body;
    std::string received;
    bool digestWrong = false;
    if (error.empty()) {
        body = request->TakeBody();
        std::uint64_t got = files.toFile ? request->bytesDownloaded() : body.size();
        // A cut or padded plain file is never taken for the bundle, digest or not.
        if (item->zipType == 0 && item->size > 0 && got != static_cast<std::uint64_t>(item->size))
            error = fmt::format("received {0} bytes, the manifest declares {1}", got, item->size);
        // A compressed file says what it unpacks to; one that disagrees is the wrong file.
        if (item->zipType > 0 && item->size > 0) {
            auto header =
                LzmaAlone::ReadHeader({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
            if (!header) {
                error = "not a compressed file";
            } else if (header->uncompressedSize != LzmaAlone::kUnknownSize &&
                       header->uncompressedSize != static_cast<std::uint64_t>(item->size)) {
                error = fmt::format("the archive unpacks to {0} bytes, the manifest declares {1}",
                                    header->uncompressedSize, item->size);
            }
        }
    }
    if (error.empty()) {
        const std::string& expected = item->zipType > 0 ? item->md5zip : item->md5;
        if (!expected.empty()) {
            received = files.toFile
                           ? request->bodyMd5()
                           : GetStreamMd5({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
            digestWrong = received != expected;
        }
    }
    // The stronger digest, when the manifest gives it, over the file as served (a file's worked
    // out on the writer thread as it arrived).
    if (error.empty() && !digestWrong && !item->sha256.empty()) {
        std::string sha256 = files.toFile
                                 ? request->bodySha256()
                                 : ManifestBuilder::Sha256Hex(
                                       {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
        if (sha256 != item->sha256)
            error = fmt::format("sha256 = {0}, the manifest declares {1}", sha256, item->sha256);
    }
    // Only a transfer cut short keeps its part; a wrong answer or a wrong result starts again.
    const bool cut = !request->error().empty() && request->responseCode() < 400;
    const bool stalled = request->error() == "Request aborted";
    const bool resumed = request->resumedFrom() > 0;
    request.reset();
    if ((!error.empty() || digestWrong) && files.toFile && !(files.resumable && (cut || stalled))) {
        std::error_code ec;
        fs::remove(files.temp, ec);
        // A resumed file that came out wrong (two versions spliced, a part that was whole
        // already and so refused as a range) says nothing against the mirror: the same mirror
        // once more, from the start.
        if (resumed) --item->urlIndex;
    }
    if (!error.empty() || digestWrong) {
        if (item->urlIndex < static_cast<std::int32_t>(HR::url_.size())) {
            item->downStatus = HR::eDownStatus_None;
            AddDownloadQueue(item->name);
            co_return;
        }
        FailForGood(*item, url,
                    digestWrong ? fmt::format("获取 {0} 失败 md5 = {1} oldmd5 = {2} ", item->name, received,
                                              item->md5)
                                : fmt::format("获取 {0} 失败 error = {1} ", item->name, error));
        co_return;
    }

    files_updatedSize += item->size;
    if (LoadingShowing()) TipsRatio(RatioType::DownloadFile, files_updatedSize, files_totalSize);
    // Files are replaced whole (written aside, then renamed), so an interrupted run leaves the
    // old copy or the new one, never a mix.
    bool unpacking = false;
    std::string placeError;
    if (!DataFolder::PrepareToWrite(files.target, placeError)) eng::Debug::LogError(placeError);
    if (files.toFile) {
        std::error_code ec;
        fs::rename(files.temp, files.target, ec);
        if (ec) {
            fs::remove(files.temp, ec);
            FailForGood(
                *item, url,
                fmt::format("获取 {0} 失败 error = {1} ", item->name, "cannot move the file into place"));
            co_return;
        }
    } else {
        bool decoded = false;
        if (!LoadingShowing()) {
            // Named first: temporaries inside a co_await expression are mishandled by some compilers.
            eng::Routine decode =
                ZIPWrapper::AsyncDecode(item->name, ToBytes(body), files.target, &decoded, PlainSize(*item));
            co_await decode;
            item = HR::items_.Find(info.name);
            if (!item) co_return;
        } else if (ZIPWrapper::AsyncDecodeDetached(item->name, ToBytes(body), files.target,
                                                   PlainSize(*item))) {
            downloadZipQueuePath.push_back({files.target, item->name});
            item->zipStatus = HR::eZipStatus_Zipping;
            unpacking = decoded = true;
        } else {
            // Refused by the decoder (a name it has seen): unpack here rather than record a file
            // that is not there.
            auto bytes = ToBytes(body);
            decoded = ZIPWrapper::DecompressFileLZMABytes(bytes, files.target, PlainSize(*item));
        }
        if (!decoded) {
            FailForGood(*item, url,
                        fmt::format("获取 {0} 失败 error = {1} ", item->name, "cannot unpack the file"));
            co_return;
        }
        if (!unpacking) item->zipStatus = HR::eZipStatus_Finish;
    }
    if (files.toFile) {
        SaveVersionOnDisk(item->name, *item);
    } else if (!unpacking) {
        SaveVersion(item->name, *item);
    }
    item->path = HR::ePath_PersistantDataPath;
    item->downStatus = HR::eDownStatus_Finish;
    FinishDownload(*item, true);
}

std::shared_ptr<eng::WebRequest> UpdateContext::StartBundleRequest(const HR::Item& item,
                                                                   const std::string& url) {
    eng::WebRequest::Options options;
    options.maxBodyBytes = BodyLimit(item);
    options.queue = "bundles";
    options.queueLimit = static_cast<int>(kParallelDownloads);
    const BundleFiles files(item);
    if (files.toFile) {
        std::string error;
        if (!DataFolder::PrepareToWrite(files.temp, error)) eng::Debug::LogError(error);
        options.bodyFile = files.temp;
        options.resumeBodyFile = files.resumable;
        // On disk before the manifest vouches for it, flushed beside the other transfers rather
        // than all at once when the manifest is saved.
        options.syncBodyFile = true;
    }
    return eng::WebRequest::Get(WithTimeSuffix(url), options);
}

void UpdateContext::FailForGood(HR::Item& item, const std::string& url, const std::string& message) {
    Tips("加载文件失败：" + url);
    // The log centre's sink may be closed or far away; the engine log always says why.
    if (hooks.LogError) hooks.LogError(message);
    eng::Debug::LogError(message);
    if (hooks.ReportException) hooks.ReportException(message);
    if (!loading_over && HR::IsUsePack(item.pack)) {
        // The game starts only on what this manifest vouches for: an older or built-in copy in
        // its place would mix versions. The player is told and may try again.
        item.path = HR::ePath_None;
        item.downStatus = HR::eDownStatus_Finish;
        if (std::find(failedAtStart_.begin(), failedAtStart_.end(), item.name) == failedAtStart_.end())
            failedAtStart_.push_back(item.name);
        if (!offeringRetry_) {
            offeringRetry_ = true;
            StartRoutine(OfferRetry());
        }
        return;
    }
    item.path = HasOlderCopy(item) ? HR::ePath_PersistantDataPath : HR::ePath_StreamingAssets;
    item.downStatus = HR::eDownStatus_Finish;
    FinishDownload(item, false);
}

std::int64_t UpdateContext::FreeSpace() const {
    if (hooks.getAvailableInternalMemorySize) return hooks.getAvailableInternalMemorySize();
    std::error_code ec;
    auto info = fs::space(eng::Application::persistentDataPath(), ec);
    return ec ? INT64_MAX : static_cast<std::int64_t>(info.available);
}

eng::Routine UpdateContext::OfferRetry() {
    // The other files first: one message for all that failed, and the storage judged once
    // nothing is being written.
    do {
        co_await eng::SecondsRealtime(0.2);
    } while (downloadFileQueueBegin || ZIPWrapper::HasQueuedDecode());
    std::int64_t needed = 0;
    for (const HR::Item& item : HR::items_)
        if (HR::IsUsePack(item.pack) && item.path == HR::ePath_None) needed += std::max(0, item.size);
    if (FreeSpace() < needed) {
        // A full disk looks like failed downloads: say what to do about it, and go on once there is room.
        eng::Debug::LogError(
            fmt::format("the data folder has {0} bytes free, {1} are needed", FreeSpace(), needed));
        co_await CheckDiskSpace(needed);
    } else if (loadingUI) {
        loadingUI->ShowMsgBox("资源下载失败，请检查网络后重试！", 1);
        while (loadingUI->GetMsgBoxSel() != 1) {
            co_await eng::SecondsRealtime(0.5);
            if (loadingUI->GetMsgBoxSel() != 1) loadingUI->ShowMsgBox("资源下载失败，请检查网络后重试！", 1);
        }
    } else {
        co_await eng::SecondsRealtime(3);
    }
    offeringRetry_ = false;
    std::vector<std::string> names = std::exchange(failedAtStart_, {});
    for (const std::string& name : names) {
        HR::Item* item = HR::items_.Find(name);
        if (!item || item->path != HR::ePath_None) continue;
        item->urlIndex = 0;
        item->downStatus = HR::eDownStatus_None;
        AddDownloadQueue(name);
    }
}

// During start-up only the gate is checked. Afterwards a file counts towards its pack whether it
// succeeded or not, and the hook is told which.
void UpdateContext::FinishDownload(HR::Item& item, bool succeeded) {
    if (!loading_over) {
        CheckLoading();
        return;
    }
    if (!LoadingShowing() && hooks.OnDownloadFinish)
        hooks.OnDownloadFinish(succeeded ? 1 : 0, item.type, item.pack, item.name);
    CheckDownload(item.pack, true);
}

void UpdateContext::StartDownloadPack(std::int32_t nIndex, bool nIsStandAlone) {
    if (nIndex == 0 || !loading_over) {
        eng::Debug::LogWarning("StartDownloadPack !loading_over " + std::to_string(nIndex));
        return;
    }
    if (!nIsStandAlone) {
        // Lower packs not yet in use are started first, from high to low: asking for 4 while 2 is
        // in use starts 3, then 1, then 4. The stand-alone flag keeps these inner calls from
        // walking down again.
        for (std::int32_t lower = nIndex - 1; lower >= 1; --lower)
            if (!HR::IsUsePack(lower)) StartDownloadPack(lower, true);
    }
    if (HR::IsUsePack(nIndex)) {
        eng::Debug::LogWarning("StartDownloadPack already used " + std::to_string(nIndex));
        return;
    }
    HR::SetUsePack(nIndex);
    std::vector<std::string> names;
    // Names are gathered before anything is queued, so the pack's total is fixed before
    // AddDownloadQueue begins changing item states.
    for (const HR::Item& item : HR::items_)
        if (item.pack == nIndex && item.path == HR::ePath_None && item.downStatus == HR::eDownStatus_None)
            names.push_back(item.name);
    // Recorded before queueing: a file that fails at once is counted against this record.
    m_downloadPackInfo[nIndex] = {0, static_cast<std::int32_t>(names.size())};
    for (const std::string& name : names) AddDownloadQueue(name);
    CheckDownload(nIndex, false);
    if (hooks.OnDownloadFinish) hooks.OnDownloadFinish(1, "", nIndex, "");
}

void UpdateContext::CheckDownload(std::int32_t nPack, bool isAdd) {
    auto it = m_downloadPackInfo.find(nPack);
    if (it == m_downloadPackInfo.end()) {
        eng::Debug::LogError("CheckDownload m_downloadPackInfo not contain " + std::to_string(nPack));
        return;
    }
    if (!isAdd) return;
    // Testing for equality saves the manifest once, when the last counted file ends: a pack of 3
    // saves on its third file.
    if (++it->second.nUpdateFile == it->second.nTotalFile) SaveLocalManifest();
}

// Returns 1 for a pack not in use, 2 for one in use with files still lacking a usable copy, and 0
// when nothing is outstanding. Pack 0 gives 0 without a look at its files.
std::int32_t UpdateContext::GetDownloadPackStatus(std::int32_t pack) const {
    if (pack == 0) return 0;
    if (!HR::IsUsePack(pack)) return 1;
    for (const HR::Item& item : HR::items_)
        if (item.pack == pack && item.path == HR::ePath_None) return 2;
    return 0;
}

std::int32_t UpdateContext::GetDownloadingPackSize(std::int32_t pack) const {
    std::int32_t total = 0;
    // A negative pack asks for what still waits in the queue. Files already taken out by a running
    // download are not included.
    if (pack < 0) {
        for (const SDownloadFileInfo& info : downloadQueue)
            if (const HR::Item* item = HR::items_.Find(info.name)) total += item->size;
        return total;
    }
    for (const HR::Item& item : HR::items_)
        if (item.pack == pack) total += item.size;
    return total;
}

// Sums the files whose path is still None. A file leaves the sum when its download ends, even by
// failure, since FailForGood sets a path too.
std::int32_t UpdateContext::GetDownloadingPackLeftSize(std::int32_t pack) const {
    std::int32_t total = 0;
    for (const HR::Item& item : HR::items_)
        if (item.pack == pack && item.path == HR::ePath_None) total += item.size;
    return total;
}

std::int32_t UpdateContext::GetDownloadingPackTotal(std::int32_t pack) const {
    std::int32_t count = 0;
    for (const HR::Item& item : HR::items_)
        if (item.pack == pack) ++count;
    return count;
}

std::int32_t UpdateContext::GetDownloadingPackLeft(std::int32_t pack) const {
    std::int32_t count = 0;
    for (const HR::Item& item : HR::items_)
        if (item.pack == pack && item.path == HR::ePath_None) ++count;
    return count;
}

std::int64_t UpdateContext::GetUnZipFileOrderSize(std::int32_t order) const {
    std::int64_t total = 0;
    // Walks from the back, the end that LateUnZipFiles takes from. Stopping at the first higher
    // type relies on lower types lying nearer the back: types 1, 1, 2 with sizes 10, 20, 40 give
    // 30 for order 1.
    for (auto it = lateUnZipList.rbegin(); it != lateUnZipList.rend(); ++it) {
        const HR::Item* item = HR::items_.Find(*it);
        if (!item) continue;
        if (item->zipType > order) break;
        total += item->size;
    }
    return total;
}

void UpdateContext::SkipLateUnzipFile(const std::string& name) {
    std::erase(lateUnZipList, name);
}

eng::Routine UpdateContext::UnZipNow() {
    if (unZipNowList.empty()) co_return;
    if (showEmulatorTip) Tips("检测到模拟器，正在解压全部资源，请稍候");
    std::int64_t done = 0;
    int count = 0;
    for (const std::string& name : std::vector<std::string>(unZipNowList)) {
        TipsRatio(RatioType::ZipFile, done, unZipNowTotal);
        auto request =
            eng::WebRequest::Get(HR::StreamingAssetsUrl(HR::DecodeStreamingAssetsFileName(name + ".zip")));
        while (!request->isDone()) co_await eng::NextFrame();
        HR::Item* item = HR::items_.Find(name);
        if (!request->error().empty()) {
            eng::Debug::LogError("LoadVersionUnderStreamingAssets readfile.bytes==null name=" + name +
                                 "  err=" + request->error());
        } else if (item && PrepareToWrite(HR::PersistentFilePath(name)) &&
                   ZIPWrapper::DecompressFileLZMABytes(request->bytes(), HR::PersistentFilePath(name),
                                                       PlainSize(*item))) {
            done += item->size;
            item->zipStatus = HR::eZipStatus_Finish;
            SaveVersion(name, *item);
            item = nullptr;
        }
        if (item) {
            // No built-in copy to be had: the mirrors have it.
            item->path = HR::ePath_None;
            files_totalSize += item->size;
        }
        if (++count > 30) {
            CollectGarbage();
            count = 0;
        }
    }
    TipsRatio(RatioType::ZipFile, done, unZipNowTotal);
}

eng::Routine UpdateContext::LateUnZipFiles() {
    ZIPWrapper::SetSleepInterval(20);
    isLateZipping = true;
    int sinceSave = 0;
    while (!lateUnZipList.empty()) {
        if (ZIPWrapper::HasQueuedDecode()) {
            co_await eng::Seconds(0.05);
            continue;
        }
        std::string name = lateUnZipList.back();
        lateUnZipList.pop_back();
        HR::Item* item = HR::items_.Find(name);
        if (!item) {
            eng::Debug::LogError("LateUnZipFiles not items_.ContainsKey(name)");
            continue;
        }
        nCurUnZipFileOrder = item->zipType;
        auto request =
            eng::WebRequest::Get(HR::StreamingAssetsUrl(HR::DecodeStreamingAssetsFileName(name + ".zip")));
        while (!request->isDone()) co_await eng::NextFrame();
        if (!request->error().empty()) {
            eng::Debug::LogError("LateUnZipFiles readfile.bytes==null name=" + name +
                                 "  err=" + request->error());
            continue;
        }
        item = HR::items_.Find(name);
        if (!item || item->zipStatus != HR::eZipStatus_Wait) continue;  // unpacked on demand meanwhile
        item->zipStatus = HR::eZipStatus_Zipping;
        std::span<const std::uint8_t> data = request->bytes();
        bool decoded = false;
        PrepareToWrite(HR::PersistentFilePath(name));
        eng::Routine decode =
            ZIPWrapper::AsyncDecode(name, std::vector<std::uint8_t>(data.begin(), data.end()),
                                    HR::PersistentFilePath(name), &decoded, PlainSize(*item));
        co_await decode;
        item = HR::items_.Find(name);
        if (!item) continue;
        if (!decoded) {
            // Left for an unpack on demand or the next launch.
            item->zipStatus = HR::eZipStatus_Wait;
            continue;
        }
        item->zipStatus = HR::eZipStatus_Finish;
        SaveVersion(name, *item);
        if (++sinceSave > 200) {
            SaveLocalManifest();
            sinceSave = 0;
        }
    }
    SaveLocalManifest();
    ZIPWrapper::SetSleepInterval(ZIPWrapper::kDefaultSleepInterval);
    nCurUnZipFileOrder = 0;
    isLateZipping = false;
}
