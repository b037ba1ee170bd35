/*
 * Drives the script manager from C++ and checks what comes back: return values, raised
 * ScriptErrors with their tracebacks, and logged lines. Snippets run under the chunk name test, so
 * an expected position such as test:2 counts lines inside the snippet, while scripts written below
 * the temporary directory go through the loader and are named by where it found them. Calls by
 * name follow whatever the name holds at that moment, whereas property calls keep the function
 * once it is found. Several tests end with a stack top of 0, because a value left behind by a call
 * would pile up on the shared state.
 */
#include <gtest/gtest.h>

#include "engine/core/Settings.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/LuaResLoader.hpp"
#include "tests/script/ScriptFixture.hpp"

namespace test {
namespace {

using script::LuaValue;

// Adds nothing to the common fixture and exists to give this suite its own name. The lifecycle
// test below does without it, since it creates and destroys the manager itself.
class LuaManagerTest : public ScriptTest {};

TEST_F(LuaManagerTest, RunLuaFunctionReturnsFirstResultOrNil) {
    Run(R"(
        function Two(a, b) return a + b, "second" end
        function Nothing() end
        Mod = { Mul = function(a, b) return a * b end }
    )");
    // Two returns a sum and a string; only the first value comes back, and the second must not
    // stay on the stack.
    EXPECT_EQ(Lua().RunLuaFunction("Two", {2, 3}).ToNumber(), 5);
    EXPECT_TRUE(Lua().RunLuaFunction("Nothing").IsNil());
    EXPECT_EQ(Lua().RunLuaFunction("Mod.Mul", {4, 5}).ToInt(), 20);
    // Starts capturing here, so that the messages can only come from the three failed lookups that
    // follow. A missing table, a missing field and a missing global each give nil rather than an
    // error.
    LogCapture logs;
    EXPECT_TRUE(Lua().RunLuaFunction("Missing.Mul", {1, 2}).IsNil());
    EXPECT_TRUE(Lua().RunLuaFunction("Mod.Missing").IsNil());
    EXPECT_TRUE(Lua().RunLuaFunction("NoSuchGlobal").IsNil());
    EXPECT_TRUE(logs.Contains("Missing.Mul not found"));
    EXPECT_TRUE(logs.Contains("NoSuchGlobal not found"));
    EXPECT_EQ(StackTop(), 0);
}

TEST_F(LuaManagerTest, CallsByNameSeeWhatTheNameHoldsNow) {
    Run(R"(
        function F() return 1 end
        Mod = { Get = function() return 10 end }
        -- Names alike in length and in their first, middle and last letters.
        function a1zb() return 'a1zb' end
        function a2zb() return 'a2zb' end
        for i = 1, 200 do _G['N' .. i] = function() return i end end
    )");
    // These first calls give the manager a chance to remember where the names lead. The same names
    // are then bound to new functions, and the next calls have to reach those.
    EXPECT_EQ(Lua().RunLuaFunction("F").ToInt(), 1);
    EXPECT_EQ(Lua().RunLuaFunction("Mod.Get").ToInt(), 10);
    Run("function F() return 2 end Mod = { Get = function() return 20 end }");
    EXPECT_EQ(Lua().RunLuaFunction("F").ToInt(), 2);
    EXPECT_EQ(Lua().RunLuaFunction("Mod.Get").ToInt(), 20);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Lua().RunLuaFunction("a1zb").ToString(), "a1zb");
        EXPECT_EQ(Lua().RunLuaFunction("a2zb").ToString(), "a2zb");
    }
    // One buffer holding one name, then another.
    std::string name = "a1zb";
    EXPECT_EQ(Lua().RunLuaFunction(name).ToString(), "a1zb");
    // Changes the name inside the same buffer. A lookup remembered by address instead of by
    // content would still run a1zb.
    name[1] = '2';
    EXPECT_EQ(Lua().RunLuaFunction(name).ToString(), "a2zb");
    // More names than are kept ready, each called twice, in two orders.
    for (int round = 0; round < 2; ++round)
        for (int i = 1; i <= 200; ++i) {
            // The first round goes from 1 to 200 and the second from 200 down to 1, so names are
            // asked for again both soon after and long after their first use.
            const int n = round == 0 ? i : 201 - i;
            EXPECT_EQ(Lua().RunLuaFunction("N" + std::to_string(n)).ToInt(), n);
        }
    // A remembered function must not survive the removal of its name: the call has to report a
    // miss.
    Run("F = nil");
    LogCapture logs;
    EXPECT_TRUE(Lua().RunLuaFunction("F").IsNil());
    EXPECT_TRUE(logs.Contains("F not found"));
    // A new state knows nothing of the old one's names.
    Lua().Destroy();
    Lua().Create();
    Run("function F() return 7 end");
    EXPECT_EQ(Lua().RunLuaFunction("F").ToInt(), 7);
    EXPECT_EQ(StackTop(), 0);
}

