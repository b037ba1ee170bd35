// The demo through the real executable, twice on one data folder, as ./run demo does: the first
// launch downloads everything and plays the battle, the second finds the device up to date.
// The battle's hits must come from the clips' hit events: the combo chain of the state machine,
// one report per attack clip a monster plays, the knock-down of the charge, and the deaths with
// their die state; the end-of-launch summary must agree with what the launch printed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.hpp"
#include "support/Emulator.hpp"
#include "support/TempDir.hpp"

namespace {

struct Launch {
    int code = -1;
    std::vector<std::string> lines;  ///< the "[demo] ..." lines, without the prefix
};

Launch RunDemo(const test::TempDir& dir, int seconds, const std::string& extra = "") {
    const std::string out = (dir / "out.txt").string();
    const std::string command = test::EmulatorCommand() + VOR_CLIENT_PATH + " --demo --data-dir " +
                                (dir / "data").string() + " --time-limit " + std::to_string(seconds) + extra +
                                " > " + out + " 2>&1";
    Launch launch;
    const int status = std::system(command.c_str());
    launch.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("[demo] ")) launch.lines.push_back(line.substr(7));
    return launch;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::smatch> Matching(const Launch& l, const std::regex& pattern) {
    std::vector<std::smatch> found;
    for (const std::string& line : l.lines) {
        std::smatch m;
        if (std::regex_search(line, m, pattern)) found.push_back(m);
    }
    return found;
}

std::size_t IndexOf(const Launch& l, const std::string& text) {
    for (std::size_t i = 0; i < l.lines.size(); ++i)
        if (l.lines[i].find(text) != std::string::npos) return i;
    return l.lines.size();
}

std::string Joined(const Launch& l) {
    std::string all;
    for (const auto& line : l.lines) all += line + "\n";
    return all;
}

TEST(DemoBattleRunTest, HitsComeFromTheClipsAndTheSummaryTellsWhatHappened) {
    const char* source = std::getenv("VOR_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "VOR_SOURCE_DIR is not set";
    std::ifstream gameFile(std::string(source) + "/content/demo/game.json");
    const std::size_t bundles = nlohmann::json::parse(gameFile).at("bundles").size();

    test::TempDir dir("vordemo");
    const Launch first = RunDemo(dir, 25);
    ASSERT_EQ(first.code, 0) << Joined(first);
    const std::string all = Joined(first);

    // Every hit report: attacker, skill, the state that played the clip, hit or miss, victim.
    const std::regex report(R"(^hit: (\w+)'s [\w ]+ \(skill (\d+), (eAS_\w+)\) (hits|misses) (\w+))");
    std::vector<std::smatch> reports = Matching(first, report);
    int hits = 0, misses = 0;
    std::vector<std::string> heroOnWolf;
    int monsterReports = 0;
    for (const auto& m : reports) {
        (m[4] == "hits" ? hits : misses)++;
        if (m[1] == "Hero" && m[5] == "Wolf") heroOnWolf.push_back(m[2].str() + " " + m[3].str());
        if (m[1] != "Hero") {
            ++monsterReports;
            // A monster's server skill plays in its general attack state.
            EXPECT_EQ(m[3], "eAS_GeneralAttack") << m[0];
            EXPECT_EQ(m[5], "Hero") << m[0];
        }
    }
    // The wolf takes four hits; the state machine chains the combo 1, 2, 3 and back to 1.
    EXPECT_EQ(heroOnWolf, (std::vector<std::string>{"1001 eAS_Combo1", "1002 eAS_Combo2", "1003 eAS_Combo3",
                                                    "1001 eAS_Combo1"}))
        << all;
    // One report per attack clip a monster started, hit or miss, and at least one such attack.
    const auto starts = Matching(first, std::regex(R"(^battle: (Wolf|Goblin) starts its)"));
    EXPECT_EQ(static_cast<std::size_t>(monsterReports), starts.size()) << all;
    EXPECT_GE(monsterReports, 1) << all;

    // The charge dashes, hits the goblin in the first vocation attack and knocks it down; it gets up.
    // The goblin stands well off the hero's facing when the charge starts; by the hit, the engine
    // has turned the hero to the target the scripts name.
    const auto charge =
        Matching(first, std::regex(R"(^hit: Hero's Charge \(skill 1011, eAS_VocationAttack1\) hits )"
                                   R"(Goblin at [\d.]+, facing it within (\d+) degrees: )"
                                   R"(Goblin is knocked down \(true\))"));
    ASSERT_EQ(charge.size(), 1u) << all;
    EXPECT_LE(std::stoi(charge[0][1]), 5) << all;
    const auto off =
        Matching(first, std::regex(R"(^battle: hero charges at Goblin [\d.]+ away, (\d+) degrees off)"));
    ASSERT_EQ(off.size(), 1u) << all;
    EXPECT_GT(std::stoi(off[0][1]), 45) << all;
    EXPECT_LT(IndexOf(first, "battle: dash over: the hero moved"), IndexOf(first, "hit: Hero's Charge"))
        << all;
    EXPECT_LT(IndexOf(first, "hit: Hero's Charge"), IndexOf(first, "battle: Goblin gets up")) << all;
    EXPECT_LT(IndexOf(first, "battle: Goblin gets up"), first.lines.size()) << all;

    // Both die in their die state; the wolf's clip plays its death sound, the goblin's has none.
    EXPECT_LT(IndexOf(first, "Wolf plays its die animation (state eAS_Die), death sound wolf_die"),
              first.lines.size())
        << all;
    EXPECT_LT(IndexOf(first, "Goblin plays its die animation (state eAS_Die), no death sound"),
              first.lines.size())
        << all;
    EXPECT_LT(IndexOf(first, "hits Wolf at"), IndexOf(first, "Wolf dies")) << all;

    // The summary: everything was downloaded, its counts are the launch's own, the folder is named.
    const std::size_t summary = IndexOf(first, "== summary of this launch ==");
    ASSERT_LT(summary, first.lines.size()) << all;
    EXPECT_EQ(first.lines[summary + 1].find("downloaded " + std::to_string(bundles) + " bundles"), 0u) << all;
    EXPECT_LT(IndexOf(first, "battle: the clips' hit events reported " + std::to_string(hits) + " hits, " +
                                 std::to_string(misses) + " missed"),
              first.lines.size())
        << all;
    EXPECT_LT(IndexOf(first, "battle: deaths: Wolf, Goblin; knock-downs: 1; dashes: 1"), first.lines.size())
        << all;
    const auto asks = Matching(first, std::regex(R"(asked for the hero's target (\d+) times)"));
    ASSERT_EQ(asks.size(), 1u) << all;
    EXPECT_GT(std::stoi(asks[0][1]), 0);
    EXPECT_LT(IndexOf(first, "data folder: " + (dir / "data").string()), first.lines.size()) << all;

    const Launch second = RunDemo(dir, 8);
    ASSERT_EQ(second.code, 0) << Joined(second);
    EXPECT_LT(IndexOf(second, "downloaded nothing: the " + std::to_string(bundles) +
                                  " bundles on the device are up to date"),
              second.lines.size())
        << Joined(second);
    EXPECT_TRUE(Matching(second, report).empty()) << Joined(second);
}

struct Point {
    double x, z;
};

// The 2D launch: the stick's touches (right, then up) walk the hero; the camera follows inside the
// rectangle the scene gives it and stops at its right and then its top edge while the hero goes on.
TEST(DemoBattleRunTest, TheStickWalksTheHeroIn2DAndTheCameraStopsAtTheSceneEdge) {
    test::TempDir dir("vordemo2d");
    ASSERT_EQ(RunDemo(dir, 3).code, 0);  // the first launch plays the battle; 2D comes after it
    const std::filesystem::path snapshot = dir / "last.png";
    const Launch l = RunDemo(dir, 8, " --snapshot " + snapshot.string());
    ASSERT_EQ(l.code, 0) << Joined(l);
    const std::string all = Joined(l);

    const auto box = Matching(
        l, std::regex(R"(^2d: camera kept within x ([-\d.]+) to ([-\d.]+), z ([-\d.]+) to ([-\d.]+))"));
    ASSERT_EQ(box.size(), 1u) << all;
    const double right = std::stod(box[0][2]), top = std::stod(box[0][4]);
    const auto start = Matching(l, std::regex(R"(^2d: hero Hero at \(([-\d.]+), ([-\d.]+)\))"));
    ASSERT_EQ(start.size(), 1u) << all;
    const Point from{std::stod(start[0][1]), std::stod(start[0][2])};

    // Screen right is world +x, screen up is world +z under the scene's camera.
    const auto held = Matching(l, std::regex(R"(^2d: stick held toward \(([-\d.]+), ([-\d.]+)\))"));
    ASSERT_EQ(held.size(), 2u) << all;
    EXPECT_NEAR(std::stod(held[0][1]), 1, 0.01);
    EXPECT_NEAR(std::stod(held[0][2]), 0, 0.01);
    EXPECT_NEAR(std::stod(held[1][1]), 0, 0.01);
    EXPECT_NEAR(std::stod(held[1][2]), 1, 0.01);

    const std::regex at(
        R"(^2d: stick (turned|let go): hero at \(([-\d.]+), ([-\d.]+)\), camera at \(([-\d.]+), ([-\d.]+)\)(.*))");
    const auto stops = Matching(l, at);
    ASSERT_EQ(stops.size(), 2u) << all;
    const Point turned{std::stod(stops[0][2]), std::stod(stops[0][3])};
    const Point camTurned{std::stod(stops[0][4]), std::stod(stops[0][5])};
    const Point end{std::stod(stops[1][2]), std::stod(stops[1][3])};
    const Point camEnd{std::stod(stops[1][4]), std::stod(stops[1][5])};
    // The hero walked right, then up; the camera's x stayed at the right edge while the hero
    // went past it, and its z stopped at the top edge.
    EXPECT_GT(turned.x, from.x + 1);
    EXPECT_NEAR(turned.z, from.z, 0.05);
    EXPECT_GT(turned.x, right);
    EXPECT_NEAR(camTurned.x, right, 0.01);
    EXPECT_EQ(stops[0][6], ", held at the right edge");
    EXPECT_GT(end.z, turned.z + 1);
    EXPECT_NEAR(end.x, turned.x, 0.05);
    EXPECT_NEAR(camEnd.x, right, 0.01);
    EXPECT_NEAR(camEnd.z, top, 0.01);
    EXPECT_EQ(stops[1][6], ", held at the right and top edge");
    EXPECT_LT(camEnd.z, end.z);
    // The hero keeps to the tiles the held camera shows: 2 x 2 tiles of 256 / 60 units, the rows
    // stretched by 1 / sin 35 degrees.
    const double tile = 256.0 / 60, maxX = 2 * tile, maxZ = 2 * tile / std::sin(35 * M_PI / 180);
    EXPECT_LT(end.x, maxX);
    EXPECT_LT(end.z, maxZ - 1 / std::tan(35 * M_PI / 180));  // its head, 1 unit up, still shows
    EXPECT_GT(end.z, maxZ - 3.5);                            // it walked up to the edge
    EXPECT_LT(IndexOf(l, "the camera was held at: right, top"), l.lines.size()) << all;

    // The ground is drawn from the tiles' own pictures: most of the last frame has their colours.
    const char* source = std::getenv("VOR_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::vector<std::array<int, 3>> tileColours;
    for (const char* name : {"0_0.png", "0_1.png", "1_0.png", "1_1.png"}) {
        eng::Texture2D::Decoded tile;
        ASSERT_TRUE(eng::Texture2D::Decode(
            ReadBytes(std::filesystem::path(source) / "content/demo/tiles/demo2d/Tiles" / name), tile));
        // The picture's commonest colour: its ground, not the grid lines over it.
        std::map<std::array<int, 3>, int> counts;
        for (std::size_t i = 0; i + 3 < tile.pixels.size(); i += 4)
            ++counts[{tile.pixels[i], tile.pixels[i + 1], tile.pixels[i + 2]}];
        tileColours.push_back(
            std::max_element(counts.begin(), counts.end(), [](const auto& x, const auto& y) {
                return x.second < y.second;
            })->first);
    }
    eng::Texture2D::Decoded frame;
    ASSERT_TRUE(eng::Texture2D::Decode(ReadBytes(snapshot), frame)) << all;
    int onTiles = 0;
    for (std::size_t i = 0; i + 3 < frame.pixels.size(); i += 4)
        for (const auto& c : tileColours)
            if (std::abs(frame.pixels[i] - c[0]) < 30 && std::abs(frame.pixels[i + 1] - c[1]) < 30 &&
                std::abs(frame.pixels[i + 2] - c[2]) < 30) {
                ++onTiles;
                break;
            }
    EXPECT_GT(onTiles, frame.width * frame.height / 2);
}

}  // namespace
