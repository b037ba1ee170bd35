// Every deployment setting the client reads is known to the unknown-key warning and listed in
// the README's settings table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "app/ClientApp.hpp"

namespace {

// A file that cannot be opened gives an empty string, so a missing README fails the search for
// each known key.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SettingsKeysTest, KeysReadByTheCodeAreKnownAndInTheReadme) {
    const char* source = std::getenv("VOR_SOURCE_DIR");
    // Stops the test here, since building a path from a null pointer is undefined.
    ASSERT_NE(source, nullptr);
    const std::filesystem::path root(source);
    const auto known = app::KnownSettings();

    // Direct reads: Settings::Instance().GetString("key" ...
    const std::regex read(
        R"(Settings::Instance\(\)\.(?:GetString|GetInt|GetDouble|GetBool|Has)\(\"([a-z0-9_]+)\")");
    std::set<std::string> readByCode;
    for (const char* folder : {"src", "engine", "app"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            if (entry.path().extension() != ".cpp" && entry.path().extension() != ".hpp") continue;
            const std::string text = ReadAll(entry.path());
            // The iterator refers into `text`, which must outlive the loop. Group 1 is the bare
            // key: `Settings::Instance().GetBool("script_ffi"` adds script_ffi, while a key passed
            // as a variable does not match.
            for (std::sregex_iterator it(text.begin(), text.end(), read), end; it != end; ++it)
                readByCode.insert((*it)[1]);
        }
    }
    // Without this floor, a pattern that matched nothing would leave the next loop empty and the
    // test passing.
    EXPECT_GE(readByCode.size(), 8u);
    for (const std::string& key : readByCode)
        EXPECT_NE(std::find(known.begin(), known.end(), key), known.end()) << key << " is read but not known";

    const std::string readme = ReadAll(root / "README.md");
    // The backticks make the whole name match, so a longer key containing this one does not count.
    for (std::string_view key : known)
        EXPECT_NE(readme.find("`" + std::string(key) + "`"), std::string::npos)
            << key << " is not in the README";
}

}  // namespace
