/*
 * Finds bundles by name in a catalogue, works out which file holds each, opens it on first use and
 * reads typed assets from it. A typed read turns its file name into bundle and asset names;
 * GetAssetBundle then goes through ResolveBundleFile and, if need be, UnpackOnDemand to an open
 * bundle, which the catalogue item keeps. A data-folder copy with a wrong digest is removed, and
 * its item counts as not downloaded until it is fetched again. The state is static and shared with
 * the asynchronous reads, so the catalogue must be filled before a read can succeed.
 */
#include "src/resources/HotResManager.hpp"

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/assets/AssetLoader.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Settings.hpp"
#include "engine/device/Application.hpp"
#include "engine/storage/Prefs.hpp"
#include "engine/web/WebRequest.hpp"
#include "src/resources/BundleNames.hpp"
#include "src/resources/DataFolder.hpp"
#include "src/resources/HotResHooks.hpp"
#include "src/resources/ManifestBuilder.hpp"
#include "src/resources/ZIPWrapper.hpp"
#include "src/script/LuaResLoader.hpp"

using eng::Debug::Log;
using eng::Debug::LogError;
using eng::Debug::LogWarning;

namespace {

constexpr auto kUnpackPoll = std::chrono::milliseconds(50);

// Characters a file URL cannot carry as they are.
std::string FileUrl(const std::filesystem::path& path) {
    std::string url = "file://";
    for (char c : path.generic_string()) {
        if (c == '%' || c == '?' || c == '#' || c == ' ')
            url += fmt::format("%{0:02X}", static_cast<unsigned char>(c));
        else
            url += c;
    }
    return url;
}

}  // namespace

HotResHooks& HotResHooks::Get() {
    // Built on first use. Reset assigns a fresh value to this same object, so its address stays
    // the same for the whole run.
    static HotResHooks hooks;
    return hooks;
}

// ---- catalogue ----

HotResManager::Item* HotResManager::ItemMap::Add(Item item) {
    // The name is later joined to the data folder to read, write and remove files, so one that
    // could lead elsewhere must not enter the catalogue.
    if (!BundleNames::IsSafeRelativePath(item.name)) {
        LogError(fmt::format("HotResManager: bundle name \"{0}\" is not a safe name; skipped", item.name));
        return nullptr;
    }
    // Tested before anything is stored, so that list_ and byName_ keep holding the same items, one
    // to one.
    if (byName_.contains(item.name)) {
        LogError(
            fmt::format("HotResManager: bundle \"{0}\" is listed twice; the second is skipped", item.name));
        return nullptr;
    }
    list_.push_back(std::make_unique<Item>(std::move(item)));
    Item* added = list_.back().get();
    // The key comes from the stored item, because the parameter's own name has been moved away by
    // now.
    byName_.emplace(added->name, added);
    return added;
}

HotResManager::Item* HotResManager::ItemMap::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

void HotResManager::ItemMap::Clear() {
    // The index points into items that list_ owns, so it is emptied before they are destroyed.
    byName_.clear();
    list_.clear();
}

// ---- settings and hooks ----

bool HotResManager::UseHotBundle() {
    return eng::Settings::Instance().GetBool("use_hot_bundle", true);
}

std::string HotResManager::url_ver() {
    auto& source = HotResHooks::Get().urlVer;
    return source ? source() : std::string();
}

void HotResManager::SetUnpackHost(UnpackHost host) {
    HotResHooks::Get().unpack = std::move(host);
}
void HotResManager::SetModelHooks(ModelHooks hooks) {
    HotResHooks::Get().model = std::move(hooks);
}
void HotResManager::SetIs2DSource(std::function<bool()> source) {
    HotResHooks::Get().is2D = std::move(source);
}
void HotResManager::SetUrlVerSource(std::function<std::string()> source) {
    HotResHooks::Get().urlVer = std::move(source);
}

bool HotResManager::Is2D() {
    auto& source = HotResHooks::Get().is2D;
    return source && source();
}

// ---- where files lie ----

std::string HotResManager::DecodeStreamingAssetsFileName(std::string_view name) {
    // A name without an entry in abcodes_ is used as it stands. The map has no transparent
    // comparison, hence the string built for the lookup.
    auto it = abcodes_.find(std::string(name));
    return it == abcodes_.end() ? std::string(name) : it->second;
}

std::string HotResManager::StreamingAssetsFilePath(std::string_view name) {
    // Worked out once and kept; clearing the field, as Reset does, makes the next call ask the
    // application again.
    if (FILE_STREAM_ASSET_PATH.empty())
        FILE_STREAM_ASSET_PATH = eng::Application::streamingAssetsPath().string();
    return (std::filesystem::path(FILE_STREAM_ASSET_PATH) / std::string(name)).string();
}

