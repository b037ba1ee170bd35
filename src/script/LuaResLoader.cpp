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

Configuration& Config() {
    static Configuration c;
    return c;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}

bool EndsWithLua(std::string_view name) { return name.size() >= 4 && name.substr(name.size() - 4) == ".lua"; }

}  // namespace

LuaResLoader::LuaResLoader() { g_current = this; }

LuaResLoader::~LuaResLoader() {
    if (g_current == this) g_current = nullptr;
}

LuaResLoader* LuaResLoader::Current() { return g_current; }

std::optional<std::string> LuaResLoader::ReadFile(std::string_view name) const {
    auto script = Find(name);
    if (!script) return std::nullopt;
    return std::move(script->bytes);
}

std::optional<LuaResLoader::Script> LuaResLoader::Find(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    if (auto found = ReadFromDisk(name)) return found;
    if (auto found = ReadFromResources(name)) return found;
    if (const auto& reader = Config().bundleReader) {
        if (auto bytes = reader(name)) {
            std::string entry(name);
            if (!EndsWithLua(name)) entry += ".lua";
            return Script{std::move(*bytes), "bundle lua:" + entry};
        }
    }
    return std::nullopt;
}

std::optional<LuaResLoader::Script> LuaResLoader::ReadFromDisk(std::string_view name) {
    // Patterns usually carry the extension themselves ("scripts/?.lua").
    std::string_view stem = EndsWithLua(name) ? name.substr(0, name.size() - 4) : name;
    for (const std::string& pattern : Config().searchPaths) {
        std::string path;
        for (char c : pattern) {
            if (c == '?')
                path.append(stem);
            else
                path.push_back(c);
        }
        if (auto bytes = ReadWholeFile(path)) return Script{std::move(*bytes), path};
    }
    return std::nullopt;
}

std::optional<LuaResLoader::Script> LuaResLoader::ReadFromResources(std::string_view name) {
    std::string file(name);
    if (!EndsWithLua(name)) file += ".lua";
    const std::filesystem::path base = ResourcesDir() / "Lua" / file;
    // A text resource is found by its path without the resource's own extension.
    for (const char* ext : {"", ".txt", ".bytes"}) {
        std::filesystem::path p = base;
        p += ext;
        if (auto bytes = ReadWholeFile(p)) return Script{std::move(*bytes), p.string()};
    }
    return std::nullopt;
}

void LuaResLoader::SetSearchPaths(std::string_view patterns) {
    auto& paths = Config().searchPaths;
    paths.clear();
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string_view::npos) end = patterns.size();
        std::string_view part = patterns.substr(start, end - start);
        if (!part.empty()) paths.emplace_back(part);
        start = end + 1;
    }
}

const std::vector<std::string>& LuaResLoader::SearchPaths() { return Config().searchPaths; }

void LuaResLoader::SetResourcesDir(std::optional<std::filesystem::path> dir) { Config().resourcesDir = std::move(dir); }

std::filesystem::path LuaResLoader::ResourcesDir() {
    if (Config().resourcesDir) return *Config().resourcesDir;
    return eng::Application::resourcesPath();
}

void LuaResLoader::SetBundleReader(BundleReader reader) { Config().bundleReader = std::move(reader); }

void LuaResLoader::ResetConfiguration() { Config() = Configuration{}; }
