// The resource manager's work that spans frames: background bundle loads, the serialised model
// reads, and images fetched from the web.
#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "engine/core/Files.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Routine.hpp"
#include "engine/device/Application.hpp"
#include "engine/web/WebRequest.hpp"
#include "src/resources/BundleNames.hpp"
#include "src/resources/DataFolder.hpp"
#include "src/resources/HotResHooks.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/resources/VersionManifest.hpp"
#include "src/resources/ZIPWrapper.hpp"

namespace fs = std::filesystem;
using eng::Debug::LogError;
using eng::Debug::LogWarning;

// Friend of HotResManager: the routines reach its private steps through here.
struct HotResAsync {
    // Routines run unowned: a model read must always end, or every later read would queue
    // behind it for good.
    static void Start(eng::Routine routine) {
        eng::RoutineScheduler::Instance().Start(nullptr, std::move(routine));
    }

    // Holding a bundle object is not enough, since it may have been unloaded since.
    static bool IsLoaded(const HotResManager::Item& item) { return item.ab && item.ab->IsLoaded(); }

    static std::int32_t CurrentUnzipOrder() {
        const auto& get = HotResHooks::Get().unpack.GetCurUnZipFileOrder;
        // Without a hook the order is 0, which ends the wait in BackgroundLoad before it starts.
        return get ? get() : 0;
    }
    static std::int64_t UnzipSizeLeft(std::int32_t order) {
        const auto& get = HotResHooks::Get().unpack.GetUnZipFileOrderSize;
        return get ? get(order) : 0;
    }

    // The routines below only wait (on named predicates, see eng::Until); what they do after each
    // wait lives in plain functions.

    static eng::Routine BackgroundLoad(std::string name, fs::path file, std::int32_t zipType) {
        // The caller gets control back before any hook runs. Its arguments are held by value,
        // because the routine outlives the call that started it.
        co_await eng::NextFrame();
        std::int64_t total = 0;
        std::int32_t order = BeginUnzipWait(zipType, total);
        // Bundles of lower orders come first; the scene waits for them.
        while (order > 0 && order <= zipType) {
            // With zipType 3 the wait goes on while the current order is 1, 2 or 3, so it covers
            // the bundle's own group too, and ends once the order is 4 or back to 0.
            ShowUnzipProgress(zipType, total);
            co_await eng::Seconds(0.3);
            order = CurrentUnzipOrder();
        }
        std::shared_ptr<eng::AssetBundleCreateRequest> request = EndUnzipWaitAndOpen(file, total);
        // The predicate holds its own share of the request, which keeps it alive while the routine
        // is suspended.
        auto opened = [request] { return request->isDone(); };
        co_await eng::Until(opened);
        StoreBackgroundBundle(name, *request);
    }

    static std::int32_t BeginUnzipWait(std::int32_t zipType, std::int64_t& total) {
        // A plain bundle has nothing to wait for: order 0 skips the loop, and the total stays 0,
        // so the decoder's pace is not touched.
        if (zipType == 0) return 0;
        std::int32_t order = CurrentUnzipOrder();
        // What is left now becomes the full length of the progress bar, so it is taken once,
        // before the loop.
        total = UnzipSizeLeft(zipType);
        // Changes the decoder thread's pause while the scene waits. EndUnzipWaitAndOpen tests the
        // same total before it restores the default, so the two conditions must stay alike.
        if (total > 0) ZIPWrapper::SetSleepInterval(1);
        return order;
    }

    // Progress is what has gone since the wait began: with a total of 1000 and 400 left, the host
    // is given 600 of 1000.
    static void ShowUnzipProgress(std::int32_t zipType, std::int64_t total) {
        if (const auto& ratio = HotResHooks::Get().unpack.TipsZipRatio)
            ratio(total - UnzipSizeLeft(zipType), total);
    }

    static std::shared_ptr<eng::AssetBundleCreateRequest> EndUnzipWaitAndOpen(const fs::path& file,
                                                                              std::int64_t total) {
        // The text tells the player that the scene is loading. It is shown for plain bundles as
        // well, since they come through here without a wait.
        if (const auto& tips = HotResHooks::Get().unpack.Tips) tips("正在加载场景");
        if (total > 0) ZIPWrapper::SetSleepInterval(ZIPWrapper::kDefaultSleepInterval);
        return eng::AssetBundle::LoadFromFileAsync(file);
    }

