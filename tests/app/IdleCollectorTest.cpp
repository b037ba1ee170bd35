// The script collector works in the time a frame would sleep: garbage left by the scripts goes
// while the frames allocate next to nothing, on the real clock; the manual clock, which never
// sleeps, leaves it to the collector's own pace.
#include <gtest/gtest.h>

#include <sstream>

#include "app/ClientApp.hpp"
#include "engine/storage/Prefs.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace {

// The heap in KB when Main ran and at the last frame.
std::pair<double, double> HeapAfterRun(bool realClock) {
    test::LogCapture logs;
    test::TempDir dir;
    dir.Write("lua/Main.lua", R"(
        local garbage = {}
        for i = 1, 200000 do garbage[i] = { i } end
        garbage = nil
        local start = collectgarbage("count")
        function Main_Update()
            Prefs.SetString("heap", string.format("%d %d", start, collectgarbage("count")))
        end
    )");
    dir.Write("lua/SceneManager.lua", "return {}");
    app::ClientOptions o;
    o.dataDir = (dir / "data").string();
    o.luaPath = (dir / "lua/?.lua").string();
    o.overrides = {"use_hot_bundle=false"};
    if (realClock)
        o.timeLimit = 0.4;  // 12 frames at 30 a second
    else {
        o.frames = 12;
        o.fixedDt = 1.0 / 30;
    }
    EXPECT_EQ(app::RunClient(o), 0);
    EXPECT_TRUE(eng::Prefs::Open(dir / "data/prefs.sqlite"));
    std::istringstream heap(eng::Prefs::GetString("heap"));
    eng::Prefs::Close();
    double start = 0, end = 0;
    heap >> start >> end;
    return {start, end};
}

TEST(IdleCollectorTest, GarbageGoesInTheTimeFramesWouldSleep) {
    const auto [start, end] = HeapAfterRun(true);
    ASSERT_GT(start, 5000) << "the garbage was made";
    EXPECT_LT(end, start / 2);
}

TEST(IdleCollectorTest, WithoutSleepTheCollectorKeepsItsOwnPace) {
    const auto [start, end] = HeapAfterRun(false);
    ASSERT_GT(start, 5000);
    EXPECT_GT(end, start * 0.9);
}

}  // namespace