std::string HotResManager::StreamingAssetsUrl(std::string_view name) {
    if (WWW_STREAM_ASSET_PATH.empty())
        WWW_STREAM_ASSET_PATH = FileUrl(eng::Application::streamingAssetsPath());
    std::string url = WWW_STREAM_ASSET_PATH;
    if (!url.ends_with('/')) url += '/';
    return url + FileUrl(std::string(name)).substr(7);
}

std::string HotResManager::PersistentFilePath(std::string_view name) {
    return (eng::Application::persistentDataPath() / std::string(name)).string();
}

// Makes sure the plain file is in place before it is opened. A waiting bundle is unpacked right
// here, one the decoder thread is working on is waited for, and other states pass straight
// through. Both of the first two block the caller.
bool HotResManager::UnpackOnDemand(Item& item) {
    if (item.zipStatus == eZipStatus_Wait) {
        const UnpackHost& host = HotResHooks::Get().unpack;
        // The host is told before the archive is read, so it knows of this bundle before the
        // unpacking here starts to write the file.
        if (host.SkipLateUnzipFile) host.SkipLateUnzipFile(item.name);
        // The extension is added before the lookup, so abcodes_ is searched for "ui.zip" and not
        // for "ui".
        std::string archive = DecodeStreamingAssetsFileName(item.name + ".zip");
        // A mapped name comes from abcodes_ and has not been through the check in ItemMap::Add, so
        // it is checked here.
        if (!BundleNames::IsSafeRelativePath(archive)) {
            LogError(fmt::format("HotResManager: built-in name \"{0}\" is not a safe name", archive));
            return false;
        }
        auto request = eng::WebRequest::Get(StreamingAssetsUrl(archive));
        request->WaitUntilDone(kUnpackPoll);
        if (!request->error().empty()) {
            LogError(fmt::format("HotResManager unpack {0}: cannot read {1}: {2}", item.name, request->url(),
                                 request->error()));
            return false;
        }
        // A failure from here on leaves zipStatus at eZipStatus_Wait, so the next read of this
        // bundle tries the unpacking again.
        std::string placeError;
        if (!DataFolder::PrepareToWrite(PersistentFilePath(item.name), placeError)) {
            LogError("HotResManager unpack " + item.name + ": " + placeError);
            return false;
        }
        if (!ZIPWrapper::DecompressFileLZMABytes(request->bytes(), PersistentFilePath(item.name),
                                                 item.size > 0 ? item.size : -1))
            return false;
        // Set after the unpacking has succeeded and before the hook runs, so that the host records
        // the item as finished.
        item.zipStatus = eZipStatus_Finish;
        if (host.OnUnpackedOnDemand) host.OnUnpackedOnDemand(item);
    } else if (item.zipStatus == eZipStatus_Zipping) {
        // The decoder knows its jobs by this path, so it must be built in the same way as where
        // the job was queued.
        std::string file = PersistentFilePath(item.name);
        while (!ZIPWrapper::TestDecodeDone(file)) {
            // A failed job, or one that nobody will finish, must not hold the frame forever.
            if (ZIPWrapper::TestDecodeResult(file) == ZIPWrapper::DecodeResult::Failed) return false;
            // Done is asked a second time because the job may end between the loop's test and this
            // one; the loop then goes round once more and ends normally. With nothing queued and
            // the job still not done, the wait is given up and the caller goes on to try the file.
            if (!ZIPWrapper::HasQueuedDecode() && !ZIPWrapper::TestDecodeDone(file)) break;
            std::this_thread::sleep_for(kUnpackPoll);
        }
    }
    return true;
}

// Turns the item's path state into a file. Both ePath_None and ePath_NotFound end in the error at
// the bottom, and a data-folder bundle may first have to be unpacked, which can block.
std::optional<std::filesystem::path> HotResManager::ResolveBundleFile(Item& item) {
    if (item.path == ePath_StreamingAssets) {
        std::string file = DecodeStreamingAssetsFileName(item.name);
        if (!BundleNames::IsSafeRelativePath(file)) {
            LogError(fmt::format("HotResManager: built-in name \"{0}\" is not a safe name", file));
            return std::nullopt;
        }
        return StreamingAssetsFilePath(file);
    }
    if (item.path == ePath_PersistantDataPath) {
        if (!UnpackOnDemand(item)) return std::nullopt;
        return PersistentFilePath(item.name);
    }
    LogError("cannot find ab " + item.name);
    return std::nullopt;
}

