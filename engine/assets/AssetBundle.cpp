/*
 * Opens zip files as bundles and turns their entries into assets on demand. A load by name goes
 * through the archive's name index to an entry number, then through Archive::Read, DecodeAsset and
 * MaterializeAsset, and the result is kept in loaded_ under that number. The asynchronous forms
 * open, read and decode on the loading worker and post the rest to the main thread, which alone
 * touches loaded_, the table of loaded bundles and the damage observer. The worker shares the
 * archive, so a mutex guards the zip handle and Unload closes it explicitly.
 */
#include "engine/assets/AssetBundle.hpp"

#include <fmt/format.h>
#include <lzma.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <functional>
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
constexpr zip_uint64_t kMaxEntryBytes = AssetBundle::kMaxEntryBytes;
constexpr zip_uint64_t kEntryPiece = zip_uint64_t(1) << 20;
constexpr zip_uint16_t kMethodLzma = 14;

std::function<void(AssetBundle&)>& DamageObserver() {
    static std::function<void(AssetBundle&)> observer;
    return observer;
}

// An LZMA entry as zip writers store it (Python's zipfile, 7-Zip): 2 bytes of encoder version,
// 2 bytes of properties size (5), the properties, then the raw LZMA data, with or without an end
// marker. Decoded here: the packaged libzip may be built without LZMA.
std::optional<std::string> DecodeZipLzma(std::string_view raw, zip_uint64_t size, std::string& error) {
    // The 4 bytes before the properties and the 5 of the properties make 9, the least that the
    // copying below needs. The properties size is little-endian, so 5 arrives as the bytes 5, 0.
    if (raw.size() < 9 || raw[2] != 5 || raw[3] != 0) {
        error = "the LZMA entry has no valid header";
        return std::nullopt;
    }
    // The "alone" layout liblzma reads: properties, then the size as unknown (-1), so that data
    // with an end marker and data without one both read.
    std::string alone(raw.substr(4, 5));
    // Eight 0xFF bytes are the size field of -1; with the 5 property bytes they make the 13-byte
    // header that the decoder expects.
    alone.append(8, '\xff');
    alone.append(raw.substr(9));
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK) {
        error = "cannot start the LZMA decoder";
        return std::nullopt;
    }
    // Exactly the size the entry claims, which ReadLocked has already held to the cap.
    std::string out(std::size_t(size), '\0');
    stream.next_in = reinterpret_cast<const uint8_t*>(alone.data());
    stream.avail_in = alone.size();
    stream.next_out = reinterpret_cast<uint8_t*>(out.data());
    stream.avail_out = out.size();
    lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
    // Without an end marker the data simply runs out once the whole entry is out.
    bool whole = ret == LZMA_STREAM_END || (stream.avail_out == 0 && stream.avail_in == 0);
    if (ret == LZMA_OK && stream.avail_out == 0) {
        // Output full with input left: only an end marker may follow.
        char extra;
        stream.next_out = reinterpret_cast<uint8_t*>(&extra);
        stream.avail_out = 1;
        ret = lzma_code(&stream, LZMA_FINISH);
        whole = ret == LZMA_STREAM_END && stream.avail_out == 1;
    }
    std::size_t produced = out.size() - stream.avail_out;
    lzma_end(&stream);
    if (!whole || produced != out.size()) {
        error = "the LZMA data is damaged";
        return std::nullopt;
    }
    return out;
}
}  // namespace

// The open zip file. The worker and the main thread both read entries, so every use of the zip
// handle is under the lock; Close may come while the worker still holds a reference.
struct AssetBundle::Archive {
    // Guards zip and the calls on it once the archive is shared. The names, indices and index are
    // filled in Open and only read afterwards, so they need no lock.
    std::mutex mutex;
    zip_t* zip = nullptr;
    std::vector<std::string> names;
    // Runs parallel to names, which skips folders: for a zip holding "a/" and "a/b.png", names[0]
    // is "a/b.png" and indices[0] is 1.
    std::vector<zip_uint64_t> indices;
    AssetNameIndex index;
    // Atomic because the worker may set it while the main thread asks IsDamaged without the lock.
    // It is never cleared.
    std::atomic<bool> damaged{false};