TEST_F(LuaManagerTest, ErrorsInCalledFunctionsReachTheCallerWithTraceback) {
    Run("function Boom() local t = nil; return t.x end");
    try {
        Lua().RunLuaFunction("Boom");
        FAIL() << "no error";
    } catch (const script::ScriptError& e) {
        // The Lua message is in what(), and the stack is asked for separately through Traceback().
        EXPECT_NE(std::string(e.what()).find("attempt to index"), std::string::npos) << e.what();
        EXPECT_NE(e.Traceback().find("stack traceback"), std::string::npos);
        EXPECT_NE(e.Traceback().find("test:1"), std::string::npos) << e.Traceback();
    }
    // The state stays usable and balanced.
    Run("function Fine() return 1 end");
    // A failed call leaves its frames and error value to be cleaned up, so an ordinary call and
    // the stack top are checked afterwards.
    EXPECT_EQ(Lua().RunLuaFunction("Fine").ToInt(), 1);
    EXPECT_EQ(StackTop(), 0);
}

// Each function of a traceback is named as a reader finds it: by the global or the table field
// that holds it, else by how its caller reached it, and an anonymous one by where it starts.
TEST_F(LuaManagerTest, TracebacksNameFunctionsByTheirGlobalFieldOrCall) {
    Run(R"(
        function Boom() error('boom') end
        Hero = {}
        function Hero.Run() error('run') end
        function Hero:Attack() error('attack') end
        function CallsMethod() Hero:Attack() end
        local T = {}
        function T:Hidden() error('hidden') end
        function CallsHidden() T:Hidden() end
        function CallsLocal() local function inner() error('inner') end inner() end
        function CallsAnonymous()
          (function() error('anonymous') end)()
        end
        function Traced() local t = debug.traceback('asked') return t end
    )");
    // Hero:Attack is found through the global table and keeps its full name. Hidden and inner can
    // be named just by how they were called, and the function without a name falls back to the
    // line where it starts, 12.
    const struct {
        const char* call;
        std::vector<const char*> lines;
    } cases[] = {
        {"Boom", {"\n\t[C]: in function 'error'", "\n\ttest:2: in function 'Boom'"}},
        {"Hero.Run", {"\n\ttest:4: in function 'Hero.Run'"}},
        {"CallsMethod", {"\n\ttest:5: in method 'Hero:Attack'", "\n\ttest:6: in function 'CallsMethod'"}},
        {"CallsHidden", {"\n\ttest:8: in method 'Hidden'", "\n\ttest:9: in function 'CallsHidden'"}},
        {"CallsLocal", {"\n\ttest:10: in local 'inner'", "\n\ttest:10: in function 'CallsLocal'"}},
        {"CallsAnonymous",
         {"\n\ttest:12: in function <test:12>", "\n\ttest:12: in function 'CallsAnonymous'"}},
    };
    for (const auto& c : cases) {
        try {
            Lua().RunLuaFunction(c.call);
            ADD_FAILURE() << c.call << " raised nothing";
        } catch (const script::ScriptError& e) {
            for (const char* line : c.lines)
                EXPECT_NE(e.Traceback().find(line), std::string::npos) << line << "\n" << e.Traceback();
            // Only the anonymous function goes by where it was defined.
            const bool anonymous = std::string(c.call) == "CallsAnonymous";
            // Guards against the fallback spreading: a named function shown by its position would
            // pass the searches above but fail here.
            EXPECT_EQ(e.Traceback().find("in function <test:") != std::string::npos, anonymous)
                << e.Traceback();
        }
    }
    // The scripts' own tracebacks name functions the same way.
    const std::string asked = Lua().RunLuaFunction("Traced").ToString();
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with these lines.
    EXPECT_EQ(asked.rfind("asked\nstack traceback:\n\ttest:14: in function 'Traced'", 0), 0u) << asked;
    EXPECT_EQ(StackTop(), 0);
}

