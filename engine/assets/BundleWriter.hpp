#pragma once
// Writing bundles: a zip file with one entry per asset. The tools pack content folders with it;
// tests make their bundles with it. Output is the same for the same input (sorted entries, fixed
// times) and is written under a temporary name, then renamed.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace eng {

class BundleWriter {
  public:
    struct Result {
        bool ok = false;
        std::string error;
        std::size_t entries = 0;
        explicit operator bool() const { return ok; }
    };
    /// Entry path (relative, '/'-separated) and content.
    using Entry = std::pair<std::string, std::string>;

    /// Every file under `folder`, by its path relative to it.
    static Result WriteFolder(const std::filesystem::path& folder, const std::filesystem::path& outFile);
    static Result WriteEntries(std::vector<Entry> entries, const std::filesystem::path& outFile);
    /// Whether `path` may be an entry: relative, '/'-separated, no empty, "." or ".." segment.
    static bool IsValidEntryPath(std::string_view path);
};

}  // namespace eng
