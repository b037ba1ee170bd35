// Downloaded scripts cannot break the client: each attempt of a hostile script, run by the composed
// client, ends in a Lua error or a refusal, and the run goes on to its end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <lua.hpp>
#include <sstream>

#include "engine/storage/Prefs.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"
#include "tests/app/ScriptRun.hpp"

namespace {

// Bytecode as LuaJIT's own string.dump writes it, made apart from the client.
std::string Bytecode(const char* source) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string code = std::string("return string.dump(function() ") + source + " end)";
    std::string out;
    if (luaL_dostring(L, code.c_str()) == 0) out.assign(lua_tostring(L, -1), lua_objlen(L, -1));
    lua_close(L);
    return out;
}

struct SafetyStored {
    std::string failures;
    long long rows = -1;
};
SafetyStored ReadSafety(test::TempDir& dir, const char* failures, const char* rows) {
    SafetyStored s;
    if (!eng::Prefs::Open(dir / "data/prefs.sqlite")) return s;
    s.failures = eng::Prefs::GetString(failures);
    s.rows = eng::Prefs::GetInt(rows, -1);
    eng::Prefs::Close();
    return s;
}

TEST(ScriptSafetyTest, EveryAttemptOfTheHostileScriptIsRefused) {
    test::LogCapture logs;
    test::TempDir dir;
    dir.Write("lua/Binary.lua", Bytecode("return 1"));
    dir.Write("lua/sub/mod.lua", "return 7");
    dir.Write("secret.lua", "return 'outside the script folder'");
    ASSERT_EQ(test::RunMain(dir, test::ScriptFixture("ScriptSafety.lua")), 0);
    EXPECT_FALSE(logs.Contains("Main.lua:")) << "a Lua error outside the cases";
    const SafetyStored s = ReadSafety(dir, "safety_failures", "safety_rows");
    EXPECT_EQ(s.failures, "");
    EXPECT_GT(s.rows, 60);
}

TEST(ScriptSafetyTest, FfiOpensOnlyWhenTheSettingSaysSo) {
    for (bool open : {false, true}) {
        test::TempDir dir;
        ASSERT_EQ(test::RunMain(dir, "Prefs.SetInt('ffi', pcall(require, 'ffi') and 1 or 0)", 1,
                                {std::string("script_ffi=") + (open ? "true" : "false")}),
                  0);
        ASSERT_TRUE(eng::Prefs::Open(dir / "data/prefs.sqlite"));
        EXPECT_EQ(eng::Prefs::GetInt("ffi", -1), open ? 1 : 0) << "script_ffi=" << open;
        eng::Prefs::Close();
    }
}

TEST(ScriptSafetyTest, ABinaryMainIsRefusedAndTheRunGoesOn) {
    test::LogCapture logs;
    test::TempDir dir;
    EXPECT_EQ(test::RunMain(dir, Bytecode("Prefs.SetInt('ran', 1)")), 0);
    EXPECT_TRUE(logs.Contains("binary chunks are refused"));
    EXPECT_TRUE(logs.Contains("after 3 frames"));
}

// Below the cap the heap grows; past it the script gets "not enough memory", the cap is named in
// the log, and a heap kept full frame after frame does not end the run.
TEST(ScriptSafetyTest, TheMemoryCapRaisesInTheScriptAndTheClientRuns) {
    test::LogCapture logs;
    test::TempDir dir;
    const char* main = R"(
        local ok1 = pcall(function() return #("x"):rep(8 * 2^20) end)
        collectgarbage()
        local ok2, e2 = pcall(function() return #("x"):rep(80 * 2^20) end)
        local ok3, e3 = pcall(function() local t = {} for i = 1, 1e8 do t[i] = { i } end end)
        collectgarbage()
        local ok4 = pcall(function() local t = {} for i = 1, 1e5 do t[i] = { i } end end)
        Prefs.SetString("memory", tostring(ok1) .. " " .. tostring(ok2) .. " " .. tostring(e2) .. " " ..
            tostring(ok3) .. " " .. tostring(e3) .. " " .. tostring(ok4))
        bomb, frames = {}, 0
        function Main_Update()
            frames = frames + 1
            Prefs.SetInt("frames", frames)
            local n = #bomb
            for i = n + 1, n + 1e7 do bomb[i] = { i } end
        end
    )";
    EXPECT_EQ(test::RunMain(dir, main, 6, {"script_memory_mb=64"}), 0);
    ASSERT_TRUE(eng::Prefs::Open(dir / "data/prefs.sqlite"));
    EXPECT_EQ(eng::Prefs::GetString("memory"), "true false not enough memory false not enough memory true");
    EXPECT_GE(eng::Prefs::GetInt("frames", 0), 5);
    eng::Prefs::Close();
    EXPECT_TRUE(logs.Contains("script_memory_mb 64"));
    EXPECT_TRUE(logs.Contains("after 6 frames"));
}

// A script cannot turn the compiler back on under the runaway guard: compiled loops never look
// at the clock.
TEST(ScriptSafetyTest, TheWatchdogHoldsAfterJitOn) {
    test::LogCapture logs;
    test::TempDir dir;
    EXPECT_EQ(
        test::RunMain(dir,
                      "jit.on()\nfunction Main_Update()\n  local n = 0\n  while true do n = n + 1 end\nend\n",
                      3, {"script_watchdog_ms=40"}),
        0);
    EXPECT_GE(logs.Count("script ran longer than 40 ms in one call"), 2);
}

}  // namespace
