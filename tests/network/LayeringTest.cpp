// The connection is a lower subsystem than the game core: nothing of it includes the core.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Scans the source text line by line for includes of the core folder, so a forbidden include is
// reported with its file and line even if it would compile.
TEST(NetworkLayering, NoSourceOfTheConnectionIncludesTheGameCore) {
    const char* source = std::getenv("VOR_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path folder = std::filesystem::path(source) / "src/network";
    int files = 0;
    // Only files directly in the folder are visited; the iterator does not descend into
    // subfolders.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto ext = entry.path().extension();
        if (ext != ".hpp" && ext != ".cpp") continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            EXPECT_EQ(line.find("#include \"src/core/"), std::string::npos)
                << entry.path().filename().string() << ":" << number << ": " << line;
    }
    // Without this, a folder with no matching files would pass.
    EXPECT_GT(files, 5);
}

}  // namespace
