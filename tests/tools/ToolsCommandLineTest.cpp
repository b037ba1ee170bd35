// vorpack and vordev as a user meets them: usage errors, bad input files, editor leftovers.
#include <gtest/gtest.h>

#include <algorithm>

#include "ToolRun.hpp"
#include "engine/assets/AssetBundle.hpp"
#include "support/TempDir.hpp"

namespace {

using tools_test::Built;
using tools_test::RunTool;

// One faulty command line: args leaves out the program itself, which the test puts in front.
struct BadLine {
    const char* tool;
    std::vector<std::string> args;
    const char* reason;  // a part of what standard error says
};

// Exit code 2 stands for a faulty command line; the tests below expect 1 when the command line is
// fine but a file or a port is not.
TEST(ToolsCommandLine, UsageErrorsExitWithTwoAndSayWhy) {
    test::TempDir dir;
    const std::string tree = dir.path().string();
    const BadLine cases[] = {
        {"vorpack", {}, "A subcommand is required"},
        {"vorpack", {"--bogus"}, "unknown option or command: --bogus"},
        {"vorpack", {"frobnicate"}, "frobnicate"},
        {"vorpack", {"bundle"}, "FOLDER is required"},
        {"vorpack", {"publish", tree}, "--out is required"},
        {"vorpack", {"tables", "--nope"}, "--nope"},
        {"vorpack", {"lzma", "/no/such/file", "out"}, "/no/such/file"},
        {"vordev", {}, "vordev serve SERVER_TREE"},
        {"vordev", {"--bogus"}, "--bogus"},
        {"vordev", {"serve"}, "SERVER_TREE is required"},
        {"vordev", {"serve", "/no/such/tree"}, "/no/such/tree"},
        {"vordev", {"serve", tree, "--http-port", "x"}, "--http-port"},
        {"vordev", {"serve", tree, "--http-port", "70000"}, "--http-port"},
    };
    for (const BadLine& c : cases) {
        // The tool's name is both folder and file: "vorpack" becomes tools/vorpack/vorpack under
        // the build folder.
        std::vector<std::string> args{Built(std::string("tools/") + c.tool + "/" + c.tool)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto result = RunTool(args);
        // Rebuilds the command line as text, used just to label a failure.
        std::string line = c.tool;
        for (const auto& a : c.args) line += " " + a;
        EXPECT_EQ(result.code, 2) << line << "\n" << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << line << "\n" << result.err;
    }
}

TEST(ToolsCommandLine, HelpExitsWithZero) {
    for (const char* tool : {"vorpack", "vordev"}) {
        auto result = RunTool({Built(std::string("tools/") + tool + "/" + tool), "--help"});
        EXPECT_EQ(result.code, 0) << tool << result.err;
    }
}

TEST(ToolsCommandLine, VordevWithABadScenarioExitsWithOne) {
    test::TempDir dir;
    // In the first case the brace is column 1, the space 2 and the "n" 3, so the expected column 4
    // is the "o" of "not", where the text stops matching any JSON word. The other two are valid
    // JSON with one unknown key each, at the top level and inside an event.
    const std::pair<const char*, const char*> cases[] = {
        {"{ not json", "is not valid JSON: line 1, column 4: "},
        {R"({"events": [], "drop_after": 5})", "unknown key \"drop_after\""},
        {R"({"events": [{"at": 1, "mesage": "SC_AI_RUN"}]})", "unknown key \"mesage\""},
    };
    for (const auto& [text, reason] : cases) {
        const auto scenario = dir.Write("scenario.json", text);
        // A vordev that accepted the scenario would keep serving, so the guard turns that outcome
        // into hung instead of blocking the suite.
        auto result = RunTool(
            {Built("tools/vordev/vordev"), "serve", dir.path().string(), "--scenario", scenario.string()},
            std::chrono::seconds(60));
        EXPECT_FALSE(result.hung) << text;
        EXPECT_EQ(result.code, 1) << text << "\n" << result.err;
        EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
        // The message has to name the file as well as the fault.
        EXPECT_NE(result.err.find(scenario.string()), std::string::npos) << result.err;
    }
}

// A port that another vordev holds is refused, naming it; the first server keeps all its requests.
TEST(ToolsCommandLine, VordevRefusesAPortAnotherOneListensOn) {
    test::TempDir dir;
    const int http = tools_test::FreePort(), game = tools_test::FreePort(), platform = tools_test::FreePort();
    // Builds the arguments for both the first server and the later ones, so that they differ in
    // nothing but their port options.
    auto serve = [&](std::vector<std::string> ports) {
        std::vector<std::string> args{Built("tools/vordev/vordev"), "serve", dir.path().string()};
        args.insert(args.end(), ports.begin(), ports.end());
        return args;
    };
    tools_test::Background first(serve({"--http-port", std::to_string(http), "--game-port",
                                        std::to_string(game), "--platform-port", std::to_string(platform)}));
    // WaitForOutput returns on a timeout or an early end too, hence the second search. Without a
    // running first server the cases below would prove nothing, so this is an assertion that stops
    // the test.
    ASSERT_NE(first.WaitForOutput("vordev: update server").find("vordev: update server"), std::string::npos)
        << first.Err();
    // For each option: the port the first server already holds, and the words by which the refusal
    // must name that server.
    struct Case {
        const char* option;
        int port;
        const char* server;
    } cases[] = {{"--http-port", http, "update server"},
                 {"--game-port", game, "game server"},
                 {"--platform-port", platform, "platform server"}};
    for (const Case& c : cases) {
        // Just one port is given per run, so each refusal can be tied to the option under test.
        auto second = RunTool(serve({c.option, std::to_string(c.port)}), std::chrono::seconds(30));
        EXPECT_FALSE(second.hung) << c.option << ": the second server started";
        EXPECT_EQ(second.code, 1) << c.option << "\n" << second.err;
        EXPECT_NE(second.err.find(c.server), std::string::npos) << second.err;
        EXPECT_NE(second.err.find("port " + std::to_string(c.port)), std::string::npos) << second.err;
    }
    // Zero needs the first server to have ended by its own exit after SIGTERM; a death by signal
    // would give -1. It also shows that the three refused starts didn't bring it down.
    EXPECT_EQ(first.Stop(), 0);
}

TEST(ToolsCommandLine, ManifestRefusesUnknownKeysAndAnEmptyBundleList) {
    test::TempDir dir;
    dir.Write("bundles/lua", "x");
    // Every string in reasons must appear in the error of the same run. The second case, for
    // example, wants the wrong key "verr", its place bundles[0] and the known key "ver".
    struct Case {
        const char* content;
        std::vector<std::string> reasons;
    } cases[] = {
        {R"({"url": "http://cdn/res/", "bundles": [{"name": "lua"}]})",
         {"unknown key \"url\"", "\"mirrors\""}},
        {R"({"mirrors": [], "bundles": [{"name": "lua", "verr": 2}]})",
         {"unknown key \"verr\"", "bundles[0]", "\"ver\""}},
        {R"({"mirrors": ["http://cdn/res/"], "bundles": []})", {"no bundles"}},
        {R"({"mirrors": ["http://cdn/res/"]})", {"no bundles"}},
    };
    // An empty "bundles" list and a missing one are both expected to fail with "no bundles".
    for (const Case& c : cases) {
        const auto content = dir.Write("content.json", c.content);
        auto result =
            RunTool({Built("tools/vorpack/vorpack"), "manifest", "--content", content.string(), "--bundles",
                     (dir / "bundles").string(), "--remote", (dir / "out/version.xml").string()});
        EXPECT_EQ(result.code, 1) << c.content << "\n" << result.err;
        for (const std::string& reason : c.reasons)
            EXPECT_NE(result.err.find(reason), std::string::npos) << c.content << "\n" << result.err;
        EXPECT_NE(result.err.find("content.json"), std::string::npos) << result.err;
        // A refused manifest must leave no output file behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "out/version.xml")) << c.content;
    }
}

TEST(ToolsCommandLine, NavmeshSourcesWithUnknownKeysAreRefused) {
    test::TempDir dir;
    // Covers both shapes of source, an object with "meshes" and a bare array of meshes. The
    // vertices and indices form a proper triangle, so the misspelt or unknown key is the thing
    // left to refuse.
    const struct {
        const char* source;
        std::vector<std::string> reasons;
    } cases[] = {
        {R"({"meshes": [{"vertices": [[0,0,0],[1,0,0],[0,0,1]], "triangels": [[0,1,2]]}]})",
         {"unknown key \"triangels\"", "\"triangles\"", "mesh 0"}},
        {R"({"mesh": []})", {"unknown key \"mesh\""}},
        {R"([{"vertices": [[0,0,0],[1,0,0],[0,0,1]], "triangles": [[0,1,2]], "areas": 1}])",
         {"unknown key \"areas\"", "\"area\""}},
    };
    // Each refusal must name the source file and every listed fragment, and write no navmesh.
    for (const auto& c : cases) {
        const auto source = dir.Write("walkable.json", c.source);
        auto result = RunTool({Built("tools/vorpack/vorpack"), "navmesh", "--out",
                               (dir / "x.navmesh").string(), source.string()});
        EXPECT_EQ(result.code, 1) << c.source << "\n" << result.err;
        EXPECT_NE(result.err.find("walkable.json"), std::string::npos) << result.err;
        for (const std::string& reason : c.reasons)
            EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "x.navmesh"));
    }
}

TEST(ToolsCommandLine, BundleSkipsEditorLeftovers) {
    test::TempDir dir;
    // Three files to keep, one of them in a subfolder and one not a script, so a filter that is
    // too strict also fails the test.
    for (const char* kept : {"Main.lua", "ui/Bag.lua", "notes.txt"})
        dir.Write(std::string("in/") + kept, "x");
    // Hidden files and folders, backup, swap, lock and autosave names, at the top level and in
    // subfolders. Several are built from the name of a kept file, so dropping the leftover must
    // not drop the original.
    for (const char* leftover : {".hidden", "Main.lua~", ".Main.lua.swp", "Main.lua.swp", ".git/config",
                                 "ui/.#Bag.lua", "#Main.lua#"})
        dir.Write(std::string("in/") + leftover, "x");
    auto result = RunTool(
        {Built("tools/vorpack/vorpack"), "bundle", (dir / "in").string(), (dir / "out.bundle").string()});
    // The bundle is opened next, so a failed run ends the test here.
    ASSERT_EQ(result.code, 0) << result.err;
    auto bundle = eng::AssetBundle::LoadFromFile(dir / "out.bundle");
    ASSERT_TRUE(bundle);
    auto names = bundle->GetAllAssetNames();
    // Names are compared without regard to case: "Main.lua" is expected as "main.lua". The lambda
    // takes unsigned char because tolower is undefined for negative values.
    for (std::string& name : names)
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
    std::sort(names.begin(), names.end());
    // After sorting, the whole list is compared, so a missing file and an extra one both show up.
    EXPECT_EQ(names, (std::vector<std::string>{"main.lua", "notes.txt", "ui/bag.lua"}));
}

}  // namespace
