#pragma once
// Small fixtures for the configuration tests: tables served from memory, captured log lines, and
// protoc run on the schema files of the source tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "src/config/TableLog.hpp"
#include "src/config/TableSource.hpp"

namespace config_test {

inline std::filesystem::path SourceDir() {
    const char* dir = std::getenv("VOR_SOURCE_DIR");
    if (!dir) {
        ADD_FAILURE() << "VOR_SOURCE_DIR is not set";
        return {};
    }
    return dir;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// A fresh folder removed with the fixture.
class TempDir {
  public:
    TempDir() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / ("vor_config_" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

/// Serves tables from memory through config::TableSource and counts the reads.
class MemoryTables {
  public:
    MemoryTables() {
        config::TableSource::SetReader([this](std::string_view name) -> std::optional<std::string> {
            ++reads[std::string(name)];
            auto found = files.find(std::string(name));
            if (found == files.end()) return std::nullopt;
            return found->second;
        });
    }
    ~MemoryTables() { config::TableSource::Reset(); }

    std::map<std::string, std::string> files;
    std::map<std::string, int> reads;
};

/// Collects what the configuration code logs.
class CapturedLog {
  public:
    CapturedLog() {
        config::SetTableLogWriter([this](eng::LogType type, std::string_view message) {
            lines.emplace_back(type, std::string(message));
        });
    }
    ~CapturedLog() { config::SetTableLogWriter({}); }

    std::vector<std::pair<eng::LogType, std::string>> lines;
};

/// Runs protoc on the schemas under src/ (protoc found through PATH): `mode` is "--encode=T" or
/// "--decode=T"; returns protoc's output, failing the test when protoc fails.
inline std::string RunProtoc(const std::string& mode, std::string_view input) {
    TempDir dir;
    const auto in = dir.path() / "in";
    const auto out = dir.path() / "out";
    WriteFile(in, input);
    const std::filesystem::path root = SourceDir() / "src";
    std::string files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "config" / "tables"))
        if (entry.path().extension() == ".proto")
            files += " '" + std::filesystem::relative(entry.path(), root).string() + "'";
    const std::string command = "cd '" + root.string() + "' && protoc -I. " + mode + files + " < '" +
                                in.string() + "' > '" + out.string() + "' 2> '" +
                                (dir.path() / "err").string() + "'";
    int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << "protoc failed: " << ReadFile(dir.path() / "err");
    return ReadFile(out);
}

}  // namespace config_test
