// A small arena game written only against the script classes, published and served with the
// project's own tools and played by the client executable as a phone plays it: log in, read a
// skill row, open the arena, walk the hero, strike, talk to the game server, count down, quit.
// What the scripts print must agree with the game's own files: the skill table, the server's
// scenario, the zone list, the phone's login answer and the walk target in the main script.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Emulator.hpp"
#include "support/TempDir.hpp"

namespace fs = std::filesystem;

namespace samplegame_run {

std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// A program of this build, found from the client's own path (build/dev/app/vorclient).
std::string Tool(const std::string& relative) {
    return test::EmulatorCommand() + Quoted(fs::path(VOR_CLIENT_PATH).parent_path().parent_path() / relative);
}

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A loopback port that was free a moment ago.
int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(s);
    return ntohs(a.sin_port);
}

// The development server, left running in the background until the test ends.
struct Server {
    fs::path out, err, pidFile;
    ~Server() {
        std::istringstream in(Slurp(pidFile));
        pid_t pid = 0;
        if (in >> pid && pid > 0) {
            ::kill(pid, SIGTERM);
            // The shell that started it has already returned; wait until the port is closed.
            for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    // "vordev: update server http://127.0.0.1:PORT, ..." once it listens; empty if it never does.
    std::string UpdateUrl() const {
        const std::regex started(R"(update server (http://127\.0\.0\.1:\d+))");
        for (int i = 0; i < 1200; ++i) {
            std::smatch m;
            const std::string text = Slurp(out);
            if (std::regex_search(text, m, started)) return m[1];
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return "";
    }
};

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
    std::istringstream in(Slurp(file));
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

TEST(SampleGameRunTest, ArenaGamePlaysToItsEndAgainstThePublishedTree) {
    const char* sourceDir = std::getenv("VOR_SOURCE_DIR");
    ASSERT_NE(sourceDir, nullptr) << "VOR_SOURCE_DIR is not set";
    const fs::path source = fs::path(sourceDir) / "tests/app/samplegame";
    test::TempDir dir("vorsamplegame");
    const fs::path game = dir / "game";
    fs::copy(source, game, fs::copy_options::recursive);

    // The zone list the game publishes points at the game server this test starts.
    const int gamePort = FreePort();
    nlohmann::json description = nlohmann::json::parse(Slurp(game / "game.json"));
    description["zones"][0]["port"] = gamePort;
    dir.Write("game/game.json", description.dump(2));

    const fs::path key = dir / "arena.key", server = dir / "pub/server", app = dir / "pub/app";
    const fs::path log = dir / "tools.txt";
    ASSERT_EQ(Shell(Tool("tools/vorpack/vorpack") + " keygen " + Quoted(key) + " > " + Quoted(log) + " 2>&1"),
              0)
        << Slurp(log);
    ASSERT_EQ(Shell(Tool("tools/vorpack/vorpack") + " publish " + Quoted(game) + " --out " + Quoted(server) +
                    " --app-out " + Quoted(app) + " --key " + Quoted(key) + " > " + Quoted(log) + " 2>&1"),
              0)
        << Slurp(log);

    Server vordev{dir / "vordev.out", dir / "vordev.err", dir / "vordev.pid"};
    ASSERT_EQ(Shell("exec " + Tool("tools/vordev/vordev") + " serve " + Quoted(server) +
                    " --http-port 0 --game-port " + std::to_string(gamePort) + " --scenario " +
                    Quoted(game / "scenario.json") + " > " + Quoted(vordev.out) + " 2> " +
                    Quoted(vordev.err) + " & echo $! > " + Quoted(vordev.pidFile)),
              0);
    const std::string url = vordev.UpdateUrl();
    ASSERT_FALSE(url.empty()) << Slurp(vordev.out) << Slurp(vordev.err);

    auto play = [&] {
        const fs::path out = dir / "client.txt";
        Launch l;
        l.code = Shell(Tool("app/vorclient") + " --app-dir " + Quoted(app) + " --data-dir " +
                       Quoted(dir / "data") + " --config " + Quoted(app / "settings.json") +
                       " --set update_host=" + url + " --phone " + Quoted(game / "phone.json") +
                       " --strict --time-limit 60 > " + Quoted(out) + " 2>&1");
        l.all = Slurp(out);
        std::istringstream in(l.all);
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("[game] ")) l.lines.push_back(line.substr(7));
        return l;
    };

    // What the game's own files say the run must show.
    const std::vector<std::string> skill = CsvRow(game / "tables/skill.csv", "1");  // ID, Name, clip, reach
    ASSERT_EQ(skill.size(), 4u);
    const nlohmann::json placed = nlohmann::json::parse(Slurp(game / "scenario.json"))["events"][0]["body"];
    const std::string uid = nlohmann::json::parse(
        Slurp(game / "phone.json"))["answers"]["sdkDoLogin"]["messages"][0]["content"]["id"];
    std::smatch walk;
    const std::string mainScript = Slurp(game / "lua/Main.lua");
    ASSERT_TRUE(std::regex_search(mainScript, walk, std::regex(R"(Arena\.Walk\((-?\d+), (-?\d+)\))")));
    std::smatch slide;
    const std::string hudScript = Slurp(game / "lua/Hud.lua");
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
        const std::size_t logged = Slurp(vordev.err).size();
        const Launch l = play();
        const std::string requests = Slurp(vordev.err).substr(logged);
        EXPECT_EQ(requests.find("/lua.zip 200") != std::string::npos, launch == 1) << requests;
        EXPECT_EQ(requests.find("/pb 200") != std::string::npos, launch == 1) << requests;
        EXPECT_EQ(l.code, 0) << l.all;
        EXPECT_EQ(MissingInOrder(l, expected(launch)), "") << l.all;
        EXPECT_NE(std::find(l.lines.begin(), l.lines.end(), titleInPlace), l.lines.end()) << l.all;
        ASSERT_FALSE(l.lines.empty());
        EXPECT_EQ(l.lines.back(), "bye") << l.all;
    }
    // The run message reached the game server with the walk target as its destination.
    EXPECT_NE(
        Slurp(vordev.err)
            .find("CS_AI_RUN {DestX: " + std::string(walk[1]) + " DestZ: " + std::string(walk[2]) + "}"),
        std::string::npos)
        << Slurp(vordev.err);
}

}  // namespace samplegame_run
