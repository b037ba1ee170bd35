/*
 * Checks that a file is replaced as a whole or left as it was, and that reading gives all of its
 * bytes or nothing. The tests that touch the disk work in a temporary folder, and listing that
 * folder after a write shows whether a temporary file stayed behind. Failed writes, links and
 * several writers at once are covered too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Files.hpp"
#include "support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using eng::ReadWholeFile;
using eng::WriteFileAtomically;

// The order of a directory listing is unspecified, so callers compare the result only with lists
// of one name.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

TEST(FilesTest, AWriteReplacesTheWholeFileAndLeavesNothingBeside) {
    test::TempDir dir("files");
    const fs::path file = dir / "table.bytes";
    // The second content is shorter than the first, so a write over the old bytes without
    // truncation would leave a tail. The last one holds a zero byte and needs its length given, or
    // the string would end there.
    for (const std::string& bytes : {std::string("first, longer content"), std::string("2nd"), std::string(),
                                     std::string("\0\xFF\n", 3)}) {
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(file, bytes, &error)) << error;
        EXPECT_EQ(ReadWholeFile(file), bytes);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"table.bytes"});
    }
}

TEST(FilesTest, AFailedWriteSaysWhyAndLeavesTheOldFile) {
    test::TempDir dir("files");
    std::string error;
    // The missing parent folder makes the write fail; it is not created on the way.
    EXPECT_FALSE(WriteFileAtomically(dir / "no-such-folder" / "a.txt", "x", &error));
    EXPECT_NE(error.find("no-such-folder/a.txt"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));

    // A folder where the file should be cannot be replaced; it stays, with nothing beside it.
    fs::create_directories(dir / "taken" / "inner");
    // Cleared so that a message found below can only come from the second call.
    error.clear();
    EXPECT_FALSE(WriteFileAtomically(dir / "taken", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(dir / "taken" / "inner"));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"taken"});
}

TEST(FilesTest, ALinkInPlaceOfTheFileIsReplacedNotWrittenThrough) {
    test::TempDir dir("files");
    dir.Write("outside/secret.txt", "keep");
    // Opening settings.json for writing would follow this link and overwrite secret.txt, so the
    // write has to replace the link itself.
    fs::create_symlink(dir / "outside" / "secret.txt", dir / "settings.json");
    ASSERT_TRUE(WriteFileAtomically(dir / "settings.json", "new"));
    EXPECT_EQ(dir.Read("outside/secret.txt"), "keep");
    EXPECT_FALSE(fs::is_symlink(dir / "settings.json"));
    EXPECT_EQ(dir.Read("settings.json"), "new");
}

TEST(FilesTest, WritersAtTheSameTimeNeverMixTheirBytes) {
    // Each writer's content is one repeated letter: a reader sees all of one, never a blend.
    test::TempDir dir("files");
    const fs::path file = dir / "shared.bin";
    std::vector<std::thread> writers;
    // Each thread copies its letter, because the loop variable changes while the threads run; the
    // file path is shared by reference and outlives them, as they are joined below.
    for (char letter : {'a', 'b', 'c'})
        writers.emplace_back([&, letter] {
            for (int i = 0; i < 10; ++i) EXPECT_TRUE(WriteFileAtomically(file, std::string(100000, letter)));
        });
    std::set<std::string> seen;
    // A read may come before the first write has finished, so a missing file is skipped. Any
    // content found must have its full length and consist of its first letter alone.
    for (int i = 0; i < 30; ++i)
        if (auto bytes = ReadWholeFile(file)) {
            ASSERT_EQ(bytes->size(), 100000u);
            EXPECT_EQ(bytes->find_first_not_of((*bytes)[0]), std::string::npos);
        }
    for (auto& w : writers) w.join();
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"shared.bin"});
}

TEST(FilesTest, TemporaryNamesDifferAndEndInTmp) {
    std::set<fs::path> names;
    for (int i = 0; i < 100; ++i) {
        fs::path t = eng::UniqueTemporaryPath("/data/manifest.xml");
        // A rename cannot cross file systems, so a temporary file belongs in the folder of its
        // target.
        EXPECT_EQ(t.parent_path(), "/data");
        EXPECT_TRUE(t.filename().string().starts_with("manifest.xml."));
        EXPECT_EQ(t.extension(), ".tmp");
        names.insert(t);
    }
    // The set drops repeats, so 100 entries mean that no name came twice.
    EXPECT_EQ(names.size(), 100u);
}

TEST(FilesTest, ReadingSomethingThatIsNoFileGivesNothing) {
    test::TempDir dir("files");
    fs::create_directories(dir / "folder");
    EXPECT_EQ(ReadWholeFile(dir / "missing"), std::nullopt);
    EXPECT_EQ(ReadWholeFile(dir / "folder"), std::nullopt);
    dir.Write("empty", "");
    // An empty file gives an empty string, which callers can tell from the nullopt of a missing
    // one.
    EXPECT_EQ(ReadWholeFile(dir / "empty"), "");
}

}  // namespace