// Opens the bundle synchronously and keeps it in the item, so later calls return the same object.
// Gives null for an unlisted name, for a file that cannot be resolved and for a failed open.
std::shared_ptr<eng::AssetBundle> HotResManager::GetAssetBundle(std::string_view abname) {
    Item* item = items_.Find(abname);
    if (!item) {
        LogError(fmt::format("HotResManager GetAssetBundle: \"{0}\" is not listed", abname));
        return nullptr;
    }
    // An item can hold a bundle that has since been unloaded; that one is opened anew.
    if (item->ab && item->ab->IsLoaded()) return item->ab;
    auto file = ResolveBundleFile(*item);
    if (!file) return nullptr;
    // The observer has to be in place before the bundle is opened, or damage met in its first
    // reads would go unreported.
    WatchForDamage();
    item->ab = eng::AssetBundle::LoadFromFile(*file);
    if (!item->ab) RecoverDamagedCopy(*item);
    return item->ab;
}

void HotResManager::WatchForDamage() {
    static bool watching = false;
    // The exchange lets just the first call through. The flag outlives Reset, which is fine for
    // the observer, as it captures nothing and walks whatever items_ holds when it runs.
    if (std::exchange(watching, true)) return;
    // An entry whose CRC or data is wrong says the copy on disk is damaged: it goes, and is
    // fetched again, rather than being read wrong on every launch.
    eng::AssetBundle::SetDamageObserver([](eng::AssetBundle& bundle) {
        for (Item& item : items_) {
            if (item.ab.get() != &bundle) continue;
            // A built-in file cannot be replaced by a download, so it is left alone.
            if (item.path != ePath_PersistantDataPath) return;
            // The bundle is closed and the item's hold on it dropped before RecoverDamagedCopy
            // removes the file beneath it.
            bundle.Unload(false);
            item.ab.reset();
            RecoverDamagedCopy(item, true);
            return;
        }
    });
}

// Decides by digest whether the data-folder copy is at fault, and if so returns the item to the
// undownloaded state and asks for a new copy. True means the copy was given up, not that a new one
// has arrived.
bool HotResManager::RecoverDamagedCopy(Item& item, bool knownDamaged) {
    // Without a digest a failed open proves nothing about the file, so it takes a caller that
    // knows of the damage to go on.
    if (item.path != ePath_PersistantDataPath || (item.md5.empty() && !knownDamaged)) return false;
    std::string file = PersistentFilePath(item.name);
    std::string md5 = "unknown";
    if (!item.md5.empty()) {
        // Reads the whole file into memory. One that cannot be opened yields no bytes, and the
        // digest of no bytes does not match that of a published bundle, so a missing copy is
        // fetched again too.
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        md5 = ManifestBuilder::Md5Hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        // The copy is as published: the fault lies elsewhere, and fetching it again would not help.
        if (md5 == item.md5) return false;
    }
    LogError(fmt::format(
        "HotResManager: {0} in the data folder is damaged (md5 {1}, {2} expected), fetching it again",
        item.name, md5, item.md5));
    std::error_code ec;
    // The error code keeps a failed removal from throwing; the item is reset either way.
    std::filesystem::remove(file, ec);
    // With ePath_None, IsBundleDownloaded answers false and model reads refuse the bundle until
    // something sets a path again.
    item.path = ePath_None;
    item.downStatus = eDownStatus_None;
    item.zipStatus = eZipStatus_None;
    // Asked last, so that a host which acts at once finds the item already reset.
    if (const auto& request = HotResHooks::Get().unpack.RequestDownload) request(item.name);
    return true;
}

// Fills Pb_ and Lua_ and then makes ReadLua available to the script loader. An unlisted bundle is
// logged and passed over without changing the result.
bool HotResManager::Cache() {
    bool whole = true;
    for (auto [slot, name] : {std::pair{&Pb_, "pb"}, std::pair{&Lua_, "lua"}}) {
        if (!items_.ContainsKey(name)) {
            LogError(fmt::format("HotResManager Cache: bundle \"{0}\" is not listed", name));
            continue;
        }
        *slot = GetAssetBundle(name);
        // The scripts and tables are read whole once, so that a damaged copy is found (and fetched
        // again) before anything runs on it.
        if (*slot && !(*slot)->VerifyAll()) {
            slot->reset();
            // RecoverDamagedCopy leaves ePath_None behind, which is how this line learns that the
            // copy was removed and must be fetched again.
            if (Item* item = items_.Find(name); item && item->path == ePath_None) whole = false;
        }
    }
    // The script loader's last source is the script bundle.
    LuaResLoader::SetBundleReader([](std::string_view name) { return ReadLua(name); });
    return whole;
}

