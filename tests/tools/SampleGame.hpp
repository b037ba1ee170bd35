/*
 * Gives a test its own game folder, signing key and publish output, all under one temporary
 * directory. Construction copies the sources and runs keygen, but publishes nothing, so Publish
 * must run before the server tree is read. Write then edits the game sources, and another Publish
 * brings the edit into the output.
 */
#pragma once
// The sample game of tests/tools/sample_game copied into a temporary folder, published with
// vorpack publish, and changed the way a game team changes it.
#include <filesystem>
#include <map>
#include <string>

#include "ToolRun.hpp"
#include "support/TempDir.hpp"

namespace tools_test {

class SampleGame {
  public:
    SampleGame() {
        std::filesystem::copy(SourceDir() / "tests/tools/sample_game", game(),
                              std::filesystem::copy_options::recursive);
        key = dir.path() / "game.key";
        auto made = RunTool({Built("tools/vorpack/vorpack"), "keygen", key.string()});
        // The key is read from keygen's output as the 64 characters after this marker. Without the
        // marker publicKey stays empty and the constructor reports nothing.
        const std::string marker = "(manifest_public_key): ";
        if (auto at = made.out.find(marker); at != std::string::npos)
            publicKey = made.out.substr(at + marker.size(), 64);
    }
    std::filesystem::path game() const { return dir / "game"; }
    std::filesystem::path server() const { return dir / "pub/server"; }
    std::filesystem::path app() const { return dir / "pub/app"; }
    // Maps a URL path to its file: "/cdn/a/pb" becomes pub/server/cdn/a/pb. The leading slash must
    // go, because joining an absolute path would discard server(). An empty path makes substr
    // throw.
    std::filesystem::path Served(std::string_view path) const {
        return server() / std::string(path.substr(1));
    }

    RunResult Publish(std::vector<std::string> more = {}) const {
        std::vector<std::string> args{Built("tools/vorpack/vorpack"),
                                      "publish",
                                      game().string(),
                                      "--out",
                                      server().string(),
                                      "--key",
                                      key.string()};
        args.insert(args.end(), more.begin(), more.end());
        return RunTool(args);
    }
    void Write(const std::string& relative, const std::string& text) const {
        WriteFile(game() / relative, text);
    }

    /// Every file of both trees with its bytes and its modification time.
    std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> Snapshot() const {
        std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> files;
        // Both trees lie under pub, so one walk covers them. It throws if pub does not exist yet.
        for (const auto& root : {dir / "pub"})
            for (const auto& e : std::filesystem::recursive_directory_iterator(root))
                if (e.is_regular_file())
                    files[e.path().string()] = {ReadFile(e.path()),
                                                std::filesystem::last_write_time(e.path())};
        return files;
    }

    test::TempDir dir{"vorpublish"};
    std::filesystem::path key;
    std::string publicKey;
};

}  // namespace tools_test