TEST_F(LuaManagerTest, PropertyCallsCacheAndLookUpAgainWhileMissing) {
    // The module does not exist yet, so both calls give 0. That miss must not be remembered,
    // because the same calls have to succeed once the module is defined.
    EXPECT_EQ(Lua().GetHeroNumProp(3), 0);
    EXPECT_EQ(Lua().GetEntityProperty("42", 3), 0);
    Run(R"(
        EntityModule = {
            GetPlayerNumProp = function(k) return k * 10 end,
            GetEntityProperty = function(uid, k) return tonumber(uid) + k, "ignored" end,
        }
    )");
    EXPECT_EQ(Lua().GetHeroNumProp(3), 30);
    // The uid goes over as a string and the script turns it into a number: 42 + 3 = 45. The second
    // return value is dropped.
    EXPECT_EQ(Lua().GetEntityProperty("42", 3), 45);
    // The reference is kept: replacing the global does not change the cached call.
    Run("EntityModule.GetPlayerNumProp = function() return -1 end");
    EXPECT_EQ(Lua().GetHeroNumProp(3), 30);
    Run("EntityModule.GetEntityProperty = nil");
    // The field is gone from the table, but the function found earlier is still held and answers 1
    // + 1 = 2.
    EXPECT_EQ(Lua().GetEntityProperty("1", 1), 2);
}

TEST_F(LuaManagerTest, PropertyCallsPassLongUidsWhole) {
    Run("EntityModule = { GetEntityProperty = function(uid, k) return #uid * 100 + tonumber(uid:sub(-2)) + k "
        "end }");
    // The uid has 20 digits, more than a double can hold exactly, so it must arrive as text. Its
    // length gives 20 * 100, its last two characters 07 add 7, and the key adds 1: 2008.
    EXPECT_EQ(Lua().GetEntityProperty("18446744073709551607", 1), 2008);
}

TEST(LuaManagerLifecycle, PropertyCallsBeforeCreateAndAfterDestroyReturnZero) {
    // Begins without an instance, whatever ran before, so the calls that follow meet a manager
    // that has no Lua state.
    LuaManager::DestroyInstance();
    EXPECT_EQ(LuaManager::Instance().GetEntityProperty("7", 1), 0);
    EXPECT_EQ(LuaManager::Instance().GetHeroNumProp(1), 0);
    EXPECT_TRUE(LuaManager::Instance().RunLuaFunction("Anything").IsNil());
    LogCapture logs;
    LuaManager::Instance().Create();
    LuaManager::Instance().DoString("EntityModule = { GetPlayerNumProp = function() return 5 end }");
    EXPECT_EQ(LuaManager::Instance().GetHeroNumProp(1), 5);
    LuaManager::Instance().Destroy();
    EXPECT_TRUE(logs.Contains("lua state dispose"));
    // The previous state had a working property function. After Destroy a reference to it would be
    // stale, so the call must fall back to 0.
    EXPECT_EQ(LuaManager::Instance().GetHeroNumProp(1), 0);
    LuaManager::DestroyInstance();
}

