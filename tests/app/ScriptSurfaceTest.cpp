// The client's script surface, seen from a script run by the composed client: every class of the
// binding table with its shape, nil arguments where a null one has a defined answer, waits that
// start at the hand-over, and misspelt members.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/ClientApp.hpp"
#include "engine/storage/Prefs.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"
#include "tests/app/ScriptRun.hpp"

namespace {

using test::RunMain;

TEST(ScriptSurfaceTest, EveryClassOfTheTableHasItsMembersWithTheirShape) {
    test::LogCapture logs;
    test::TempDir dir;
    ASSERT_EQ(RunMain(dir, test::ScriptFixture("ScriptSurface.lua")), 0);
    EXPECT_FALSE(logs.Contains("Main.lua:")) << "a Lua error in the walk";
    ASSERT_TRUE(eng::Prefs::Open(dir / "data/prefs.sqlite"));
    EXPECT_EQ(eng::Prefs::GetInt("surface_rows"), 32);
    EXPECT_EQ(eng::Prefs::GetString("surface_failures"), "");
    eng::Prefs::Close();
}

// A runaway Update no longer freezes the client when script_watchdog_ms is set: each frame's call
// ends in a logged Lua error with its traceback, and the run reaches its frame limit.
TEST(ScriptSurfaceTest, WatchdogStopsARunawayUpdate) {
    test::LogCapture logs;
    test::TempDir dir;
    EXPECT_EQ(RunMain(dir, "frames = 0\nfunction Update()\n  frames = frames + 1\n  while true do end\nend\n",
                      3, {"script_watchdog_ms=40"}),
              0);
    EXPECT_EQ(logs.Count("lua/Main.lua:4: script ran longer than 40 ms in one call"), 3);
    EXPECT_TRUE(logs.Contains("stack traceback:"));
    EXPECT_TRUE(logs.Contains("after 3 frames"));
}

// With hot update the hand-over comes after the downloads, seconds into the run. A wait started
// then (in Main.lua, or in SceneManager's Awake before the loop driver exists) still lasts its
// full time, counted from when it starts.
TEST(ScriptSurfaceTest, WaitsStartedAtALateHandOverLastTheirFullTime) {
    test::LogCapture logs;
    test::TempDir dir;
    dir.Write("lua/Main.lua", R"(
        Prefs.SetString("handover", tostring(Time.time))
        local done = 0
        local function finished() done = done + 1; if done == 3 then Application.Quit(0) end end
        coroutine.start(function()
            local t0 = Time.time; coroutine.wait(1); Prefs.SetString("main", tostring(Time.time - t0)); finished()
        end)
        coroutine.start(function()
            local f0 = Time.frameCount; coroutine.step(1); Prefs.SetInt("step", Time.frameCount - f0); finished()
        end)
        Awoken = finished
    )");
    dir.Write("lua/SceneManager.lua", R"(
        local SceneManager = {}
        function SceneManager.Awake()
            coroutine.start(function()
                local t0 = Time.time; coroutine.wait(1); Prefs.SetString("awake", tostring(Time.time - t0)); Awoken()
            end)
        end
        return SceneManager
    )");
    app::ClientOptions o;
    o.dataDir = (dir / "data").string();
    o.luaPath = (dir / "lua/?.lua").string();
    o.demo = true;  // the development server: downloads before the hand-over
    o.timeLimit = 30;
    ASSERT_EQ(app::RunClient(o), 0);
    ASSERT_TRUE(eng::Prefs::Open(dir / "data/prefs.sqlite"));
    const double handover = std::stod(eng::Prefs::GetString("handover", "0"));
    const std::string main = eng::Prefs::GetString("main"), awake = eng::Prefs::GetString("awake");
    const int step = eng::Prefs::GetInt("step");
    eng::Prefs::Close();
    EXPECT_GT(handover, 0.1) << "the hand-over came after the downloads";
    ASSERT_FALSE(main.empty());
    ASSERT_FALSE(awake.empty());
    // At or after the second, and within one frame of it (a frame is at most a third of a second).
    for (const std::string& waited : {main, awake}) {
        EXPECT_GE(std::stod(waited), 1.0 - 1e-9) << waited;
        EXPECT_LT(std::stod(waited), 1.0 + 1.0 / 3.0 + 1e-6) << waited;
    }
    EXPECT_EQ(step, 1);
}

// Where a null name, object or function has a defined answer, nil gives exactly that answer (and
// its log line), not an argument error; a read-only property refuses a write; an integer out of
// its type's range is an error.
TEST(ScriptSurfaceTest, NilArgumentsGiveTheAnswersDefinedForNull) {
    struct Case {
        const char* call;
        const char* result;  // tostring of the result, or the start of the error
        const char* log;     // a line the call writes, or null
    };
    const Case cases[] = {
        {"HotResManager.IsBundleLoaded(nil)", "false", nullptr},
        {"HotResManager.IsBundleDownloaded(nil)", "false", nullptr},
        {"HotResManager.GetBundlePackID(nil)", "0", nullptr},
        {"HotResManager.IsBundleLoaded('not_listed')", "true", nullptr},
        {"HotResManager.ReadSound(nil)", "nil", "HotResManager ReadSound fileName == null"},
        {"HotResManager.ReadUI(nil)", "nil", "HotResManager ReadUI fileName == null"},
        {"HotResManager.ReadAtlas(nil)", "nil", "HotResManager ReadAtlas fileName == null"},
        {"HotResManager.ReadImage(nil)", "nil", "HotResManager ReadImage fileName == null"},
        {"HotResManager.ReadModel(nil)", "nil", "HotResManager ReadModel fileName == null"},
        {"HotResManager.ReadFx(nil)", "nil", "HotResManager ReadFx fileName == null"},
        {"HotResManager.ReadTile2D(nil)", "nil", "HotResManager ReadTile2D fileName == null"},
        {"HotResManager.ReadScene(nil)", "nil", "HotResManager ReadScene fileName == null"},
        {"HotResManager.GetModelABName(nil)", "", "HotResManager GetModelABName fileName == null"},
        {"HotResManager.GetSceneABName(nil)", "", "HotResManager GetSceneABName fileName == null"},
        {"HotResManager.ReadModelAsync(nil, nil)", "false", "HotResManager ReadModelAsync fileName == null"},
        {"HotResManager.ReadImageWWW(nil, 'f', 'n')", "false", "ReadImageWWW url == null"},
        {"HotResManager.ReadImageWWW('http://127.0.0.1:9/a.png', nil, 'n')", "false",
         "ReadImageWWW folderName == null"},
        {"HotResManager.ReadImageWWW('http://127.0.0.1:9/a.png', 'f', '')", "false",
         "ReadImageWWW fileName == null"},
        {"Premier.Instance:GetSchemeCenter().IsLoaded", "false", nullptr},
        {"(function() Premier.Instance:GetSchemeCenter().IsLoaded = true end)()", "error: ", nullptr},
        {"Premier.Instance:SetServerTime(-1)", "error: ", nullptr},
        {"Premier.Instance:SetServerTime(4294967296)", "error: ", nullptr},
        // Bytes 0 and 1 stay; byte 2 takes 3 ^ 4; the last takes 4 ^ the default key 0x5A.
        {"table.concat({string.byte(Network.encodeWP_(string.char(1, 2, 3, 4)), 1, -1)}, ',')", "1,2,7,94",
         nullptr},
        {"Premier.Instance:GetNetwork().networkstate", "error: ", nullptr},
        // The game core's timers.
        {"Premier.Instance:GetTimerManager():Add().times_", "0", nullptr},
        {"(function() local t = Premier.Instance:GetTimerManager():Add(); t.interval_ = 2.5; "
         "Premier.Instance.charge_timer_ = t; return Premier.Instance.charge_timer_.interval_ end)()",
         "2.5", nullptr},
        // An event kept past its timer's removal and collection still works.
        {"(function() local m = Premier.Instance:GetTimerManager(); local t = m:Add(); "
         "local e = t.eOnTimerDelayEnd; e:Add(function() end); m:Remove(t); t = nil; m:Tick(0); "
         "collectgarbage(); collectgarbage(); e:Add(function() end); return e.Count end)()",
         "2", nullptr},
        {"type(Premier.Instance.animation_events_ex)", "table", nullptr},
        {"type(Premier.Instance.aniEventObjCache)", "table", nullptr},
        // The callback types, made from script functions.
        {"type(UIDragPageScrollView.OnPageChange(function(page) end))", "function", nullptr},
        {"type(NavigationComp.DStop(function() end))", "function", nullptr},
        {"type(NavigationComp.DStopRotation(function() end))", "function", nullptr},
        {"Helper.DCameraMove.New(function(x, y) end) ~= nil", "true", nullptr},
        {"(function() local n = Network.New(); n.eConnectResult_ = function(r) end; "
         "n.eConnectResult_ = n.eConnectResult_; return n.eConnectResult_ ~= nil end)()",
         "true", nullptr},
    };
    std::string main = "local out = {}\n";
    for (const Case& c : cases)
        main += std::string("do local ok, r = pcall(function() return ") + c.call +
                " end); out[#out + 1] = ok and tostring(r) or ('error: ' .. tostring(r)) end\n";
    main += "Prefs.SetString('results', table.concat(out, '\\n'))\n";
    test::LogCapture logs;
    test::TempDir dir;
    ASSERT_EQ(RunMain(dir, main), 0);
    ASSERT_TRUE(eng::Prefs::Open(dir / "data/prefs.sqlite"));
    std::istringstream results(eng::Prefs::GetString("results"));
    eng::Prefs::Close();
    for (const Case& c : cases) {
        std::string got;
        std::getline(results, got);
        EXPECT_EQ(got.rfind(c.result, 0), 0u) << c.call << " gave " << got;
        if (std::string(c.result) != "error: ") {
            EXPECT_EQ(got.find("error"), std::string::npos) << c.call << ": " << got;
        }
        if (c.log) {
            EXPECT_TRUE(logs.Contains(c.log)) << c.call;
        }
    }
}

}  // namespace