    static void StoreBackgroundBundle(const std::string& name, const eng::AssetBundleCreateRequest& request) {
        // Erased whatever the outcome, or a failed load would keep LoadAssetBundleAsync from ever
        // trying this name again.
        HotResHooks::Get().loadingInBackground.erase(name);
        // Looked up anew by name, because the catalogue may have been cleared during the wait and
        // a kept pointer would then dangle.
        HotResManager::Item* item = HotResManager::items_.Find(name);
        // If a synchronous read has opened the bundle meanwhile, the item keeps that one and this
        // result is dropped.
        if (item && request.assetBundle() && !IsLoaded(*item)) item->ab = request.assetBundle();
        // RecoverDamagedCopy itself sorts out built-in files and intact copies, so any failed open
        // can be handed to it.
        if (item && !request.assetBundle()) HotResManager::RecoverDamagedCopy(*item);
    }

    // ---- model reads ----

    static void RegisterAndCallBack(const HotResManager::LoadModelCache& request, eng::GameObject* parent,
                                    eng::GameObject* instance) {
        const auto& hooks = HotResHooks::Get().model;
        // The registration comes before the callback, so the callback already meets a registered
        // creature.
        if (request.isCreature && hooks.RegisterCreatureModel) hooks.RegisterCreatureModel(parent, instance);
        if (request.callback) request.callback(instance, request.param, request.fileName);
    }

    // Takes the request by value: the routine's frame must own it, as the caller's copy is gone by
    // the time the load is done.
    static eng::Routine LoadModelAsset(std::shared_ptr<eng::AssetBundleRequest> load,
                                       HotResManager::LoadModelCache request) {
        auto loaded = [load] { return load->isDone(); };
        co_await eng::Until(loaded);
        MakeModelInstance(*load, request);
    }

    // Both ways to a loaded bundle meet here: the one that was open already and the one
    // ModelBundleOpened has just stored.
    static void StartAssetLoad(eng::AssetBundle& bundle, const std::string& asset,
                               HotResManager::LoadModelCache request) {
        Start(LoadModelAsset(bundle.LoadAssetAsync(asset), std::move(request)));
    }

    static void MakeModelInstance(const eng::AssetBundleRequest& load,
                                  const HotResManager::LoadModelCache& request) {
        // Comes first so that each exit below has already passed the turn on. The next queued read
        // may therefore start before this instance is made.
        HotResManager::EndModelRead();
        eng::GameObject* parent = request.parent.Get();
        // The parent may have been destroyed during the load. Nothing is made then, and the
        // callback does not run.
        if (!parent) return;
        // The cast gives null both for a load that failed and for an asset of another kind.
        auto prefab = std::dynamic_pointer_cast<eng::PrefabAsset>(load.asset());
        if (!prefab) {
            LogWarning(fmt::format("HotResManager ReadModelAsync: {0} is not a template", request.fileName));
            return;
        }
        eng::GameObject* instance = prefab->Instantiate(parent->transform());
        if (instance) RegisterAndCallBack(request, parent, instance);
    }

    static eng::Routine OpenModelBundle(BundleNames::BundleAsset names,
                                        std::shared_ptr<eng::AssetBundleCreateRequest> open,
                                        HotResManager::LoadModelCache request) {
        // A null request means that no file could be resolved. It counts as opened, so that the
        // routine still reaches ModelBundleOpened, which ends the read.
        auto opened = [open] { return !open || open->isDone(); };  // at least one frame
        co_await eng::Until(opened);
        ModelBundleOpened(names, open.get(), std::move(request));
    }