bool HotResManager::IsBundleLoaded(NameArg abname) {
    if (!abname) return false;
    const Item* item = items_.Find(*abname);
    // A name outside the catalogue counts as loaded, so a caller waiting for it does not wait for
    // good; a nil name counts as not loaded.
    if (!item) return true;
    return item->ab && item->ab->IsLoaded();
}

bool HotResManager::IsBundleDownloaded(NameArg abname) {
    if (!abname) return false;
    const Item* item = items_.Find(*abname);
    if (!item) return true;
    return item->path != ePath_None;
}

std::int32_t HotResManager::GetBundlePackID(NameArg abname) {
    // The answer 0 covers the base pack, a nil name and an unlisted bundle alike.
    if (!abname) return 0;
    const Item* item = items_.Find(*abname);
    return item ? item->pack : 0;
}

std::string HotResManager::GetDownloadUrl(std::int32_t index) {
    if (index < 0 || std::size_t(index) >= url_.size()) return {};
    return url_[std::size_t(index)];
}

// ---- packs ----

namespace {
// One stored integer holds the flags of 30 packs: pack 65 lies under "HotResPackActivited2", at
// bit 65 % 30 = 5. The spelling is part of the saved key, so changing it would lose the packs
// already activated.
std::string PackKey(std::int32_t pack) {
    return fmt::format("HotResPackActivited{0}", pack / 30);
}
}  // namespace

bool HotResManager::IsUsePack(std::int32_t pack) {
    if (pack == 0) return true;
    if (pack < 0) return false;  // no such pack; a bit number cannot be negative
    if (auto it = usePackCache.find(pack); it != usePackCache.end()) return it->second;
    int bits = eng::Prefs::GetInt(PackKey(pack), 0);
    bool used = (std::uint32_t(bits) >> (pack % 30)) & 1u;
    // A negative answer is kept too, so a change to the preference made other than through
    // SetUsePack goes unseen until Reset.
    usePackCache[pack] = used;
    return used;
}

void HotResManager::SetUsePack(std::int32_t pack) {
    if (pack < 0) {
        LogWarning(fmt::format("HotResManager SetUsePack: no pack {0}", pack));
        return;
    }
    if (pack > 0) {
        std::string key = PackKey(pack);
        // The old value is read first to keep the other packs of the same key: with 1 stored, pack
        // 65 adds 1 << 5 and 33 is written.
        int bits = eng::Prefs::GetInt(key, 0);
        eng::Prefs::SetInt(key, int(std::uint32_t(bits) | (1u << (pack % 30))));
    }
    // Replaces a false that IsUsePack may have cached earlier. For pack 0 this is the only effect.
    usePackCache[pack] = true;
}

// ---- typed reads ----

std::optional<std::string> HotResManager::ReadTextFrom(std::shared_ptr<eng::AssetBundle>& slot,
                                                       const char* abname, std::string_view fileName) {
    if (!slot || !slot->IsLoaded()) {
        // Read before Cache (tools, tests): load it the same way Cache would.
        if (!items_.ContainsKey(abname)) return std::nullopt;
        // The slot is a reference to Pb_ or Lua_, so filling it spares the next read the catalogue
        // lookup.
        slot = GetAssetBundle(abname);
        if (!slot) return std::nullopt;
    }
    auto text = slot->LoadAsset<eng::TextAsset>(fileName);
    if (!text) return std::nullopt;
    return text->bytes();
}

std::optional<std::string> HotResManager::ReadPb(std::string_view fileName) {
    return ReadTextFrom(Pb_, "pb", fileName);
}

std::optional<std::string> HotResManager::ReadLua(std::string_view fileName) {
    return ReadTextFrom(Lua_, "lua", fileName);
}

std::shared_ptr<eng::PrefabAsset> HotResManager::ReadUIOrAtlas(NameArg fileName, bool atlas) {
    if (!fileName) {
        LogError(atlas ? "HotResManager ReadAtlas fileName == null"
                       : "HotResManager ReadUI fileName == null");
        return nullptr;
    }
    auto names = atlas ? BundleNames::Atlas(*fileName) : BundleNames::UI(*fileName);
    if (!names) return nullptr;
    std::string bundle = names->bundle;
    const bool is2D = Is2D();
    // In 2D mode an unlisted bundle falls back to its 3D twin: "main" becomes "3d_main".
    if (!items_.ContainsKey(bundle) && is2D) bundle = "3d_" + bundle;
    if (!items_.ContainsKey(bundle)) return nullptr;
    auto ab = GetAssetBundle(bundle);
    if (!ab) return nullptr;
    // The second fallback is for a bundle that exists but lacks this asset; outside 2D mode the
    // load below is simply tried.
    if (!ab->Contains(names->asset) && is2D) {
        std::string fallback = "3d_" + bundle;
        if (!items_.ContainsKey(fallback)) return nullptr;
        ab = GetAssetBundle(fallback);
        if (!ab) return nullptr;
    }
    return ab->LoadAsset<eng::PrefabAsset>(names->asset);
}

