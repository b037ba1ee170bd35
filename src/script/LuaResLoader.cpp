/*
 * Finds script text by name and reports where it came from. ReadFile checks the name, then asks
 * the disk patterns, the resource folder and the bundle reader in turn and stops at the first that
 * has it. Searched and Origin follow the same order to describe it in messages, so a change to the
 * order or to the path rules has to be made in all three. The settings live in one process-wide
 * Configuration, separate from the loader objects, of which the newest is the current one.
 */
#include "src/script/LuaResLoader.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/device/Application.hpp"

namespace {

LuaResLoader* g_current = nullptr;

struct Configuration {
    std::vector<std::string> searchPaths;
    std::optional<std::filesystem::path> resourcesDir;
    LuaResLoader::BundleReader bundleReader;
};

// Made on first use, so settings can be given before any loader exists.
Configuration& Config() {
    static Configuration c;
    return c;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code overload makes a bad or unreachable path count as absent instead of throwing,
    // and directories are turned away here too. An empty file still yields an empty string, not
    // nullopt.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}

bool EndsWithLua(std::string_view name) {
    return name.size() >= 4 && name.substr(name.size() - 4) == ".lua";
}

}  // namespace

LuaResLoader::LuaResLoader() {
    g_current = this;
}

LuaResLoader::~LuaResLoader() {
    // Only the current loader clears the pointer. If B is made while A exists, destroying A leaves
    // B current.
    if (g_current == this) g_current = nullptr;
}

LuaResLoader* LuaResLoader::Current() {
    return g_current;
}

bool LuaResLoader::IsSafeName(std::string_view name) {
    if (name.empty() || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return false;
    // Walks the parts between slashes. "ui/Main" gives "ui" and "Main" and passes; "a//b" gives an
    // empty second part and fails, as do "/a" and "a/", whose first or last part is empty. Dots
    // inside a longer part, as in "a..b", are allowed.
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find('/', start);
        const std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

std::optional<std::string> LuaResLoader::ReadFile(std::string_view name) const {
    // Must come before any lookup, because the name is pasted into file paths as it stands.
    if (!IsSafeName(name)) return std::nullopt;
    if (auto bytes = ReadFromDisk(name)) return bytes;
    if (auto bytes = ReadFromResources(name)) return bytes;
    if (const auto& reader = Config().bundleReader) return reader(name);
    return std::nullopt;
}

namespace {

// The disk path a search pattern gives for the name.
std::string DiskPath(const std::string& pattern, std::string_view name) {
    // Patterns usually carry the extension themselves ("scripts/?.lua").
    std::string_view stem = EndsWithLua(name) ? name.substr(0, name.size() - 4) : name;
    // Pattern "scripts/?.lua" gives "scripts/ui/Main.lua" for both "ui/Main" and "ui/Main.lua".
    // Each '?' is replaced; a pattern without one gives the same path for every name.
    std::string path;
    for (char c : pattern) {
        if (c == '?')
            path.append(stem);
        else
            path.push_back(c);
    }
    return path;
}

std::filesystem::path ResourcePath(std::string_view name) {
    std::string file(name);
    if (!EndsWithLua(name)) file += ".lua";
    return LuaResLoader::ResourcesDir() / "Lua" / file;
}

}  // namespace

// Only builds text and touches no files, so it can name places that do not exist.
std::string LuaResLoader::Searched(std::string_view name) {
    std::string out = "looked in";
    for (const std::string& pattern : Config().searchPaths) out += " " + DiskPath(pattern, name) + ",";
    out += " " + ResourcePath(name).string() + " (also .txt, .bytes),";
    out += Config().bundleReader ? " the script bundle" : " no script bundle (none set)";
    return out;
}

std::optional<std::string> LuaResLoader::ReadFromDisk(std::string_view name) {
    for (const std::string& pattern : Config().searchPaths)
        if (auto bytes = ReadWholeFile(DiskPath(pattern, name))) return bytes;
    return std::nullopt;
}

std::optional<std::string> LuaResLoader::ReadFromResources(std::string_view name) {
    const std::filesystem::path base = ResourcePath(name);
    // A text resource is found by its path without the resource's own extension.
    for (const char* ext : {"", ".txt", ".bytes"}) {
        std::filesystem::path p = base;
        // += appends to the file name, where / would start a new path part: "Main.lua" becomes
        // "Main.lua.txt".
        p += ext;
        if (auto bytes = ReadWholeFile(p)) return bytes;
    }
    return std::nullopt;
}

void LuaResLoader::SetSearchPaths(std::string_view patterns) {
    auto& paths = Config().searchPaths;
    paths.clear();
    size_t start = 0;
    // For "a/?.lua;b/?.lua" the first end is 7 and start moves to 8; the second end is 15, the
    // length, and start becomes 16, which ends the loop. Empty parts are skipped, so an empty
    // string just clears the list.
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string_view::npos) end = patterns.size();
        std::string_view part = patterns.substr(start, end - start);
        if (!part.empty()) paths.emplace_back(part);
        start = end + 1;
    }
}

const std::vector<std::string>& LuaResLoader::SearchPaths() {
    return Config().searchPaths;
}

// nullopt goes back to the application's own folder, which ResourcesDir asks for at each call.
void LuaResLoader::SetResourcesDir(std::optional<std::filesystem::path> dir) {
    Config().resourcesDir = std::move(dir);
}

std::filesystem::path LuaResLoader::ResourcesDir() {
    if (Config().resourcesDir) return *Config().resourcesDir;
    return eng::Application::resourcesPath();
}

void LuaResLoader::SetBundleReader(BundleReader reader) {
    Config().bundleReader = std::move(reader);
}

void LuaResLoader::ResetConfiguration() {
    Config() = Configuration{};
}

std::string LuaResLoader::Origin(std::string_view name) const {
    // The order of ReadFile, asking only where the file is.
    std::error_code ec;
    std::string_view stem = EndsWithLua(name) ? name.substr(0, name.size() - 4) : name;
    for (const std::string& pattern : Config().searchPaths) {
        std::string path;
        for (char c : pattern) {
            if (c == '?')
                path.append(stem);
            else
                path.push_back(c);
        }
        if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    std::string file(name);
    if (!EndsWithLua(name)) file += ".lua";
    for (const char* ext : {"", ".txt", ".bytes"}) {
        std::filesystem::path p = ResourcesDir() / "Lua" / file;
        p += ext;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    // Reached when neither disk nor resources have the file. The bundle reader is not asked, so
    // this is also the answer for a name that no source has.
    return "bundle lua:" + file;
}
