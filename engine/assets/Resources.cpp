/*
 * Turns a resource path into a shared asset: the cache is asked first, then the path is walked
 * folder by folder on disk, and the file found is read whole, decoded, materialized and kept. Each
 * cache entry is a strong reference, so an asset stays alive until it is unloaded or the cache is
 * reset. Names are compared in lowered ASCII, which makes lookups ignore case on case-sensitive
 * file systems too.
 */
#include "engine/assets/Resources.hpp"

#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "engine/assets/AssetBundle.hpp"
#include "engine/assets/AssetDecoder.hpp"
#include "engine/assets/AssetName.hpp"
#include "engine/device/Application.hpp"

namespace eng {

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::shared_ptr<Asset>>& Cache() {
    static std::map<std::string, std::shared_ptr<Asset>> cache;
    return cache;
}

// The child of `dir` named `name`, ignoring letter case (an exact match wins).
std::optional<fs::path> FindChild(const fs::path& dir, std::string_view name, bool wantFile) {
    // The exact path is tried first, which spares the directory scan. Passing an error code makes
    // a missing folder count as no match instead of throwing.
    std::error_code ec;
    fs::path exact = dir / std::string(name);
    if (wantFile ? fs::is_regular_file(exact, ec) : fs::is_directory(exact, ec)) return exact;
    std::string lower = ToLowerAscii(name);
    std::optional<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        bool kind = wantFile ? entry.is_regular_file(ec) : entry.is_directory(ec);
        if (!kind) continue;
        std::string file = entry.path().filename().string();
        // Directory order is unspecified, so the smallest name wins among those differing only in
        // case: with "Map" and "MAP" on disk, "map" finds "MAP".
        if (ToLowerAscii(file) == lower && (!found || file < found->filename().string()))
            found = entry.path();
    }
    return found;
}

// The file whose name without extension (or whole name) is `stem`; sorted so the pick is stable.
std::optional<fs::path> FindFileByStem(const fs::path& dir, std::string_view stem) {
    // A whole file name beats a stem match, so "a.txt" still picks its file when "a.json" lies
    // beside it.
    if (auto whole = FindChild(dir, stem, true)) return whole;
    std::error_code ec;
    std::string lower = ToLowerAscii(stem);
    std::optional<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        std::string file = entry.path().filename().string();
        if (ToLowerAscii(StemOf(file)) != lower) continue;
        if (!found || file < found->filename().string()) found = entry.path();
    }
    return found;
}

std::optional<fs::path> Resolve(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return std::nullopt;
    fs::path dir = Application::resourcesPath();
    std::size_t start = 0;
    while (true) {
        std::size_t slash = path.find('/', start);
        std::string_view segment =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // No segment may step upward, and "a//b" or a trailing slash is refused as well.
        // "scp/3620font" takes two passes: "scp" is entered as a folder, then "3620font" has no
        // slash after it and is looked up as a file.
        if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
        if (slash == std::string_view::npos) return FindFileByStem(dir, segment);
        auto child = FindChild(dir, segment, false);
        if (!child) return std::nullopt;
        dir = *child;
        start = slash + 1;
    }
}

}  // namespace

std::shared_ptr<Asset> Resources::Load(std::string_view path) {
    std::string key = ToLowerAscii(path);
    if (auto it = Cache().find(key); it != Cache().end()) return it->second;
    auto file = Resolve(path);
    if (!file) return nullptr;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string fileName = file->filename().string();
    auto asset =
        MaterializeAsset(DecodeAsset(fileName, std::move(bytes).str()), "resource " + std::string(path));
    // A failed load is not kept, so the next call goes to the disk again.
    if (asset) Cache()[key] = asset;
    return asset;
}

std::size_t Resources::UnloadUnusedAssets() {
    // A count of one means the cache entry is the only owner left.
    std::size_t dropped =
        std::erase_if(Cache(), [](const auto& entry) { return entry.second.use_count() == 1; });
    for (auto& bundle : AssetBundle::GetAllLoadedAssetBundles()) dropped += bundle->DropUnusedAssets();
    return dropped;
}

void Resources::Reset() {
    Cache().clear();
}

}  // namespace eng
