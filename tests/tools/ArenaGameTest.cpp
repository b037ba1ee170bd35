// A small arena game written only against the script classes, published and served with the
// project's own tools and played by the client executable as a phone plays it: log in, read a
// skill row, open the arena, walk the hero, strike, talk to the game server, count down, quit.
// What the scripts print must agree with the game's own files: the skill table, the server's
// scenario, the zone list, the phone's login answer and the walk target in the main script.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRun.hpp"
#include "support/TempDir.hpp"

namespace fs = std::filesystem;
using namespace tools_test;

namespace {

struct Launch {
    int code = -1;
    std::vector<std::string> lines;  ///< the "[game] ..." lines, without the prefix
    std::string all;
};

// The lines of `expected`, each found after the one before it.
std::string MissingInOrder(const Launch& l, const std::vector<std::string>& expected) {
    std::size_t at = 0;
    for (const std::string& line : expected) {
        while (at < l.lines.size() && l.lines[at] != line) ++at;
        if (at == l.lines.size()) return line;
        ++at;
    }
    return "";
}

// The data row of a table CSV whose first field is `id`, split at commas (after three header records).
std::vector<std::string> CsvRow(const fs::path& file, const std::string& id) {
    std::istringstream in(ReadFile(file));
    int record = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (record++ < 3) continue;
        std::vector<std::string> fields;
        std::istringstream f(line);
        for (std::string field; std::getline(f, field, ',');) fields.push_back(field);
        if (!fields.empty() && fields[0] == id) return fields;
    }
    return {};
}

TEST(ArenaGame, PlaysToItsEndAgainstThePublishedTree) {
    test::TempDir dir("vorarena");
    const fs::path game = dir / "game";
    fs::copy(SourceDir() / "tests/tools/arena_game", game, fs::copy_options::recursive);

    // The zone list the game publishes points at the game server this test starts.
    const int gamePort = FreePort();
    nlohmann::json description = nlohmann::json::parse(ReadFile(game / "game.json"));
    description["zones"][0]["port"] = gamePort;
    WriteFile(game / "game.json", description.dump(2));

    const fs::path key = dir / "arena.key", server = dir / "pub/server", app = dir / "pub/app";
    const RunResult keygen = RunTool({Built("tools/vorpack/vorpack"), "keygen", key.string()});
    ASSERT_EQ(keygen.code, 0) << keygen.out << keygen.err;
    const RunResult publish = RunTool({Built("tools/vorpack/vorpack"), "publish", game.string(), "--out",
                                       server.string(), "--app-out", app.string(), "--key", key.string()});
    ASSERT_EQ(publish.code, 0) << publish.out << publish.err;

    Background vordev({Built("tools/vordev/vordev"), "serve", server.string(), "--http-port", "0",
                       "--game-port", std::to_string(gamePort), "--scenario",
                       (game / "scenario.json").string()});
    std::smatch started;
    const std::string banner = vordev.WaitForOutput("update server http://");
    ASSERT_TRUE(std::regex_search(banner, started, std::regex(R"(update server (http://127\.0\.0\.1:\d+))")))
        << banner << vordev.Err();
    const std::string url = started[1];

    auto play = [&] {
        const RunResult run =
            RunTool({Built("app/vorclient"), "--app-dir", app.string(), "--data-dir", (dir / "data").string(),
                     "--config", (app / "settings.json").string(), "--set", "update_host=" + url, "--phone",
                     (game / "phone.json").string(), "--strict", "--time-limit", "60"});
        Launch l;
        l.code = run.code;
        l.all = run.out + run.err;
        std::istringstream in(l.all);
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("[game] ")) l.lines.push_back(line.substr(7));
        return l;
    };

    // What the game's own files say the run must show.
    const std::vector<std::string> skill = CsvRow(game / "tables/skill.csv", "1");  // ID, Name, clip, reach
    ASSERT_EQ(skill.size(), 4u);
    const nlohmann::json placed =
        nlohmann::json::parse(ReadFile(game / "scenario.json"))["events"][0]["body"];
    const std::string uid = nlohmann::json::parse(
        ReadFile(game / "phone.json"))["answers"]["sdkDoLogin"]["messages"][0]["content"]["id"];
    std::smatch walk;
    const std::string mainScript = ReadFile(game / "lua/Main.lua");
    ASSERT_TRUE(std::regex_search(mainScript, walk, std::regex(R"(Arena\.Walk\((-?\d+), (-?\d+)\))")));
    std::smatch slide;
    const std::string hudScript = ReadFile(game / "lua/Hud.lua");
    ASSERT_TRUE(std::regex_search(
        hudScript, slide,
        std::regex(R"(TweenPosition\.Begin\([^,]+, [\d.]+, Vector3\.New\((-?\d+), (-?\d+), (-?\d+)\)\))")));
    const auto tenth = [](const std::string& whole) { return whole + ".0"; };
    const std::string titleInPlace =
        "title in place at " + tenth(slide[1]) + "," + tenth(slide[2]) + "," + tenth(slide[3]);

    const auto expected = [&](int launch) {
        return std::vector<std::string>{
            "version 1",
            "scene manager started",
            "logged in as " + uid,
            "launch " + std::to_string(launch),
            "skill 1 is " + skill[1] + " reaching " + skill[3],
            "ground is Ground",
            "hero Hero in the arena",
            "label says Arena of " + uid,
            "walking: true",
            "hero arrived at " + tenth(walk[1]) + "," + tenth(walk[2]),
            "combo accepted: true",
            "strike over",
            "zone " + description["zones"][0]["name"].get<std::string>(),
            "sent run true",
            "server placed " + std::to_string(placed["EntityUID"].get<int>()) + " at " +
                std::to_string(placed["DestX"].get<int>()) + "," + std::to_string(placed["DestZ"].get<int>()),
            "countdown 3",
            "countdown 2",
            "countdown 1",
            "bar at 0",
            "bye",
        };
    };

    // The second launch finds the device up to date and the settings store kept the count.
    for (int launch = 1; launch <= 2; ++launch) {
        const std::size_t logged = vordev.Err().size();
        const Launch l = play();
        const std::string requests = vordev.Err().substr(logged);
        const std::vector<std::string> served = VordevServed(requests);
        const auto fetched = [&](const std::string& bundle) {
            return std::any_of(served.begin(), served.end(),
                               [&](const std::string& p) { return p.ends_with("/" + bundle); });
        };
        EXPECT_EQ(fetched("lua.zip"), launch == 1) << requests;
        EXPECT_EQ(fetched("pb"), launch == 1) << requests;
        EXPECT_EQ(l.code, 0) << l.all;
        EXPECT_EQ(MissingInOrder(l, expected(launch)), "") << l.all;
        EXPECT_NE(std::find(l.lines.begin(), l.lines.end(), titleInPlace), l.lines.end()) << l.all;
        ASSERT_FALSE(l.lines.empty());
        EXPECT_EQ(l.lines.back(), "bye") << l.all;
    }
    // The run message reached the game server with the walk target as its destination.
    EXPECT_NE(vordev.Err().find("CS_AI_RUN {DestX: " + std::string(walk[1]) +
                                " DestZ: " + std::string(walk[2]) + "}"),
              std::string::npos)
        << vordev.Err();
}

}  // namespace