    ~Archive() { Close(); }
    // Waits for a read in progress. With the handle set to null, a second call does nothing and a
    // later Read sees that the bundle is closed.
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
            // Some tools write Windows separators: the entry is listed and found by '/'.
            std::replace(n.begin(), n.end(), '\\', '/');
            if (n.empty() || n.back() == '/') continue;  // folders
            a->names.push_back(std::move(n));
            a->indices.push_back(zip_uint64_t(i));
        }
        a->index = AssetNameIndex(a->names);
        return a;
    }

    /// The whole entry, read to its end so that its CRC is checked; none when closed or
    /// unreadable. A read that finds the data wrong marks the archive damaged.
    std::optional<std::string> Read(std::size_t entry, std::string& error) {
        std::lock_guard lock(mutex);
        if (!zip) {
            error = "the bundle was unloaded";
            return std::nullopt;
        }
        bool overCap = false;
        auto bytes = ReadLocked(entry, error, overCap);
        // Neither a closed archive nor an entry over the cap counts as damage; any other failure
        // does, such as a wrong CRC.
        if (!bytes && !overCap) damaged = true;
        return bytes;
    }

  private:
    // The caller holds the mutex, and `entry` is a position in names, not the zip's own number.
    std::optional<std::string> ReadLocked(std::size_t entry, std::string& error, bool& overCap) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, indices[entry], 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            error = zip_strerror(zip);
            return std::nullopt;
        }
        // The size is the archive's claim: memory follows what really arrives, read in pieces,
        // and no entry may claim more than the cap.
        if (st.size > kMaxEntryBytes) {
            error = "the entry claims " + std::to_string(st.size) + " bytes, more than " +
                    std::to_string(kMaxEntryBytes);
            overCap = true;
            return std::nullopt;
        }
        if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == kMethodLzma &&
            !zip_compression_method_supported(kMethodLzma, 0))
            return ReadLzma(entry, st, error);
        zip_file_t* f = zip_fopen_index(zip, indices[entry], 0);
        if (!f) {
            error = zip_strerror(zip);
            return std::nullopt;
        }
        std::string bytes;
        // The buffer grows as data arrives: with full reads, an entry of 2.5 MiB comes in pieces
        // of 1, 1 and 0.5 MiB.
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
            // Cuts off what a short read left unfilled, so that the next round continues right
            // after the real bytes.
            bytes.resize(at + std::size_t(got));
        }
        if (ok) {
            // The CRC is checked by the read that finds the end: one more is made.
            char extra;
            // Zero bytes without an error is the good end. An empty entry skips the loop and is
            // checked by this read alone.
            zip_int64_t got = zip_fread(f, &extra, 1);
            if (got != 0) {
                error = got < 0 ? zip_file_strerror(f) : "the entry is longer than it claims";
                ok = false;
            }
        }
        zip_fclose(f);
        if (!ok) return std::nullopt;
        return bytes;
    }

    // Needs the mutex held, like ReadLocked. Fetches the bytes as stored, unpacks them with
    // liblzma and then compares the CRC itself, because a zip's CRC covers the unpacked data.
    std::optional<std::string> ReadLzma(std::size_t entry, const zip_stat_t& st, std::string& error) {
        // The stored bytes are held in memory whole, so they have a limit of their own: 512 MiB +
        // 64 MiB + 4096 bytes, which still admits data that packing made a little larger.
        if (!(st.valid & ZIP_STAT_COMP_SIZE) || st.comp_size > kMaxEntryBytes + kMaxEntryBytes / 8 + 4096) {
            error = "the LZMA entry's stored size is missing or too large";
            return std::nullopt;
        }
        zip_file_t* f = zip_fopen_index(zip, indices[entry], ZIP_FL_COMPRESSED);
        if (!f) {
            error = zip_strerror(zip);
            return std::nullopt;
        }
        std::string raw(std::size_t(st.comp_size), '\0');
        zip_int64_t got = raw.empty() ? 0 : zip_fread(f, raw.data(), raw.size());
        // The message is copied before zip_fclose frees the handle it belongs to.
        if (got < 0) error = zip_file_strerror(f);
        zip_fclose(f);
        if (got < 0) return std::nullopt;
        if (std::size_t(got) != raw.size()) {
            error = "the entry is shorter than it claims";
            return std::nullopt;
        }
        auto bytes = DecodeZipLzma(raw, st.size, error);
        if (!bytes) return std::nullopt;
        if ((st.valid & ZIP_STAT_CRC) &&
            lzma_crc32(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), 0) != st.crc) {
            error = "CRC error";
            return std::nullopt;
        }
        return bytes;
    }
};