    static void ModelBundleOpened(const BundleNames::BundleAsset& names,
                                  const eng::AssetBundleCreateRequest* open,
                                  HotResManager::LoadModelCache request) {
        std::shared_ptr<eng::AssetBundle> bundle;
        if (open) bundle = open->assetBundle();
        if (HotResManager::Item* item = HotResManager::items_.Find(names.bundle)) {
            // The newly opened bundle goes into the catalogue unless the item already has a loaded
            // one, in which case that one is used, so that readers share a single bundle.
            if (bundle && !IsLoaded(*item))
                item->ab = bundle;
            else if (IsLoaded(*item))
                bundle = item->ab;  // opened meanwhile by a synchronous read
        }
        if (!bundle || !bundle->Contains(names.asset)) {
            // The turn must be given up here as well, or the queue would stand still. The callback
            // is not run.
            HotResManager::EndModelRead();
            return;
        }
        StartAssetLoad(*bundle, names.asset, std::move(request));
    }

    static eng::Routine UsePooledModel(eng::Ref<eng::GameObject> pooled,
                                       HotResManager::LoadModelCache request) {
        // Waiting a frame keeps the callback from running inside the ReadModelAsync call that
        // asked for the model.
        co_await eng::NextFrame();
        PlacePooledModel(pooled, request);
    }

    // Puts a spare instance under the parent as if it were new. Either object may have been
    // destroyed during the frame's wait, so both are asked for again through their references.
    static void PlacePooledModel(const eng::Ref<eng::GameObject>& pooled,
                                 const HotResManager::LoadModelCache& request) {
        HotResManager::EndModelRead();
        eng::GameObject* parent = request.parent.Get();
        eng::GameObject* instance = pooled.Get();
        const auto& hooks = HotResHooks::Get().model;
        if (parent && instance) {
            if (hooks.DetachFromAttach) hooks.DetachFromAttach(instance);
            eng::Transform* t = instance->transform();
            t->SetParent(parent->transform(), false);
            // Clears what the last user left: no offset, no rotation (the 1 is the quaternion's w)
            // and unit scale. These are relative to the parent, so they are set after SetParent.
            t->SetLocalPosition(eng::Vector3(0, 0, 0));
            t->SetLocalRotation(eng::Quaternion(1, 0, 0, 0));
            t->SetLocalScale(eng::Vector3(1, 1, 1));
            // Activated once it is in place, so that it does not appear where it last stood.
            instance->SetActive(true);
            RegisterAndCallBack(request, parent, instance);
        } else if (instance && hooks.AddToModelPool) {
            // With the parent gone the instance goes back under the name it was taken out by,
            // since nothing else would hold it.
            hooks.AddToModelPool(instance, request.fileName);
        }
    }

    // ---- web images ----

