#include "engine/assets/AssetBundle.hpp"

#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "engine/assets/AssetDecoder.hpp"
#include "engine/assets/AssetLoader.hpp"
#include "engine/assets/AssetName.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"

namespace eng {

namespace {
// One asset larger than this is refused; entries are read this much at a time.
constexpr zip_uint64_t kMaxEntryBytes = zip_uint64_t(512) << 20;
constexpr zip_uint64_t kEntryPiece = zip_uint64_t(1) << 20;
}  // namespace

// The open zip file. The worker and the main thread both read entries, so every use of the zip
// handle is under the lock; Close may come while the worker still holds a reference.
struct AssetBundle::Archive {
    std::mutex mutex;
    zip_t* zip = nullptr;
    std::vector<std::string> names;
    std::vector<zip_uint64_t> indices;
    AssetNameIndex index;

    ~Archive() { Close(); }
    void Close() {
        std::lock_guard lock(mutex);
        if (zip) zip_discard(zip);
        zip = nullptr;
    }

    static std::shared_ptr<Archive> Open(const std::filesystem::path& path, std::string& error) {
        int code = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
        if (!z) {
            zip_error_t e;
            zip_error_init_with_code(&e, code);
            error = zip_error_strerror(&e);
            zip_error_fini(&e);
            return nullptr;
        }
        auto a = std::make_shared<Archive>();
        a->zip = z;
        zip_int64_t count = zip_get_num_entries(z, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            if (!name) continue;
            std::string n(name);
            if (n.empty() || n.back() == '/') continue;  // folders
            a->names.push_back(std::move(n));
            a->indices.push_back(zip_uint64_t(i));
        }
        a->index = AssetNameIndex(a->names);
        return a;
    }

    /// The whole entry; none when closed or unreadable.
    std::optional<std::string> Read(std::size_t entry, std::string& error) {
        std::lock_guard lock(mutex);
        if (!zip) {
            error = "the bundle was unloaded";
            return std::nullopt;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, indices[entry], 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            error = zip_strerror(zip);
            return std::nullopt;
        }
        zip_file_t* f = zip_fopen_index(zip, indices[entry], 0);
        if (!f) {
            error = zip_strerror(zip);
            return std::nullopt;
        }
        // The size is the archive's claim: memory follows what really arrives, read in pieces,
        // and no entry may claim more than the cap.
        if (st.size > kMaxEntryBytes) {
            zip_fclose(f);
            error = "the entry claims " + std::to_string(st.size) + " bytes, more than " +
                    std::to_string(kMaxEntryBytes);
            return std::nullopt;
        }
        std::string bytes;
        bytes.reserve(std::min<zip_uint64_t>(st.size, kEntryPiece));
        bool ok = true;
        while (bytes.size() < st.size) {
            std::size_t at = bytes.size();
            std::size_t want = std::min<zip_uint64_t>(st.size - at, kEntryPiece);
            bytes.resize(at + want);
            zip_int64_t got = zip_fread(f, bytes.data() + at, want);
            if (got <= 0) {
                error = got < 0 ? zip_file_strerror(f) : "the entry is shorter than it claims";
                ok = false;
                break;
            }
            bytes.resize(at + std::size_t(got));
        }
        zip_fclose(f);
        if (!ok) return std::nullopt;
        return bytes;
    }
};

namespace {

std::map<std::string, std::weak_ptr<AssetBundle>>& Loaded() {
    static std::map<std::string, std::weak_ptr<AssetBundle>> loaded;
    return loaded;
}

std::string KeyOf(const std::filesystem::path& path) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return (ec ? path : canonical).string();
}

bool IsLoadedNow(const std::string& key) {
    auto it = Loaded().find(key);
    return it != Loaded().end() && !it->second.expired() && it->second.lock()->IsLoaded();
}

std::string DescribePath(const std::filesystem::path& path) {
    return path.string();
}

}  // namespace

AssetBundle::AssetBundle(std::filesystem::path path, std::shared_ptr<Archive> archive)
    : Object(path.filename().string()), path_(std::move(path)), archive_(std::move(archive)) {}

AssetBundle::~AssetBundle() {
    if (archive_) Unload(false);
}

