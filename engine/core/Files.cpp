/*
 * Reads whole files and replaces files through a temporary one in the same folder. A write goes to
 * a uniquely named temporary file, is flushed, renamed over the target, and then the folder is
 * flushed; that order keeps a half-written file from ever appearing under the real name.
 * ReplaceFileDurably joins the same path for a temporary file the caller has already written.
 */
#include "engine/core/Files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace eng {

namespace {

std::string Reason(const std::string& what, const std::filesystem::path& path, int err) {
    return what + " " + path.string() + ": " + std::strerror(err);
}

// Callers may pass null when they do not want the reason.
void Fail(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
}

// fsync on a descriptor opened only for it; folders need O_DIRECTORY.
bool SyncPath(const std::filesystem::path& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    // A file system that cannot flush a folder (some network and container mounts) still
    // renamed the file: only a real I/O error counts.
    if (!ok && (errno == EINVAL || errno == ENOTSUP)) ok = true;
    ::close(fd);
    return ok;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code overload does not throw, so a missing file or a folder simply gives nullopt.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    // Inserting nothing sets the fail bit on `bytes`, which is not checked, so an empty file gives
    // an empty string rather than nullopt.
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(bytes).str();
}

std::filesystem::path UniqueTemporaryPath(const std::filesystem::path& path) {
    static std::atomic<unsigned long> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::filesystem::path temporary = path;
    // The process id separates processes and the counter separates threads; the random part makes
    // a clash with a file left by an earlier process of the same id unlikely. "a.json" may become
    // "a.json.4120-1-93847.tmp". Staying in the same folder matters because rename cannot cross
    // file systems.
    temporary += "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" +
                 std::to_string(random() % 1000000) + ".tmp";
    return temporary;
}

namespace {
bool RenameAndFlushFolder(const std::filesystem::path& temporary, const std::filesystem::path& path,
                          std::string* error) {
    std::error_code ec;
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        // The reason is built before the removal, which could overwrite errno.
        Fail(error, Reason("cannot replace", path, errno));
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::filesystem::path folder = path.parent_path();
    // A bare file name has an empty parent, meaning the current folder.
    if (folder.empty()) folder = ".";
    if (!SyncPath(folder, O_RDONLY | O_DIRECTORY)) {
        Fail(error, Reason("cannot flush the folder of", path, errno));
        return false;
    }
    return true;
}
}  // namespace

bool ReplaceFileDurably(const std::filesystem::path& temporary, const std::filesystem::path& path,
                        std::string* error) {
    // Data first, name second: renaming before the flush could leave the real name on missing
    // content after a power cut.
    if (!SyncPath(temporary, O_RDONLY)) {
        Fail(error, Reason("cannot flush", temporary, errno));
        std::error_code ec;
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return RenameAndFlushFolder(temporary, path, error);
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
    std::filesystem::path temporary;
    int fd = -1;
    // O_EXCL: the temporary name is never a file (or a planted link) that is already there.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = UniqueTemporaryPath(path);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a taken name is worth another try; errors such as a missing folder end the loop at
        // once.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        Fail(error, Reason("cannot write", path, errno));
        return false;
    }
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // write may accept only part: if 4096 of 10000 bytes go, the next turn offers the
        // remaining 5904.
        ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of zero sets no errno, so EIO is used. The value is saved before close and
            // remove can change it.
            int err = n < 0 ? errno : EIO;
            ::close(fd);
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            Fail(error, Reason("cannot write", path, err));
            return false;
        }
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    // Keeps the first failure: fsync's error if it failed, otherwise close's. When both succeed
    // err is set to 0, since errno may hold an old value.
    int err = errno;
    if (::close(fd) != 0 && synced)
        err = errno;
    else if (synced)
        err = 0;
    if (err != 0) {
        std::error_code ec;
        std::filesystem::remove(temporary, ec);
        Fail(error, Reason("cannot write", path, err));
        return false;
    }
    // The open descriptor was flushed above, so ReplaceFileDurably's extra flush is not needed.
    return RenameAndFlushFolder(temporary, path, error);
}

}  // namespace eng