std::shared_ptr<eng::PrefabAsset> HotResManager::ReadUI(NameArg fileName) {
    return ReadUIOrAtlas(fileName, false);
}
std::shared_ptr<eng::PrefabAsset> HotResManager::ReadAtlas(NameArg fileName) {
    return ReadUIOrAtlas(fileName, true);
}

namespace {

template <class T>
std::shared_ptr<T> ReadFrom(const BundleNames::BundleAsset& names) {
    // Asked first so that an unlisted bundle gives a quiet null, where GetAssetBundle would log an
    // error.
    if (!HotResManager::items_.ContainsKey(names.bundle)) return nullptr;
    auto ab = HotResManager::GetAssetBundle(names.bundle);
    if (!ab) return nullptr;
    return ab->LoadAsset<T>(names.asset);
}

}  // namespace

std::shared_ptr<eng::Texture2D> HotResManager::ReadImage(NameArg fileName) {
    if (!fileName) {
        LogError("HotResManager ReadImage fileName == null");
        return nullptr;
    }
    return ReadFrom<eng::Texture2D>(BundleNames::Image(*fileName));
}

std::shared_ptr<eng::PrefabAsset> HotResManager::ReadModel(NameArg fileName) {
    if (!fileName) {
        LogError("HotResManager ReadModel fileName == null");
        return nullptr;
    }
    return ReadFrom<eng::PrefabAsset>(BundleNames::Model(*fileName));
}

std::shared_ptr<eng::PrefabAsset> HotResManager::ReadFx(NameArg fileName) {
    if (!fileName) {
        LogError("HotResManager ReadFx fileName == null");
        return nullptr;
    }
    return ReadFrom<eng::PrefabAsset>(BundleNames::Fx(*fileName));
}

std::shared_ptr<eng::AudioClip> HotResManager::ReadSound(NameArg fileName) {
    if (!fileName) {
        LogError("HotResManager ReadSound fileName == null");
        return nullptr;
    }
    return ReadFrom<eng::AudioClip>(BundleNames::Sound(*fileName));
}

std::shared_ptr<eng::Texture2D> HotResManager::ReadTile2D(NameArg fileName) {
    if (!fileName) {
        LogError("HotResManager ReadTile2D fileName == null");
        return nullptr;
    }
    return ReadFrom<eng::Texture2D>(BundleNames::Tile2D(*fileName));
}

void HotResManager::ReadScene(NameArg fileName) {
    if (!fileName) {
        LogError("HotResManager ReadScene fileName == null");
        return;
    }
    std::string bundle = BundleNames::Scene(*fileName);
    // Just opens the bundle, which the catalogue item then keeps; the pointer returned is not
    // needed.
    if (items_.ContainsKey(bundle)) GetAssetBundle(bundle);
}

std::string HotResManager::GetModelABName(NameArg fileName) {
    if (!fileName) {
        LogError("HotResManager GetModelABName fileName == null");
        return {};
    }
    return BundleNames::Model(*fileName).bundle;
}

std::string HotResManager::GetSceneABName(NameArg fileName) {
    if (!fileName) {
        LogError("HotResManager GetSceneABName fileName == null");
        return {};
    }
    return BundleNames::Scene(*fileName);
}

// ---- reset ----

void HotResManager::Reset() {
    // Bundles are unloaded while the items that hold them still exist; Clear then destroys those
    // items.
    for (Item& item : items_)
        if (item.ab) item.ab->Unload(false);
    items_.Clear();
    abcodes_.clear();
    WWW_STREAM_ASSET_PATH.clear();
    FILE_STREAM_ASSET_PATH.clear();
    url_.clear();
    nDownloadShowRate = 1;
    usePackCache.clear();
    for (auto* slot : {&Pb_, &Lua_, &UI_}) {
        if (*slot) (*slot)->Unload(false);
        slot->reset();
    }
    m_isReadingModel = false;
    m_readModelList.clear();
    wwwImageCache.clear();
    // Replaces the whole structure, which drops the host hooks and also the set of names being
    // loaded in the background.
    HotResHooks::Get() = HotResHooks{};
    LuaResLoader::SetBundleReader({});
}
