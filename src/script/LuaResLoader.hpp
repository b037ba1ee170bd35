#pragma once
// The script loader: where script files come from, first hit wins: the disk search paths
// (patterns in which '?' stands for the name), the built-in resources under "Lua/", then the
// hot-updated script bundle. While one exists it is the reader behind RunLuaFile, require,
// dofile and loadfile.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LuaResLoader {
  public:
    /// Reads a script from the hot-updated bundle by the name as given; nullopt when absent.
    using BundleReader = std::function<std::optional<std::string>(std::string_view name)>;

    /// Becomes the current reader.
    LuaResLoader();
    ~LuaResLoader();
    LuaResLoader(const LuaResLoader&) = delete;
    LuaResLoader& operator=(const LuaResLoader&) = delete;

    static LuaResLoader* Current();

    /// The bytes of the script, or nullopt when no source has it or the name is not safe.
    std::optional<std::string> ReadFile(std::string_view name) const;
    /// False for a name that could leave the script folders: absolute, a ".." or empty part
    /// (a '/' doubled, at the start or the end), a backslash or a NUL.
    static bool IsSafeName(std::string_view name);
    /// Where ReadFile looks for the script, in order, for a not-found message: each disk path,
    /// the built-in file, the bundle.
    static std::string Searched(std::string_view name);

    // Process-wide configuration, kept across loaders.
    /// ';'-separated patterns, '?' standing for the script name (the --lua-path option).
    static void SetSearchPaths(std::string_view patterns);
    static const std::vector<std::string>& SearchPaths();
    /// The built-in resources folder; by default the application's "Resources" folder.
    static void SetResourcesDir(std::optional<std::filesystem::path> dir);
    static std::filesystem::path ResourcesDir();
    /// The hot-updated bundle (HotResManager.ReadLua); finds nothing until set.
    static void SetBundleReader(BundleReader reader);
    /// Restores every setting to its default (tests).
    static void ResetConfiguration();

    /// Where ReadFile finds the script, as errors and tracebacks name it: the path on disk
    /// ("lua/Main.lua"), the built-in file's path, or "bundle lua:Main.lua".
    std::string Origin(std::string_view name) const;

  private:
    static std::optional<std::string> ReadFromDisk(std::string_view name);
    static std::optional<std::string> ReadFromResources(std::string_view name);
};
