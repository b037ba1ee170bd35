/*
 * Clears the way for a file that is about to be written below a root folder, without creating the
 * file itself. PrepareToWrite walks the path from the root down, removes symbolic links, moves
 * aside whatever has the wrong kind, and makes the missing folders. Links are the only thing
 * deleted; files and folders in the way are renamed and keep their contents. The first failure
 * stops the walk with `error` set, and changes made before it stay.
 */
#include "src/resources/DataFolder.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "engine/core/Log.hpp"
#include "engine/device/Application.hpp"

namespace fs = std::filesystem;

namespace DataFolder {
namespace {

// A free name beside `path` for what stands in a file's or a folder's way.
fs::path AsideName(const fs::path& path) {
    std::error_code ec;
    for (int n = 1;; ++n) {
        fs::path aside = path;
        aside += fmt::format(".moved-aside-{0}", n);
        // symlink_status does not follow links, so a dangling link also counts as a name in use.
        if (fs::symlink_status(aside, ec).type() == fs::file_type::not_found) return aside;
    }
}

bool MoveAside(const fs::path& path, const char* what, std::string& error) {
    fs::path aside = AsideName(path);
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        error = fmt::format("cannot move the {0} at {1} aside: {2}", what, path.string(), ec.message());
        return false;
    }
    eng::Debug::LogWarning(
        fmt::format("{0} was a {1}; moved aside to {2}", path.string(), what, aside.string()));
    return true;
}

bool RemoveLink(const fs::path& path, std::string& error) {
    // unlink removes the link itself and leaves its target untouched.
    if (::unlink(path.c_str()) != 0) {
        error = fmt::format("cannot remove the symbolic link {0}", path.string());
        return false;
    }
    eng::Debug::LogWarning(fmt::format("{0} was a symbolic link; removed, not followed", path.string()));
    return true;
}

}  // namespace

bool PrepareToWrite(const fs::path& root, const fs::path& file, std::string& error) {
    // Works on the text of the paths only. With root "/d", the file "/d/a/../../x" normalises to
    // "/x", becomes "../x" relative to the root and is refused.
    const fs::path relative = file.lexically_normal().lexically_relative(root.lexically_normal());
    if (relative.empty() || *relative.begin() == ".." || relative.is_absolute()) {
        error = fmt::format("{0} is not inside {1}", file.string(), root.string());
        return false;
    }
    const std::vector<fs::path> parts(relative.begin(), relative.end());
    fs::path at = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        at /= parts[i];
        struct stat info {};
        // lstat describes the link itself, where stat would describe its target. After a link is
        // removed, the code goes on as if nothing had been there.
        if (::lstat(at.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            if (!RemoveLink(at, error)) return false;
        } else if (::lstat(at.c_str(), &info) == 0) {
            // An existing file at the end is fine and left for the caller to overwrite; only a
            // folder there has to move.
            if (last) return !S_ISDIR(info.st_mode) || MoveAside(at, "folder", error);
            if (S_ISDIR(info.st_mode)) continue;
            if (!MoveAside(at, "file", error)) return false;
        }
        // Nothing there now: the rest of the folders are made.
        if (last) return true;
        std::error_code ec;
        // Nothing can exist below a missing folder, so the remaining ones are made in one call and
        // the walk ends here.
        fs::create_directories(file.parent_path(), ec);
        if (ec)
            error = fmt::format("cannot make the folder {0}: {1}", file.parent_path().string(), ec.message());
        return !ec;
    }
    return true;
}

bool PrepareToWrite(const fs::path& file, std::string& error) {
    return PrepareToWrite(eng::Application::persistentDataPath(), file, error);
}

}  // namespace DataFolder
