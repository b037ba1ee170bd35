// vorclient --watch: a script changed while the client runs is reloaded on a later frame.
#include <gtest/gtest.h>

#include "ToolRun.hpp"
#include "support/TempDir.hpp"

namespace {

using tools_test::Built;
using tools_test::RunTool;

// The scripts change themselves while running, so the test needs no timing of its own: a broken
// Greeting first (the old one must stay), then a new Greeting that also brings a new
// Main_Update and a new SceneManager behaviour.
constexpr const char* kMain = R"(
require("Greeting")
local frame = 0
local function write(name, text)
  local f = assert(io.open(DIR .. "/" .. name, "w"))
  f:write(text)
  f:close()
end
function Main_Update()
  frame = frame + 1
  if frame == 1 then print("[watch] " .. Greeting.Text()) end
  if frame == 2 then write("Greeting.lua", "Greeting = {\n function Greeting.Text() return 'broken'\n") end
  if frame == 30 then print("[watch] after the broken file: " .. Greeting.Text()) end
  if frame == 31 then
    write("SceneManager.lua", "local S = {}\nfunction S.Awake() print('[watch] SceneManager ran again') end\nreturn S\n")
    write("Greeting.lua", [[
Greeting = {}
function Greeting.Text() return "version 2" end
function Main_Update()
  print("[watch] the new Main_Update: " .. Greeting.Text())
  Application.Quit(0)
end
]])
  end
  if frame == 600 then print("[watch] nothing was reloaded"); Application.Quit(5) end
end
)";

TEST(Watch, AChangedScriptIsReloadedOnALaterFrame) {
    test::TempDir dir;
    dir.Write("lua/Main.lua", std::string("DIR = \"") + (dir / "lua").string() + "\"\n" + kMain);
    dir.Write("lua/Greeting.lua", "Greeting = {}\nfunction Greeting.Text() return \"version 1\" end\n");
    dir.Write("lua/SceneManager.lua", "return {}\n");
    auto result =
        RunTool({Built("app/vorclient"), "--watch", "--lua-path", (dir / "lua/?.lua").string(), "--data-dir",
                 (dir / "data").string(), "--set", "use_hot_bundle=false", "--time-limit", "60"});
    EXPECT_EQ(result.code, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("[watch] version 1"), std::string::npos) << result.out;
    // A syntax error keeps the old version and says so.
    EXPECT_NE(result.out.find("[watch] after the broken file: version 1"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("watch: Greeting not reloaded, the old version stays"), std::string::npos)
        << result.err;
    // The module was required again, the behaviour ran its new file, Main_Update was looked up again.
    EXPECT_NE(result.err.find("watch: reloaded module Greeting"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("[watch] SceneManager ran again"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("[watch] the new Main_Update: version 2"), std::string::npos) << result.out;
}

// Main.lua itself changed: it runs again and its new Main_Update is the one called. A search
// pattern that leads to no script is warned about at the start.
TEST(Watch, AChangedMainRunsAgainAndAnEmptyPatternIsWarnedAbout) {
    test::TempDir dir;
    const std::string folder = (dir / "lua").string();
    dir.Write("lua/Main.lua", "DIR = \"" + folder + R"("
local frame = 0
function Main_Update()
  frame = frame + 1
  if frame == 2 then
    local f = assert(io.open(DIR .. "/Main.lua", "w"))
    f:write('print("[watch] Main ran again")\nfunction Main_Update() print("[watch] the new Main_Update") Application.Quit(0) end\n')
    f:close()
  end
  if frame == 600 then print("[watch] Main was not run again"); Application.Quit(5) end
end
)");
    dir.Write("lua/SceneManager.lua", "return {}\n");
    const std::string missing = (dir / "nosuchdir/?.lua").string();
    auto result =
        RunTool({Built("app/vorclient"), "--watch", "--lua-path", folder + "/?.lua;" + missing, "--data-dir",
                 (dir / "data").string(), "--set", "use_hot_bundle=false", "--time-limit", "60"});
    EXPECT_EQ(result.code, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("[watch] Main ran again\n[watch] the new Main_Update"), std::string::npos)
        << result.out;
    EXPECT_NE(result.err.find("watch: --lua-path pattern \"" + missing + "\" matches no script file"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("pattern \"" + folder + "/?.lua\""), std::string::npos) << result.err;
}

TEST(Watch, WithoutTheOptionNothingIsReloaded) {
    test::TempDir dir;
    dir.Write("lua/Main.lua", std::string("DIR = \"") + (dir / "lua").string() + "\"\n" + kMain);
    dir.Write("lua/Greeting.lua", "Greeting = {}\nfunction Greeting.Text() return \"version 1\" end\n");
    dir.Write("lua/SceneManager.lua", "return {}\n");
    auto result = RunTool({Built("app/vorclient"), "--lua-path", (dir / "lua/?.lua").string(), "--data-dir",
                           (dir / "data").string(), "--set", "use_hot_bundle=false", "--fixed-dt", "0.0333",
                           "--time-limit", "60"});
    EXPECT_EQ(result.code, 5) << result.out << result.err;
    EXPECT_NE(result.out.find("[watch] nothing was reloaded"), std::string::npos) << result.out;
}

}  // namespace