TEST_F(LuaManagerTest, LoaderReadsDiskFirstThenResourcesThenBundle) {
    // Both exists on disk, in the resources and in the bundle, Res in the resources alone, and
    // Bundled in the bundle alone, so the value of Source reveals which place was used.
    dir.Write("disk/Both.lua", "Source = 'disk'");
    dir.Write("Resources/Lua/Res.lua", "Source = 'resources'");
    dir.Write("Resources/Lua/Both.lua", "Source = 'resources'");
    std::vector<std::string> asked;
    // Notes the names it is asked for, which shows not just that the bundle comes last but that it
    // is left alone when an earlier place has the script.
    LuaResLoader::SetBundleReader([&](std::string_view name) -> std::optional<std::string> {
        asked.emplace_back(name);
        if (name == "Bundled" || name == "Both") return "Source = 'bundle'";
        return std::nullopt;
    });
    // Two patterns separated by a semicolon, with the script name put in place of the question
    // mark. The first directory does not exist, so the search has to go on to the second.
    LuaResLoader::SetSearchPaths((dir.path() / "nothing/?.lua").string() + ";" +
                                 (dir.path() / "disk/?.lua").string());

    Lua().RunLuaFile("Both");
    EXPECT_EQ(Eval("Source").ToString(), "disk");
    Lua().RunLuaFile("Res");
    EXPECT_EQ(Eval("Source").ToString(), "resources");
    Lua().RunLuaFile("Bundled");
    EXPECT_EQ(Eval("Source").ToString(), "bundle");
    // The bundle is asked with the name as given, without ".lua".
    EXPECT_EQ(asked, std::vector<std::string>{"Bundled"});
}

TEST_F(LuaManagerTest, MissingFileIsLoggedAndSkipped) {
    LogCapture logs;
    // A missing file is logged as an error and does not throw, unlike a file that is found but
    // broken. The line announcing the run is logged even so.
    EXPECT_NO_THROW(Lua().RunLuaFile("NoSuchScript"));
    EXPECT_TRUE(logs.Contains(eng::LogType::Error, "NoSuchScript not found"));
    EXPECT_TRUE(logs.Contains("运行lua：NoSuchScript"));
}

TEST_F(LuaManagerTest, BrokenFilesRaiseScriptErrorsNamedAfterTheFile) {
    dir.Write("Resources/Lua/Bad.lua", "x = = 1");
    dir.Write("Resources/Lua/Throws.lua", "\nerror('went wrong')");
    try {
        Lua().RunLuaFile("Bad");
        FAIL();
    } catch (const script::ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("Lua/Bad.lua:1:"), std::string::npos) << e.what();
    }
    try {
        Lua().RunLuaFile("Throws");
        FAIL();
    } catch (const script::ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("Lua/Throws.lua:2: went wrong"), std::string::npos) << e.what();
    }
}

// With script_watchdog_ms set, a call that runs too long ends in a Lua error with its traceback,
// whether it loops in Lua, in a coroutine or in a pcall of its own; short calls are untouched.
TEST_F(LuaManagerTest, WatchdogEndsARunawayCall) {
    // The limit is picked up when the state is created, so it is set before Create. Clearing it
    // right afterwards keeps it from reaching states made later, while this one goes on using it.
    eng::Settings::Instance().Set("script_watchdog_ms", 30);
    Lua().Create();
    eng::Settings::Instance().Clear();
    Run("function Spin() local n = 0 while true do n = n + 1 end end");
    // In the third snippet pcall may catch the first interruption, but the Spin after it must be
    // ended as well. In the last one the failure stays inside the coroutine until assert turns it
    // into an error of the caller.
    for (const char* code : {"Spin()", "while true do end", "pcall(Spin); Spin()",
                             "local co = coroutine.create(Spin); assert(coroutine.resume(co))"}) {
        const std::string e = ErrorOf(code);
        EXPECT_NE(e.find("script ran longer than 30 ms in one call"), std::string::npos) << code << ": " << e;
        EXPECT_NE(e.find("stack traceback:"), std::string::npos) << code << ": " << e;
    }
    // The state remains usable after four interrupted calls, and a short loop runs to its end: 1 +
    // 2 + ... + 1000 = 500500.
    EXPECT_EQ(Eval("(function() local s = 0 for i = 1, 1000 do s = s + i end return s end)()").ToInt(),
              500500);
}

