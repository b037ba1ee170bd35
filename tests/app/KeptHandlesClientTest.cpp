// What a script keeps past its owner, run by the composed client under a memory checker (valgrind
// on a plain build, the build's own address sanitizer on a sanitizer build): each case ends in a
// value or a Lua error, and no access reaches freed memory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/assets/BundleWriter.hpp"
#include "support/Emulator.hpp"
#include "support/TempDir.hpp"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A sanitizer build checks itself (and valgrind cannot run its programs).
bool UnderSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#endif
#endif
    return false;
}

// The checker in front of the client: none where the build checks itself or runs emulated.
std::string Checker() {
    if (UnderSanitizer() || !test::EmulatorCommand().empty()) return "";
    return "valgrind -q --error-exitcode=97 --track-origins=no ";
}

TEST(KeptHandlesClientTest, EveryKeptHandleEndsInAValueOrALuaError) {
    const char* source = std::getenv("VOR_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "VOR_SOURCE_DIR is not set";
    if (!Checker().empty())
        ASSERT_EQ(std::system("command -v valgrind > /dev/null"), 0)
            << "valgrind is missing: ./run setup installs it";
    test::TempDir dir;
    ASSERT_TRUE(eng::BundleWriter::WriteEntries({{"note.txt", "kept text"}, {"other.bytes", "x"}},
                                                dir / "kept.unity3d"));
    dir.Write("lua/Main.lua", "BUNDLE = [[" + (dir / "kept.unity3d").string() + "]]\n" +
                                  ReadFile(std::string(source) + "/tests/app/scripts/KeptHandles.lua"));
    dir.Write("lua/SceneManager.lua", "return {}");
    const std::string out = (dir / "out.txt").string();
    const std::string err = (dir / "err.txt").string();
    const std::string command = test::EmulatorCommand() + Checker() + VOR_CLIENT_PATH + " --data-dir " +
                                (dir / "data").string() + " --lua-path '" + (dir / "lua/?.lua").string() +
                                "' --set use_hot_bundle=false --fixed-dt 0.05 --frames 40 > " + out + " 2> " +
                                err;
    const int status = std::system(command.c_str());
    const std::string errors = ReadFile(err);
    ASSERT_TRUE(WIFEXITED(status)) << errors;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the memory checker found an invalid access:\n" << errors;

    std::map<std::string, std::string> outcome;
    std::istringstream lines(ReadFile(out));
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("[case] ")) continue;
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        outcome[line.substr(7, colon - 7)] = line.substr(colon + 2);
    }
    // What each case must end in: a value (its text) or a Lua error naming the class.
    const std::map<std::string, std::string> expected = {
        {"timer event after its timer is removed", "value 1"},
        {"timer delay event after its timer is removed", "value 0"},
        {"bundle loaded from a file", "value AssetBundle 2 true"},
        {"asset after its bundle is unloaded", "value kept text"},
        {"connect notification of a script's own network", "value kept"},
        {"transform of a destroyed object", "error"},
        {"component of a destroyed object", "error"},
        {"notice board after its board is destroyed", "value tapped"},
        {"spring back after its tween is destroyed", "value stepped"},
        {"attachment after its target is destroyed", "value stepped"},
        {"delegate added to a list", "value true"},
    };
    const std::map<std::string, std::string> errorClass = {
        {"transform of a destroyed object", "the Transform was destroyed"},
        {"component of a destroyed object", "was destroyed"},
    };
    for (const auto& [name, want] : expected) {
        ASSERT_TRUE(outcome.count(name)) << "case did not finish: " << name << "\n"
                                         << ReadFile(out) << errors;
        const std::string& got = outcome[name];
        if (want == "error") {
            EXPECT_TRUE(got.starts_with("error ")) << name << ": " << got;
            EXPECT_NE(got.find(errorClass.at(name)), std::string::npos) << name << ": " << got;
        } else {
            EXPECT_EQ(got, want) << name;
        }
    }
    EXPECT_NE(ReadFile(out).find("[case] done"), std::string::npos);
}

}  // namespace
