#include <gtest/gtest.h>

#include "ClientRun.hpp"
#include "app/ClientApp.hpp"
#include "engine/storage/Prefs.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace {

// The client runs the script "Main" from the disk search path, hands over to it, calls its
// per-frame function every frame, and the game core is reachable from it.
TEST(HandOverTest, MainRunsAndMainUpdateIsCalledEveryFrame) {
    test::LogCapture logs;
    test::TempDir dir;
    dir.Write("lua/Main.lua", R"(
        updates = 0
        Prefs.SetInt("premier_created", Premier.Instance.IsCreated and 1 or 0)
        Premier.Instance:RegisterLuaModule(MSG_MODULEID.MSG_MODULEID_AI, "OnAI")
        function OnAI(action, data) end
        function Main_Update()
            updates = updates + 1
            Prefs.SetInt("updates", updates)
            Prefs.SetInt("premier_created", Premier.Instance.IsCreated and 1 or 0)
        end
    )");
    dir.Write("lua/SceneManager.lua", "return {}");
    app::ClientOptions o;
    o.dataDir = (dir / "data").string();
    o.luaPath = (dir / "lua/?.lua").string();
    o.overrides = {"use_hot_bundle=false"};
    o.frames = 30;
    o.fixedDt = 0.0333;
    ASSERT_EQ(app::RunClient(o), 0);
    EXPECT_TRUE(logs.Contains("运行lua：Main"));

    ASSERT_TRUE(eng::Prefs::Open(dir / "data/prefs.sqlite"));
    // The hand-over happens in the first frame's Start, so that frame's Update is the first call.
    EXPECT_EQ(eng::Prefs::GetInt("updates"), 30);
    EXPECT_EQ(eng::Prefs::GetInt("premier_created"), 1);
    EXPECT_FALSE(eng::Prefs::GetString("FirstGameTime").empty());
    eng::Prefs::Close();
}

TEST(HandOverTest, ScriptErrorInMainIsReportedAndTheRunGoesOn) {
    test::LogCapture logs;
    test::TempDir dir;
    dir.Write("lua/Main.lua", "local x = nil\nx.field = 1\n");
    app::ClientOptions o;
    o.dataDir = (dir / "data").string();
    o.luaPath = (dir / "lua/?.lua").string();
    o.overrides = {"use_hot_bundle=false"};
    o.frames = 5;
    o.fixedDt = 0.0333;
    EXPECT_EQ(app::RunClient(o), 0);
    EXPECT_TRUE(logs.Contains("lua/Main.lua:2:"));
    EXPECT_TRUE(logs.Contains("stack traceback:"));
    // Logged as every script error is, saying what ran.
    EXPECT_TRUE(logs.Contains(eng::LogType::Exception, "running script Main: "));
    EXPECT_TRUE(logs.Contains("after 5 frames"));
}

// The phone stand-in's start-up message reaches the SDK object that the start makes, as a phone's
// answer to the SDK's own start would.
TEST(HandOverTest, ThePhonesInitCallbackReachesTheSdk) {
    test::LogCapture logs;
    test::ClientRun run("x = 1");
    run.options.phoneFile = run.dir
                                .Write("phone.json", R"({"messages": [{"method": "OnSdkCallback",
                                                           "content": {"type": "init", "code": 0}}]})")
                                .string();
    run.options.frames = 5;
    ASSERT_EQ(run.Go(), 0);
    EXPECT_TRUE(logs.Contains(" OnSdkCallback {\"code\":0,\"type\":\"init\"}"));
    EXPECT_FALSE(logs.Contains("dropped"));
}

// A Main the loader cannot find: the error says each place it looked, in order.
TEST(HandOverTest, AMissingMainSaysWhereTheLoaderLooked) {
    test::LogCapture logs;
    test::ClientRun run("");
    const test::TempDir& dir = run.dir;
    run.options.appDir = (dir / "app").string();
    run.options.luaPath = (dir / "a/?.lua").string() + ";" + (dir / "b/?.txt").string();
    run.options.frames = 3;
    ASSERT_EQ(run.Go(), 0);
    const std::string expected =
        "Main not found; looked in " + (dir / "a/Main.lua").string() + ", " + (dir / "b/Main.txt").string() +
        ", " + (dir / "app/Resources/Lua/Main.lua").string() + " (also .txt, .bytes), the script bundle";
    EXPECT_TRUE(logs.Contains(eng::LogType::Error, expected)) << expected;
}

}  // namespace