    // A cut write never leaves half an image.
    static bool WriteWholeFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
        std::string error;
        // The target is prepared first, and a failure there skips the write; both steps report
        // through the same error text.
        if (!DataFolder::PrepareToWrite(path, error) ||
            !VersionManifest::WriteFileAtomic(
                path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, error)) {
            eng::Debug::LogError("AsyncReadImageWWW: " + error);
            return false;
        }
        return true;
    }

    // After the download (if any): read the disk copy, decode it and cache it under the URL.
    static std::shared_ptr<eng::Texture2D> ReadDiskCopy(const std::string& url, const fs::path& file,
                                                        const std::string& fileName) {
        auto& cache = HotResManager::wwwImageCache;
        std::string filePath = file.string();
        auto bytes = eng::ReadWholeFile(file);
        if (!bytes) {
            LogError("AsyncReadImageWWW bs == null  " + filePath + "  " + url);
            return nullptr;
        }
        auto decoded = std::make_shared<eng::Texture2D>(2, 2, fileName);
        std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                           bytes->size());
        if (!decoded->LoadImage(data)) {
            LogError("AsyncReadImageWWW tex.LoadImage failed  " + filePath + "  " + url);
            // A copy that does not decode would fail every later run too; fetch it anew.
            std::error_code ec;
            fs::remove(file, ec);
            return nullptr;
        }
        // Two requests for one URL can both miss the cache and get this far. The later one drops
        // its own decoded texture.
        if (auto again = cache.find(url); again != cache.end()) {
            // Another request for the same URL finished first: share its texture.
            ++again->second.refCount;
            return again->second.tex;
        }
        // The count starts at 1 for this request, and its holder gives it back with one call to
        // ReleaseImageWWW.
        cache[url] = {decoded, 1};
        return decoded;
    }

    static eng::Routine WebImage(std::string url, std::string folderName, std::string fileName,
                                 HotResManager::ImageCallback callback, std::any param) {
        // The callback thus never runs inside ReadImageWWW, even when the image is already in
        // memory.
        co_await eng::NextFrame();
        std::shared_ptr<eng::WebRequest> download;
        if (TakeCachedImage(url, folderName, fileName, callback, param, download)) co_return;
        // A null download means that the disk copy exists, so there is nothing to wait for.
        auto downloaded = [download] { return !download || download->isDone(); };
        co_await eng::Until(downloaded);
        FinishWebImage(url, folderName, fileName, callback, param, download.get());
    }

    // Folder "head" and file "1.png" give hotDownload/head/1.png in the data folder. The names are
    // joined unchecked here, so ReadImageWWW must have vetted them.
    static fs::path ImageFile(const std::string& folderName, const std::string& fileName) {
        return eng::Application::persistentDataPath() / "hotDownload" / folderName / fileName;
    }

    // True when the image was in memory (and the callback has run); otherwise starts the download
    // unless the disk copy exists.
    static bool TakeCachedImage(const std::string& url, const std::string& folderName,
                                const std::string& fileName, const HotResManager::ImageCallback& callback,
                                const std::any& param, std::shared_ptr<eng::WebRequest>& download) {
        auto& cache = HotResManager::wwwImageCache;
        if (auto it = cache.find(url); it != cache.end()) {
            ++it->second.refCount;
            // The texture is copied out because the callback may release images and so erase this
            // entry, after which the iterator would be invalid.
            auto tex = it->second.tex;
            if (callback) callback(tex, folderName, fileName, param);
            return true;
        }
        fs::path file = ImageFile(folderName, fileName);
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        // The disk copy is found by folder and file name, not by URL, so a new picture needs a new
        // name to be downloaded.
        if (!fs::exists(file, ec)) download = eng::WebRequest::Get(url);
        return false;
    }

    static void FinishWebImage(const std::string& url, const std::string& folderName,
                               const std::string& fileName, const HotResManager::ImageCallback& callback,
                               const std::any& param, const eng::WebRequest* download) {
        fs::path file = ImageFile(folderName, fileName);
        if (download) {
            if (!download->error().empty()) {
                LogError("AsyncReadImageWWW download failed  " + file.string() + "  " + url);
                // After a failed download the callback does not run, whereas a copy that cannot be
                // read or decoded reaches it as a null texture.
                return;
            }
            // A failed write is logged and the read is still tried, as an earlier or parallel
            // request may have left a usable file.
            if (!WriteWholeFile(file, download->bytes()))
                LogError("AsyncReadImageWWW cannot write  " + file.string() + "  " + url);
        }
        std::shared_ptr<eng::Texture2D> tex = ReadDiskCopy(url, file, fileName);
        if (callback) callback(tex, folderName, fileName, param);
    }
};

// ---- background bundle load ----

void HotResManager::LoadAssetBundleAsync(std::string_view abname) {
    Item* item = items_.Find(abname);
    if (!item || HotResAsync::IsLoaded(*item)) return;
    auto& loading = HotResHooks::Get().loadingInBackground;
    // One load per name is enough. The entry stays until StoreBackgroundBundle takes it out.
    if (loading.contains(abname)) return;
    // This step is synchronous: a data-folder bundle still waiting to be unpacked is unpacked
    // here, before the routine starts.
    auto file = ResolveBundleFile(*item);
    if (!file) return;
    // Inserted after the file is resolved, so that a failure above does not leave the name
    // blocked.
    loading.insert(item->name);
    HotResAsync::Start(HotResAsync::BackgroundLoad(item->name, *file, item->zipType));
}

// ---- model reads ----

bool HotResManager::ReadModelAsync(eng::GameObject* parent, NameArg fileName, ModelCallback callback,
                                   std::any param, bool isCreature) {
    if (!fileName) {
        LogError("HotResManager ReadModelAsync fileName == null");
        return false;
    }
    // The name is copied because the view may not outlive this call, and a queued request can wait
    // for many frames.
    LoadModelCache request{parent, std::string(*fileName), std::move(callback), std::move(param), isCreature};
    if (m_isReadingModel) {
        // Model reads run one at a time. True here means queued: if the request is refused when
        // its turn comes, it is dropped without a callback.
        m_readModelList.push_back(std::move(request));
        return true;
    }
    return StartModelRead(std::move(request));
}

