/*
 * Checks the client's start in two layers: command lines parsed into options or an exit code, and
 * runs started from options filled in by hand. Parsing tests look at the returned result and, for
 * refusals, at the text on stderr. The run tests skip the parser, keep their data in a temporary
 * folder and judge the outcome by exit code and captured log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/ClientApp.hpp"
#include "engine/core/Settings.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace {

// Puts a program name in front, since the parser gets argc and argv as main would; Parse({})
// therefore still passes one argument.
app::ParseResult Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "vorclient");
    return app::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLineTest, BadCommandLinesExitWithTwo) {
    // One row per kind of refusal: unknown option, non-number, negative count, missing height,
    // zero width ("0x720" is 0 by 720), assignment without "=", absent file, missing value.
    const std::vector<std::vector<const char*>> bad = {
        {"--bogus"},
        {"--frames", "ten"},
        {"--frames", "-1"},
        {"--screen", "1280"},
        {"--screen", "0x720"},
        {"--set", "novalue"},
        {"--config", "/no/such/settings.json"},
        {"--fixed-dt"},
    };
    testing::internal::CaptureStderr();
    for (const auto& args : bad) {
        auto result = Parse(args);
        EXPECT_FALSE(result.options) << args[0];
        EXPECT_EQ(result.exitCode, 2) << args[0];
    }
    // Ends the capture and drops the text. GoogleTest allows one stderr capture at a time, so
    // leaving it open would abort the next test that starts one.
    testing::internal::GetCapturedStderr();
}

// A limit of 0 or below is refused in one short line that names the option.
TEST(CommandLineTest, LimitsAtOrBelowZeroAreRefusedInOneLine) {
    const std::vector<std::vector<const char*>> bad = {
        {"--frames", "0"},      {"--time-limit", "0"}, {"--fixed-dt", "0"},
        {"--fixed-dt", "-0.5"}, {"--time-limit", "x"},
    };
    for (const auto& args : bad) {
        // Captured per row, so the line count and the option name are checked against this row's
        // message alone.
        testing::internal::CaptureStderr();
        auto result = Parse(args);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result.exitCode, 2) << args[0] << " " << args[1];
        // The reason, then the usual pointer to --help.
        const std::string reason = said.substr(0, said.find('\n'));
        EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 2) << said;
        EXPECT_LT(reason.size(), 80u) << said;
        EXPECT_NE(reason.find(args[0]), std::string::npos) << said;
    }
    for (const auto& args :
         std::vector<std::vector<const char*>>{{"--frames", "1"}, {"--fixed-dt", "0.001"}}) {
        auto result = Parse(args);
        EXPECT_TRUE(result.options) << args[0] << " " << args[1];
    }
}

TEST(CommandLineTest, OptionsAreRead) {
    auto result =
        Parse({"--app-dir", "/opt/game", "--data-dir", "/tmp/d", "--set", "use_hot_bundle=false", "--set",
               "update_host=http://127.0.0.1:8080", "--lua-path", "a/?.lua;b/?.lua", "--frames", "90",
               "--fixed-dt", "0.0333", "--screen", "800x480", "--demo", "--strict"});
    ASSERT_TRUE(result.options);
    const app::ClientOptions& o = *result.options;
    EXPECT_EQ(o.appDir, "/opt/game");
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.overrides.size(), 2u);
    EXPECT_EQ(o.luaPath, "a/?.lua;b/?.lua");
    EXPECT_EQ(o.frames, 90);
    EXPECT_DOUBLE_EQ(*o.fixedDt, 0.0333);
    EXPECT_EQ(o.screenWidth, 800);
    EXPECT_EQ(o.screenHeight, 480);
    EXPECT_TRUE(o.demo);
    EXPECT_TRUE(o.strict);
    // An option that was not given stays empty, so "no limit" differs from a limit of some value.
    EXPECT_FALSE(o.timeLimit);
    EXPECT_FALSE(Parse({}).options->strict);
}

TEST(CommandLineTest, SettingsOverridesTakeTypedValues) {
    eng::Settings s;
    s.SetFromText("use_hot_bundle=false");
    s.SetFromText("channel=507");
    // Only the first "=" splits key from value; the one in "?a=b" stays in the value.
    s.SetFromText("update_host=http://h:1/x?a=b");
    s.SetFromText("token_app_secret=abc");
    EXPECT_FALSE(s.GetBool("use_hot_bundle", true));
    EXPECT_EQ(s.GetInt("channel"), 507);
    EXPECT_EQ(s.GetString("update_host"), "http://h:1/x?a=b");
    // The description must not reveal the secret's value.
    EXPECT_EQ(s.Describe().find("abc"), std::string::npos);
    EXPECT_THROW(s.SetFromText("=x"), std::invalid_argument);
}

TEST(CommandLineTest, RunEndsAfterTheFramesWithCodeZero) {
    test::LogCapture logs;
    test::TempDir dir;
    app::ClientOptions o;
    o.dataDir = (dir / "data").string();
    o.overrides = {"use_hot_bundle=false"};  // no update server to ask
    o.frames = 12;
    o.fixedDt = 0.0333;
    EXPECT_EQ(app::RunClient(o), 0);
    EXPECT_TRUE(logs.Contains("after 12 frames"));
}

// The file exists but does not parse, so the run itself fails with 1, whereas a missing --config
// file is refused by the parser with 2.
TEST(CommandLineTest, BadSettingsFileIsAFatalStartError) {
    test::LogCapture logs;
    test::TempDir dir;
    const std::string file = dir.Write("bad-settings.json", "{ not json").string();
    app::ClientOptions o;
    o.dataDir = (dir / "data").string();
    o.configFiles = {file};
    o.frames = 1;
    EXPECT_EQ(app::RunClient(o), 1);
    EXPECT_TRUE(logs.Contains(eng::LogType::Error, "not valid JSON"));
}

}  // namespace