// Thirty million additions, counted exactly, so a loop that was cut short would show in the
// result.
TEST_F(LuaManagerTest, WithoutTheSettingNoWatchdogRuns) {
    // A call longer than any watchdog a test would set still ends normally.
    EXPECT_EQ(Eval("(function() local s = 0 for i = 1, 3e7 do s = s + 1 end return s end)()").ToInt(),
              30000000);
}

// Errors name the script by where the loader found it, so an editor can open it at the line; the
// logged text carries the traceback.
TEST_F(LuaManagerTest, ChunkNamesAreWhereTheLoaderFoundTheScript) {
    dir.Write("scripts/OnDisk.lua", "\nerror('disk')");
    dir.Write("Resources/Lua/BuiltIn.lua", "\nerror('built in')");
    LuaResLoader::SetSearchPaths((dir / "scripts/?.lua").string());
    // A bundled script has no path of its own, so its errors are expected under a label made of
    // the bundle and the script name.
    LuaResLoader::SetBundleReader([](std::string_view name) -> std::optional<std::string> {
        if (name == "InBundle") return std::string("\nerror('bundle')");
        return std::nullopt;
    });
    const std::pair<const char*, const char*> cases[] = {
        {"OnDisk", "scripts/OnDisk.lua:2: disk"},
        {"BuiltIn", "Resources/Lua/BuiltIn.lua:2: built in"},
        {"InBundle", "bundle lua:InBundle.lua:2: bundle"},
    };
    for (auto [name, where] : cases) {
        // The same position has to appear whichever way the script is loaded: by require, by
        // dofile, or from C++ further down.
        for (const std::string& code :
             {"require('" + std::string(name) + "')", "dofile('" + std::string(name) + "')"}) {
            const std::string e = ErrorOf(code);
            EXPECT_NE(e.find(where), std::string::npos) << code << ": " << e;
            EXPECT_NE(e.find("stack traceback:"), std::string::npos) << code << ": " << e;
        }
        try {
            Lua().RunLuaFile(name);
            ADD_FAILURE() << name;
        } catch (const script::ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
            // Message() carries the error text alone, so code that shows it to a reader does not
            // drag the stack along.
            EXPECT_EQ(e.Message().find("stack traceback:"), std::string::npos) << e.Message();
        }
    }
}

TEST_F(LuaManagerTest, RequireAndDofileGoThroughTheLoader) {
    dir.Write("Resources/Lua/util/strings.lua", "return { twice = function(s) return s .. s end }");
    dir.Write("Resources/Lua/Once.lua", "Loaded = (Loaded or 0) + 1; return Loaded");
    // The dot in the module name becomes a directory separator, so util.strings is read from
    // util/strings.lua.
    EXPECT_EQ(Eval("require('util.strings').twice('ab')").ToString(), "abab");
    // Tables compare equal only when they are the same table, so the second require must have
    // returned the stored module and not run the file again.
    EXPECT_EQ(Eval("require('util.strings') == require('util.strings')").ToBool(), true);
    // dofile, in contrast, runs the file on each call: the counter in the global Loaded goes to 1
    // and then to 2.
    EXPECT_EQ(Eval("dofile('Once')").ToInt(), 1);
    EXPECT_EQ(Eval("dofile('Once')").ToInt(), 2);
    EXPECT_NE(ErrorOf("require('absent.module')").find("absent/module"), std::string::npos);
}

TEST_F(LuaManagerTest, StandardLibrariesBitAndPbAreOpen) {
    // The mask leaves 15 and the shift gives 16, 31 together, so both functions have to work for
    // the sum to come out right.
    EXPECT_EQ(Eval("bit.band(0xff, 0x0f) + bit.lshift(1, 4)").ToInt(), 31);
    EXPECT_EQ(Eval("type(require('pb').encode)").ToString(), "function");
    // pb is reachable as a global too, without the script keeping the result of require.
    EXPECT_EQ(Eval("type(pb.decode)").ToString(), "function");
    EXPECT_EQ(Eval("string.format('%d', math.floor(2.5)) .. table.concat({'a', 'b'})").ToString(), "2ab");
}

}  // namespace
}  // namespace test