// Starts one read and takes the turn, or returns false with m_isReadingModel untouched, on which
// the loop in EndModelRead relies.
bool HotResManager::StartModelRead(LoadModelCache request) {
    BundleNames::BundleAsset names = BundleNames::Model(request.fileName);
    Item* item = items_.Find(names.bundle);
    if (!item || item->path == ePath_None) return false;
    if (!HotResAsync::IsLoaded(*item)) {
        m_isReadingModel = true;
        std::shared_ptr<eng::AssetBundleCreateRequest> open;
        // If no file is resolved, open stays null and the routine starts all the same; it then
        // gives the turn back a little later.
        if (auto file = ResolveBundleFile(*item)) open = eng::AssetBundle::LoadFromFileAsync(*file);
        HotResAsync::Start(
            HotResAsync::OpenModelBundle(std::move(names), std::move(open), std::move(request)));
        return true;
    }
    if (!item->ab->Contains(names.asset)) return false;
    m_isReadingModel = true;
    const auto& pool = HotResHooks::Get().model.GetModelPoolObj;
    // The pool is asked after the bundle is known to hold the asset, so a spare is not taken out
    // for a read that would be refused.
    if (eng::GameObject* spare = pool ? pool(request.fileName) : nullptr)
        HotResAsync::Start(HotResAsync::UsePooledModel(eng::Ref<eng::GameObject>(spare), std::move(request)));
    else
        HotResAsync::StartAssetLoad(*item->ab, names.asset, std::move(request));
    return true;
}

// Passes the turn on. With an unlisted model A, then B and C in the queue, A is refused and the
// flag stays false, B sets it, and the loop stops with C still waiting.
void HotResManager::EndModelRead() {
    m_isReadingModel = false;
    // Refused requests are dropped and the next one is tried.
    while (!m_isReadingModel && !m_readModelList.empty()) {
        // Taken off the queue before it starts, so that a refused request cannot be met again.
        LoadModelCache next = std::move(m_readModelList.front());
        m_readModelList.pop_front();
        StartModelRead(std::move(next));
    }
}

// ---- web images ----

bool HotResManager::ReadImageWWW(NameArg url, NameArg folderName, NameArg fileName, ImageCallback callback,
                                 std::any param) {
    if (!url || url->empty()) {
        LogError("ReadImageWWW url == null");
        return false;
    }
    if (!folderName || folderName->empty()) {
        LogError("ReadImageWWW folderName == null");
        return false;
    }
    if (!fileName || fileName->empty()) {
        LogError("ReadImageWWW fileName == null");
        return false;
    }
    // Both become a path under the data folder.
    if (!BundleNames::IsSafeRelativePath(*folderName) || !BundleNames::IsSafeRelativePath(*fileName)) {
        LogError(fmt::format("ReadImageWWW bad folderName or fileName  {0}  {1}", *folderName, *fileName));
        return false;
    }
    HotResAsync::Start(HotResAsync::WebImage(std::string(*url), std::string(*folderName),
                                             std::string(*fileName), std::move(callback), std::move(param)));
    // True says that the request was accepted; whether the image arrives is known later, in the
    // routine.
    return true;
}

bool HotResManager::ReleaseImageWWW(std::string_view url) {
    auto it = wwwImageCache.find(std::string(url));
    if (it == wwwImageCache.end()) return false;
    // The count stops at 0, and the entry stays in the cache until CheckReleaseImageWWW, so a new
    // request in between can take the texture up again.
    if (it->second.refCount > 0) {
        --it->second.refCount;
    } else {
        it->second.refCount = 0;
        LogError("ReleaseImageWWW texCount.refCount < 0  " + std::string(url));
    }
    return true;
}

void HotResManager::CheckReleaseImageWWW() {
    std::erase_if(wwwImageCache, [](const auto& entry) {
        if (entry.second.refCount >= 1) return false;
        // Releases the texture itself, not just the cache's share of it, so a user must not go on
        // using one after giving back its count.
        if (entry.second.tex) entry.second.tex->Release();
        return true;
    });
}
