#pragma once
// The resource manager: the catalogue of every bundle the manifests list, where each bundle's file
// lies, loading bundles on first use (and keeping them), the typed reads by which the game finds
// its assets, asynchronous model reads, pack activation and a small cache of images from the web.
// Main thread only; the decoder thread of ZIPWrapper is only waited for here.
#include <any>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/Asset.hpp"
#include "engine/assets/AssetBundle.hpp"
#include "engine/assets/Texture2D.hpp"
#include "engine/core/GameObject.hpp"

class HotResManager {
  public:
    enum ePath {
        ePath_None = 0,
        ePath_StreamingAssets = 1,
        ePath_PersistantDataPath = 2,
        ePath_NotFound = 3
    };
    enum eDownStatus { eDownStatus_None = 0, eDownStatus_Downloading = 1, eDownStatus_Finish = 2 };
    enum eZipStatus {
        eZipStatus_None = 0,
        eZipStatus_Wait = 1,
        eZipStatus_Zipping = 2,
        eZipStatus_Finish = 3
    };

    /// One bundle of the remote manifest.
    struct Item {
        std::int32_t pack = 0;     ///< 0 = base pack
        std::int32_t zipType = 0;  ///< 0 plain; 1 unpacked at first start; 2+ unpacked late, in order
        eDownStatus downStatus = eDownStatus_None;
        eZipStatus zipStatus = eZipStatus_None;
        std::string type;
        std::string name;
        std::int32_t ver = 0;
        std::int32_t size = 0;                 ///< bytes
        std::shared_ptr<eng::AssetBundle> ab;  ///< once loaded; stays loaded
        std::string md5;                       ///< lower-case hex of the plain file
        std::string md5zip;                    ///< lower-case hex of the compressed file
        /// Lower-case hex SHA-256 of the file the mirrors serve (the compressed one when zipped);
        /// empty when the manifest gives none.
        std::string sha256;
        ePath path = ePath_None;
        std::int32_t urlIndex = 0;
    };

    /// The catalogue: items by name, kept in the order they were added (the manifest's order).
    class ItemMap {
      public:
        /// Walks the items in catalogue order.
        class iterator {
          public:
            using Inner = std::vector<std::unique_ptr<Item>>::const_iterator;
            explicit iterator(Inner inner) : inner_(inner) {}
            Item& operator*() const { return **inner_; }
            Item* operator->() const { return inner_->get(); }
            iterator& operator++() {
                ++inner_;
                return *this;
            }
            bool operator==(const iterator& other) const { return inner_ == other.inner_; }

          private:
            Inner inner_;
        };

        /// Adds a copy; none (and logged) for a name that is already there or is not a safe
        /// bundle name.
        Item* Add(Item item);
        Item* Find(std::string_view name) const;
        bool ContainsKey(std::string_view name) const { return Find(name) != nullptr; }
        std::size_t size() const { return list_.size(); }
        bool empty() const { return list_.empty(); }
        void Clear();
        iterator begin() const { return iterator(list_.begin()); }
        iterator end() const { return iterator(list_.end()); }

      private:
        // Items live in unique_ptrs so that pointers handed out stay valid as the list grows.
        std::vector<std::unique_ptr<Item>> list_;
        std::map<std::string, Item*, std::less<>> byName_;
    };

    /// A queued model read.
    using ModelCallback =
        std::function<void(eng::GameObject* instance, const std::any& param, const std::string& fileName)>;
    struct LoadModelCache {
        eng::Ref<eng::GameObject> parent;
        std::string fileName;
        ModelCallback callback;
        std::any param;
        bool isCreature = false;
    };
    /// A cached web image and how many users hold it.
    struct TexWithRefCount {
        std::shared_ptr<eng::Texture2D> tex;
        std::int32_t refCount = 0;
    };
    using ImageCallback =
        std::function<void(const std::shared_ptr<eng::Texture2D>& tex, const std::string& folderName,
                           const std::string& fileName, const std::any& param)>;

    /// A name from the scripts: none stands for their nil.
    using NameArg = std::optional<std::string_view>;

    /// What this class asks of the start-up flow (late unpacking and the loading screen). Unset
    /// members do nothing (and report order 0 and nothing left to unpack).
    struct UnpackHost {
        std::function<void(const std::string& name)> SkipLateUnzipFile;
        std::function<std::int32_t()> GetCurUnZipFileOrder;
        std::function<std::int64_t(std::int32_t order)> GetUnZipFileOrderSize;
        std::function<void(std::int64_t cur, std::int64_t max)> TipsZipRatio;
        std::function<void(const std::string& text)> Tips;
        /// A bundle unpacked on demand, so that the local manifest can record it.
        std::function<void(const Item& item)> OnUnpackedOnDemand;
        /// A bundle whose copy in the data folder was found damaged and removed: fetch it again.
        std::function<void(const std::string& name)> RequestDownload;
    };
    /// What the model reads ask of the helper library's model pool and of the character's
    /// components. Unset members mean: no pool, nothing to register, nothing to detach.
    struct ModelHooks {
        /// Takes a spare instance of `fileName` out of the pool; null when there is none.
        std::function<eng::GameObject*(const std::string& fileName)> GetModelPoolObj;
        /// Gives an instance back to the pool under `fileName`.
        std::function<void(eng::GameObject* obj, const std::string& fileName)> AddToModelPool;
        /// A character's new model: register it for picking and tell the animation events.
        std::function<void(eng::GameObject* parent, eng::GameObject* instance)> RegisterCreatureModel;
        /// Clears and disables any attach component on a pooled instance.
        std::function<void(eng::GameObject* instance)> DetachFromAttach;
    };