namespace {

// Weak references: the table finds bundles but does not keep them alive. Entries of unloaded
// bundles may remain, which is why its readers also ask IsLoaded.
std::map<std::string, std::weak_ptr<AssetBundle>>& Loaded() {
    static std::map<std::string, std::weak_ptr<AssetBundle>> loaded;
    return loaded;
}

// Gives one key for different spellings of a path: "mods/../a.zip" and "a.zip" match when mods is
// a plain folder. If the path cannot be resolved, it serves as given.
std::string KeyOf(const std::filesystem::path& path) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return (ec ? path : canonical).string();
}

bool IsLoadedNow(const std::string& key) {
    auto it = Loaded().find(key);
    // A bundle may be unloaded while somebody still holds it; that does not block loading its file
    // again.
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

// The last step of both kinds of load, on the main thread. The check is made here because another
// load of the same file may have finished while the worker was opening this one. A refused archive
// is let go, which closes it.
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
    // Asked first so that a duplicate is not opened again; with no archive, Register gets only as
    // far as its refusal.
    if (IsLoadedNow(KeyOf(path))) return Register(path, nullptr);  // logs the refusal
    std::string error;
    auto archive = Archive::Open(path, error);
    if (!archive) {
        Debug::LogError(fmt::format("Unable to open archive file: {0} ({1})", DescribePath(path), error));
        return nullptr;
    }
    return Register(path, std::move(archive));
}

// The request completes on failure too, with no bundle, so a caller waiting for isDone does not
// wait forever.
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

// Names that lead to the same entry share one object. A failed load is not kept, so the next call
// tries again. It may have to wait while the worker reads from the same archive.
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
        // The observer may unload this bundle, so nothing of archive_ or loaded_ is touched
        // afterwards.
        ReportDamage();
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
    // Holds the archive strongly but the bundle weakly, so a waiting request does not keep the
    // bundle alive. After an Unload the archive is still there but closed, and Read returns an
    // error.
    AssetLoader::Enqueue([request, archive = archive_, index, entryName, where, self] {
        std::string error;
        auto bytes = archive->Read(index, error);
        std::optional<DecodedAsset> decoded;
        if (bytes) decoded = DecodeAsset(entryName, std::move(*bytes));
        MainThread::Post([request, decoded = std::move(decoded), error, where, index, self]() mutable {
            auto bundle = self.lock();
            // If the bundle is gone or unloaded by now, the result is dropped without a message
            // and the request ends with no asset.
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
            // Set before the report, so that the observer already sees this request as finished.
            request->done_ = true;
            if (bundle && bundle->IsLoaded()) bundle->ReportDamage();
        });
    });
    return request;
}

bool AssetBundle::IsDamaged() const {
    return archive_ && archive_->damaged;
}

// Reads but decodes nothing. An unloaded bundle gives false, one without entries true. An entry
// over the cap fails too, though without the damage mark.
bool AssetBundle::VerifyAll() {
    if (!archive_) return false;
    for (std::size_t i = 0; i < archive_->names.size(); ++i) {
        std::string error;
        if (archive_->Read(i, error)) continue;
        Debug::LogError(
            fmt::format("cannot read '{0}' from bundle {1}: {2}", archive_->names[i], GetName(), error));
        ReportDamage();
        return false;
    }
    return true;
}

void AssetBundle::SetDamageObserver(std::function<void(AssetBundle&)> observer) {
    DamageObserver() = std::move(observer);
}

// Does nothing for failures that left no mark. The mark stays, so the observer may be told more
// than once about one bundle.
void AssetBundle::ReportDamage() {
    if (!IsDamaged() || !DamageObserver()) return;
    auto keep = shared_from_this();  // the observer may unload it
    DamageObserver()(*this);
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    // Must come before the clear, while loaded_ still lists the assets; other holders keep the
    // emptied objects.
    if (unloadAllLoadedObjects)
        for (auto& [index, asset] : loaded_) asset->Release();
    loaded_.clear();
    if (archive_) {
        // A queued read may share the archive, so dropping this reference alone could leave the
        // file open.
        archive_->Close();
        archive_.reset();
    }
}

std::size_t AssetBundle::DropUnusedAssets() {
    // A count of 1 means that loaded_ is the only holder. The next LoadAsset of that entry reads
    // and decodes it anew.
    return std::erase_if(loaded_, [](const auto& entry) { return entry.second.use_count() == 1; });
}

}  // namespace eng
