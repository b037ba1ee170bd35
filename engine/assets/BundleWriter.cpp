/*
 * Packs files or in-memory entries into a zip archive. The folder route reads each regular file
 * into memory and hands the list to the entry route, which sorts and checks it, builds the archive
 * under a temporary path and then puts that in place of the output. The target is replaced as the
 * last step, so a failure while building leaves an existing bundle as it was.
 */
#include "engine/assets/BundleWriter.hpp"

#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "engine/assets/AssetName.hpp"
#include "engine/core/Files.hpp"

namespace eng {

namespace fs = std::filesystem;

namespace {

// 1980-01-01, the earliest time a zip entry can carry: the same input gives the same bytes.
constexpr time_t kFixedTime = 315532800;

// These formats are compressed already, so deflating them again costs time for little gain.
// Lower-casing first lets "A.PNG" match too.
bool IsPreCompressed(std::string_view path) {
    std::string lower = ToLowerAscii(path);
    for (const char* ext : {".png", ".jpg", ".jpeg", ".ogg"})
        if (lower.ends_with(ext)) return true;
    return false;
}

BundleWriter::Result Fail(std::string error) {
    return {false, std::move(error), 0};
}

}  // namespace

bool BundleWriter::IsValidEntryPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos || path.find(':') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // The comparison includes the end of the path so that a trailing slash is caught: for "a/" the
    // second pass starts at 2, finds an empty segment and refuses it.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string_view segment =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

BundleWriter::Result BundleWriter::WriteFolder(const fs::path& folder, const fs::path& outFile) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return Fail(fmt::format("{0} is not a folder", folder.string()));
    std::vector<Entry> entries;
    // The output may not exist yet, which weakly_canonical allows; both sides of the comparison
    // below are resolved the same way.
    fs::path outAbsolute = fs::weakly_canonical(fs::absolute(outFile, ec), ec);
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (fs::weakly_canonical(it->path(), ec) == outAbsolute) continue;  // packing into the folder itself
        // generic_string separates with '/' on every platform, as IsValidEntryPath requires.
        std::string relative = fs::relative(it->path(), folder, ec).generic_string();
        std::optional<std::string> bytes = ReadWholeFile(it->path());
        if (!bytes) return Fail(fmt::format("cannot read {0}", it->path().string()));
        entries.emplace_back(std::move(relative), std::move(*bytes));
    }
    if (ec) return Fail(fmt::format("cannot list {0}: {1}", folder.string(), ec.message()));
    return WriteEntries(std::move(entries), outFile);
}

BundleWriter::Result BundleWriter::WriteEntries(std::vector<Entry> entries, const fs::path& outFile) {
    // Directory iteration has no fixed order, so sorting is what makes the archive independent of
    // it.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.first < b.first; });
    std::set<std::string> seen;
    for (const auto& [path, content] : entries) {
        if (!IsValidEntryPath(path)) return Fail(fmt::format("bad entry path \"{0}\"", path));
        if (!seen.insert(path).second) return Fail(fmt::format("entry \"{0}\" appears twice", path));
    }
    std::error_code ec;
    if (outFile.has_parent_path()) fs::create_directories(outFile.parent_path(), ec);
    const fs::path temp = UniqueTemporaryPath(outFile);

    int code = 0;
    zip_t* zip = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        std::string why = zip_error_strerror(&e);
        zip_error_fini(&e);
        return Fail(fmt::format("cannot create {0}: {1}", temp.string(), why));
    }
    for (const auto& [path, content] : entries) {
        // With the last argument 0, libzip neither copies nor frees the content. It reads it
        // during zip_close, so the entries must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
        zip_int64_t index = source ? zip_file_add(zip, path.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // A successful zip_file_add takes over the source; after a failed one it still belongs
            // to the caller.
            if (source) zip_source_free(source);
            // The message belongs to the archive handle, so it is copied before the handle is
            // discarded.
            std::string why = zip_strerror(zip);
            zip_discard(zip);
            fs::remove(temp, ec);
            return Fail(fmt::format("cannot add {0}: {1}", path, why));
        }
        zip_set_file_compression(zip, zip_uint64_t(index),
                                 IsPreCompressed(path) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
        zip_file_set_mtime(zip, zip_uint64_t(index), kFixedTime, 0);
    }
    // The compressing and writing happen here. A failed close leaves the handle open, hence the
    // discard.
    if (zip_close(zip) != 0) {
        std::string why = zip_strerror(zip);
        zip_discard(zip);
        fs::remove(temp, ec);
        return Fail(fmt::format("cannot write {0}: {1}", temp.string(), why));
    }
    if (entries.empty()) {
        // libzip writes no file for an empty archive; an empty bundle is still a bundle.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        // The array's other 18 bytes are zero, which makes this a zip end record that counts no
        // entries.
        static const char kEmptyZip[22] = {'P', 'K', 5, 6};
        out.write(kEmptyZip, sizeof kEmptyZip);
    }
    if (std::string why; !ReplaceFileDurably(temp, outFile, &why)) return Fail(why);
    return {true, {}, entries.size()};
}

}  // namespace eng
