// The guide to shipping a game, followed the way a reader follows it: its shell blocks run in
// order in an empty folder (the server in the background, on a free port instead of 8080), and
// what the guide says they print is what they print.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRun.hpp"
#include "support/TempDir.hpp"

namespace fs = std::filesystem;
using namespace tools_test;

namespace {

struct Block {
    std::string lang, text;
    std::string after;  // the prose up to the next block
};

std::vector<Block> Blocks(const std::string& markdown) {
    std::vector<Block> blocks;
    std::istringstream in(markdown);
    bool inside = false;
    std::string prose;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("```")) {
            if (!inside) {
                if (!blocks.empty()) blocks.back().after = prose;
                blocks.push_back({line.substr(3), ""});
                prose.clear();
            }
            inside = !inside;
        } else if (inside) {
            blocks.back().text += line + "\n";
        } else {
            prose += line + "\n";
        }
    }
    if (!blocks.empty()) blocks.back().after = prose;
    return blocks;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// The `[mygame] ...` texts the prose says a launch prints.
std::vector<std::string> Promised(const std::string& prose) {
    std::vector<std::string> texts;
    for (auto at = prose.find("`[mygame] "); at != std::string::npos; at = prose.find("`[mygame] ", at + 1))
        texts.push_back(prose.substr(at + 1, prose.find('`', at + 1) - at - 1));
    return texts;
}

std::string Trimmed(const std::string& line) {
    const auto b = line.find_first_not_of(' ');
    return b == std::string::npos ? "" : line.substr(b);
}

}  // namespace

TEST(ShipGuide, RunsAsWritten) {
    if (!std::string(VOR_TEST_EMULATOR).empty()) GTEST_SKIP() << "the guide runs the host's own programs";
    const std::vector<Block> blocks = Blocks(ReadFile(SourceDir() / "docs/ship-your-game.md"));
    test::TempDir dir("vorguide");
    // The guide's paths are relative to a checkout after ./run build.
    fs::create_directories(dir / "build");
    fs::create_directory_symlink(fs::path(VOR_BUILD_DIR), dir / "build/dev");
    fs::create_directory_symlink(SourceDir() / "content", dir / "content");
    const std::string port = std::to_string(FreePort());

    std::string preamble = "set -e\ncd '" + dir.path().string() + "'\n";
    std::unique_ptr<Background> server;
    std::string firstLaunch, launchOutput;
    int launches = 0, shellBlocks = 0;
    const std::string* lastOutput = nullptr;
    std::string output;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        if (b.lang.empty() && lastOutput) {
            // A plain block after a command: what the command printed, line by line.
            std::istringstream lines(b.text);
            for (std::string line; std::getline(lines, line);) {
                if (Trimmed(line).empty()) continue;
                EXPECT_NE(lastOutput->find(Trimmed(line)), std::string::npos)
                    << "block " << i << " promises \"" << Trimmed(line) << "\"; the command printed:\n"
                    << *lastOutput;
            }
            continue;
        }
        lastOutput = nullptr;
        if (b.lang != "sh") continue;
        ++shellBlocks;
        std::string text = b.text;
        ReplaceAll(text, "8080", port);
        if (text.starts_with("VORPACK=")) {
            preamble += text;
            continue;
        }
        if (text.find("$VORDEV serve") != std::string::npos) {
            ReplaceAll(text, "$VORDEV serve", "exec $VORDEV serve");
            server =
                std::make_unique<Background>(std::vector<std::string>{"/bin/bash", "-c", preamble + text});
            ASSERT_TRUE(WaitForPort(std::stoi(port))) << server->Err();
            continue;
        }
        // What the guide says about the command: the prose after it and after its printed output.
        const std::string prose =
            b.after + (i + 1 < blocks.size() && blocks[i + 1].lang.empty() ? blocks[i + 1].after : "");
        const RunResult run = RunTool({"/bin/bash", "-c", preamble + text}, std::chrono::seconds(180));
        output = run.out + run.err;
        ASSERT_EQ(run.code, 0) << "block " << i << ":\n" << text << "\nprinted:\n" << output;
        lastOutput = &output;
        if (text.find("$VORCLIENT") != std::string::npos) {
            if (++launches == 1) firstLaunch = text;
            for (const std::string& promised : Promised(prose))
                EXPECT_NE(output.find(promised), std::string::npos) << promised << " missing from:\n"
                                                                    << output;
        }
        // "Launch again with the same data folder": the reader runs the first launch once more
        // after publishing version 2, and only the changed bundles come down.
        if (text.find("--dry-run") != std::string::npos) {
            ASSERT_FALSE(firstLaunch.empty());
            ASSERT_TRUE(server);
            const std::size_t logged = server->Err().size();
            const RunResult again =
                RunTool({"/bin/bash", "-c", preamble + firstLaunch}, std::chrono::seconds(180));
            ASSERT_EQ(again.code, 0) << again.out << again.err;
            for (const std::string& promised : Promised(prose))
                EXPECT_NE((again.out + again.err).find(promised), std::string::npos)
                    << promised << " missing from:\n"
                    << again.out << again.err;
            std::vector<std::string> bundles;
            for (const std::string& path : VordevServed(server->Err().substr(logged)))
                if (path.starts_with("/res/")) bundles.push_back(path.substr(path.rfind('/') + 1));
            std::sort(bundles.begin(), bundles.end());
            EXPECT_EQ(bundles, (std::vector<std::string>{"lua.zip", "pb"})) << server->Err().substr(logged);
        }
    }
    EXPECT_GE(shellBlocks, 10);
    EXPECT_EQ(launches, 3);  // the phone launch, the script loop and the game to play
}