std::shared_ptr<AssetBundle> AssetBundle::Register(std::filesystem::path path,
                                                   std::shared_ptr<Archive> archive) {
    std::string key = KeyOf(path);
    if (IsLoadedNow(key)) {
        Debug::LogError(
            fmt::format("The AssetBundle '{0}' can't be loaded because another AssetBundle with the same "
                        "files is already loaded.",
                        DescribePath(path)));
        return nullptr;
    }
    auto bundle = std::make_shared<AssetBundle>(std::move(path), std::move(archive));
    Loaded()[key] = bundle;
    return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& path) {
    if (IsLoadedNow(KeyOf(path))) return Register(path, nullptr);  // logs the refusal
    std::string error;
    auto archive = Archive::Open(path, error);
    if (!archive) {
        Debug::LogError(fmt::format("Unable to open archive file: {0} ({1})", DescribePath(path), error));
        return nullptr;
    }
    return Register(path, std::move(archive));
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::filesystem::path& path) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    AssetLoader::Enqueue([request, path] {
        std::string error;
        std::shared_ptr<Archive> archive = Archive::Open(path, error);
        MainThread::Post([request, path, archive = std::move(archive), error]() mutable {
            if (archive) {
                request->bundle_ = Register(path, std::move(archive));
            } else {
                Debug::LogError(
                    fmt::format("Unable to open archive file: {0} ({1})", DescribePath(path), error));
            }
            request->done_ = true;
        });
    });
    return request;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<std::shared_ptr<AssetBundle>> out;
    for (auto& [key, weak] : Loaded())
        if (auto b = weak.lock(); b && b->IsLoaded()) out.push_back(std::move(b));
    return out;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    for (auto& bundle : GetAllLoadedAssetBundles()) bundle->Unload(unloadAllObjects);
    Loaded().clear();
}

bool AssetBundle::Contains(std::string_view name) const {
    return archive_ && archive_->index.Find(name).has_value();
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    return archive_ ? archive_->names : std::vector<std::string>{};
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view name) {
    if (!archive_) return nullptr;
    auto entry = archive_->index.Find(name);
    if (!entry) return nullptr;
    if (auto it = loaded_.find(*entry); it != loaded_.end()) return it->second;
    std::string error;
    auto bytes = archive_->Read(*entry, error);
    const std::string& entryName = archive_->names[*entry];
    std::string where = fmt::format("'{0}' from bundle {1}", entryName, GetName());
    if (!bytes) {
        Debug::LogError(fmt::format("cannot read {0}: {1}", where, error));
        return nullptr;
    }
    auto asset = MaterializeAsset(DecodeAsset(entryName, std::move(*bytes)), where);
    if (asset) loaded_[*entry] = asset;
    return asset;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view name) {
    auto request = std::make_shared<AssetBundleRequest>();
    std::optional<std::size_t> entry = archive_ ? archive_->index.Find(name) : std::nullopt;
    std::weak_ptr<AssetBundle> self = weak_from_this();
    if (!entry) {
        // Still completes on a later frame, as every asynchronous load does.
        MainThread::Post([request] { request->done_ = true; });
        return request;
    }
    std::size_t index = *entry;
    std::string entryName = archive_->names[index];
    std::string where = fmt::format("'{0}' from bundle {1}", entryName, GetName());
    AssetLoader::Enqueue([request, archive = archive_, index, entryName, where, self] {
        std::string error;
        auto bytes = archive->Read(index, error);
        std::optional<DecodedAsset> decoded;
        if (bytes) decoded = DecodeAsset(entryName, std::move(*bytes));
        MainThread::Post([request, decoded = std::move(decoded), error, where, index, self]() mutable {
            auto bundle = self.lock();
            if (bundle && bundle->IsLoaded()) {
                // A synchronous load may have made it meanwhile: keep one object per entry.
                if (auto it = bundle->loaded_.find(index); it != bundle->loaded_.end()) {
                    request->asset_ = it->second;
                } else if (decoded) {
                    request->asset_ = MaterializeAsset(std::move(*decoded), where);
                    if (request->asset_) bundle->loaded_[index] = request->asset_;
                } else {
                    Debug::LogError(fmt::format("cannot read {0}: {1}", where, error));
                }
            }
            request->done_ = true;
        });
    });
    return request;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (unloadAllLoadedObjects)
        for (auto& [index, asset] : loaded_) asset->Release();
    loaded_.clear();
    if (archive_) {
        archive_->Close();
        archive_.reset();
    }
}

std::size_t AssetBundle::DropUnusedAssets() {
    return std::erase_if(loaded_, [](const auto& entry) { return entry.second.use_count() == 1; });
}

}  // namespace eng