    // ---- static state ----
    static inline std::map<std::string, std::string> abcodes_;
    static inline std::string WWW_STREAM_ASSET_PATH;
    static inline std::string FILE_STREAM_ASSET_PATH;
    static inline std::vector<std::string> url_;
    static inline double nDownloadShowRate = 1;
    static inline ItemMap items_;
    static inline std::map<std::int32_t, bool> usePackCache;
    static inline std::shared_ptr<eng::AssetBundle> Pb_;
    static inline std::shared_ptr<eng::AssetBundle> Lua_;
    static inline std::shared_ptr<eng::AssetBundle> UI_;
    static inline bool m_isReadingModel = false;
    static inline std::deque<LoadModelCache> m_readModelList;
    static inline std::map<std::string, TexWithRefCount> wwwImageCache;

    /// The deployment switch "use_hot_bundle" (default true).
    static bool UseHotBundle();
    /// The remote manifest URL (GameGlobal's), through the hook below.
    static std::string url_ver();

    // ---- hooks into layers above ----
    static void SetUnpackHost(UnpackHost host);
    static void SetModelHooks(ModelHooks hooks);
    /// The global 2D-mode flag (GameGlobal.tIs2D_) is read through this; false until set.
    static void SetIs2DSource(std::function<bool()> source);
    static bool Is2D();
    static void SetUrlVerSource(std::function<std::string()> source);

    // ---- bundle access ----
    static std::string DecodeStreamingAssetsFileName(std::string_view name);
    /// Built-in files as files and as web-request URLs (recomputed from the application's folders
    /// when empty).
    static std::string StreamingAssetsFilePath(std::string_view name);
    static std::string StreamingAssetsUrl(std::string_view name);
    /// The data-folder file of a bundle: the path the unpackers write and the decoder reports.
    static std::string PersistentFilePath(std::string_view name);

    static std::shared_ptr<eng::AssetBundle> GetAssetBundle(std::string_view abname);
    static void LoadAssetBundleAsync(std::string_view abname);
    /// Loads "pb" and "lua" and reads each whole; once, just before the hand-over to the scripts.
    /// False when one of them was found damaged and is being fetched again.
    static bool Cache();
    static bool IsBundleLoaded(NameArg abname);
    static bool IsBundleDownloaded(NameArg abname);
    static std::int32_t GetBundlePackID(NameArg abname);
    static std::string GetDownloadUrl(std::int32_t index);

    // ---- packs ----
    static bool IsUsePack(std::int32_t pack);
    static void SetUsePack(std::int32_t pack);

    // ---- typed reads ----
    static std::optional<std::string> ReadPb(std::string_view fileName);
    static std::optional<std::string> ReadLua(std::string_view fileName);
    static std::shared_ptr<eng::PrefabAsset> ReadUI(NameArg fileName);
    static std::shared_ptr<eng::PrefabAsset> ReadAtlas(NameArg fileName);
    static std::shared_ptr<eng::Texture2D> ReadImage(NameArg fileName);
    static std::shared_ptr<eng::PrefabAsset> ReadModel(NameArg fileName);
    static std::shared_ptr<eng::PrefabAsset> ReadFx(NameArg fileName);
    static std::shared_ptr<eng::AudioClip> ReadSound(NameArg fileName);
    static std::shared_ptr<eng::Texture2D> ReadTile2D(NameArg fileName);
    static void ReadScene(NameArg fileName);
    static std::string GetModelABName(NameArg fileName);
    static std::string GetSceneABName(NameArg fileName);

    // ---- asynchronous model read ----
    static bool ReadModelAsync(eng::GameObject* parent, NameArg fileName, ModelCallback callback = {},
                               std::any param = {}, bool isCreature = false);

    // ---- web images ----
    static bool ReadImageWWW(NameArg url, NameArg folderName, NameArg fileName, ImageCallback callback = {},
                             std::any param = {});
    static bool ReleaseImageWWW(std::string_view url);
    static void CheckReleaseImageWWW();

    // ---- the build without hot update ----
    /// Reads the name map and the built-in manifest, lists every bundle of that manifest as read
    /// from the built-in folder, and loads "pb" and "lua" (Cache). Returns false when the built-in
    /// manifest could not be read (the catalogue is then empty).
    static bool PrepareBuiltInBundles();

    /// Back to the state of a new process (tests, shutdown): forgets the catalogue, unloads the
    /// bundles it loaded, drops the queues, the cache and the hooks.
    static void Reset();

  private:
    friend struct HotResAsync;
    static std::optional<std::filesystem::path> ResolveBundleFile(Item& item);
    static bool UnpackOnDemand(Item& item);
    /// After a failed open or read: a data-folder copy whose digest is not the manifest's (or,
    /// `knownDamaged` with no digest to compare, any) is removed and fetched again (true); an
    /// intact one is left (false).
    static bool RecoverDamagedCopy(Item& item, bool knownDamaged = false);
    /// Bundles found damaged while read are recovered as above.
    static void WatchForDamage();
    static std::shared_ptr<eng::PrefabAsset> ReadUIOrAtlas(NameArg fileName, bool atlas);
    static std::optional<std::string> ReadTextFrom(std::shared_ptr<eng::AssetBundle>& slot,
                                                   const char* abname, std::string_view fileName);
    static void EndModelRead();
    static bool StartModelRead(LoadModelCache request);
};
