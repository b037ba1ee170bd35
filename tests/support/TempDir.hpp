#pragma once
// A temporary folder that lives as long as the object: made empty and unique under the system's
// temporary folder, removed with everything in it on destruction.
//
//   test::TempDir dir;
//   dir.Write("a/b.txt", "hello");            // makes "a/" as needed
//   EXPECT_EQ(dir.Read("a/b.txt"), "hello");
//   auto file = dir / "settings.db";
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace test {

class TempDir {
  public:
    explicit TempDir(std::string_view prefix = "vortest") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder from " + pattern);
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

    /// Writes a file (bytes as given), making its folders; returns its full path.
    std::filesystem::path Write(const std::filesystem::path& relative, std::string_view content) const {
        auto full = path_ / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out) throw std::runtime_error("cannot write " + full.string());
        return full;
    }

    /// The whole file, or an empty string when it cannot be read.
    std::string Read(const std::filesystem::path& relative) const {
        std::ifstream in(path_ / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool Exists(const std::filesystem::path& relative) const {
        return std::filesystem::exists(path_ / relative);
    }

  private:
    std::filesystem::path path_;
};

}  // namespace test
