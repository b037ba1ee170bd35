#pragma once
// Asset bundles: zip files in which each entry is one asset, its kind given by its extension.
// Assets are found by name as AssetName.hpp says. A bundle stays open until Unload; the same file
// cannot be loaded twice at once. Main thread only, apart from the worker's own part of the
// asynchronous loads.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/Asset.hpp"

namespace eng {

class AssetBundle;

/// The progress of an asynchronous load; done on a later frame than the one that started it.
class AsyncOperation {
  public:
    virtual ~AsyncOperation() = default;
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.f : 0.f; }

  protected:
    bool done_ = false;
};

class AssetBundleCreateRequest : public AsyncOperation {
  public:
    /// The bundle once done; none when the file could not be opened.
    const std::shared_ptr<AssetBundle>& assetBundle() const { return bundle_; }

  private:
    friend class AssetBundle;
    std::shared_ptr<AssetBundle> bundle_;
};

class AssetBundleRequest : public AsyncOperation {
  public:
    /// The asset once done; none when the bundle lacks it or it failed to decode.
    const std::shared_ptr<Asset>& asset() const { return asset_; }

  private:
    friend class AssetBundle;
    std::shared_ptr<Asset> asset_;
};

class AssetBundle : public Object, public std::enable_shared_from_this<AssetBundle> {
  public:
    /// None, with a logged error, when the file is missing, is not a bundle, or is loaded already.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& path);
    /// The same, with the file opened on the loading worker.
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::filesystem::path& path);
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
    /// Every loaded bundle is unloaded (tests, shutdown).
    static void UnloadAllAssetBundles(bool unloadAllObjects);

    ~AssetBundle() override;
    std::string_view GetKindName() const override { return "AssetBundle"; }

    /// Whether some entry answers `name`.
    bool Contains(std::string_view name) const;
    /// The entries' paths, in the file's order.
    std::vector<std::string> GetAllAssetNames() const;
    /// The asset that answers `name`, decoded on first use and kept while the bundle is loaded
    /// (and somebody uses it); none when no entry answers or the entry does not decode.
    std::shared_ptr<Asset> LoadAsset(std::string_view name);
    template <class T>
    std::shared_ptr<T> LoadAsset(std::string_view name) {
        return std::dynamic_pointer_cast<T>(LoadAsset(name));
    }
    /// The same with the entry read and decoded on the loading worker.
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name);

    /// Closes the file. With `unloadAllLoadedObjects`, the assets loaded from it are emptied too;
    /// otherwise they live on with whoever holds them.
    void Unload(bool unloadAllLoadedObjects);
    bool IsLoaded() const { return archive_ != nullptr; }
    const std::filesystem::path& GetPath() const { return path_; }

    /// Lets go of the loaded assets that nobody else holds; returns how many.
    std::size_t DropUnusedAssets();

    /// The largest entry read, in bytes (unpacked); a larger one fails to load.
    static constexpr std::uint64_t kMaxEntryBytes = std::uint64_t(512) << 20;
    /// Whether a read found an entry's data wrong (its CRC, a damaged stream, a wrong length).
    bool IsDamaged() const;
    /// Reads every entry to its end, checking each CRC; false (and damaged) at the first that fails.
    bool VerifyAll();
    /// Told on the main thread when a read finds the bundle damaged; it may unload the bundle.
    static void SetDamageObserver(std::function<void(AssetBundle&)> observer);

    struct Archive;  // the open zip file, in the .cpp
    AssetBundle(std::filesystem::path path, std::shared_ptr<Archive> archive);

  private:
    void ReportDamage();
    static std::shared_ptr<AssetBundle> Register(std::filesystem::path path,
                                                 std::shared_ptr<Archive> archive);

    std::filesystem::path path_;
    std::shared_ptr<Archive> archive_;
    std::unordered_map<std::size_t, std::shared_ptr<Asset>> loaded_;  // by entry index
};

}  // namespace eng
