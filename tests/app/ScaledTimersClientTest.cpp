// Timers in the running client follow game time: the frame loop steps them by the frame's scaled
// time, so a slowed game slows them, a fast one speeds them and a paused one stops them.
#include <gtest/gtest.h>

#include <string>

#include "app/ClientApp.hpp"
#include "engine/storage/Prefs.hpp"
#include "support/TempDir.hpp"

namespace {

constexpr double kDt = 0.125;  // exact in binary, so that sums of steps are exact
constexpr long kFrames = 200;

struct Fired {
    long script = -1;  // frames from the Add to the firing of a 1 s script timer; -1 never
    long charge = -1;  // the same for the 10 s charge timer
};

Fired RunWith(const std::string& slowDown) {
    test::TempDir dir;
    dir.Write("lua/SceneManager.lua", "return {}");
    // Everything starts in the first frame after the scale was set, so that every step the
    // timers see is taken at that scale.
    dir.Write("lua/Main.lua", slowDown + R"(
        function Update()
            if started then return end
            started = true
            local f0 = Time.frameCount
            local t = Premier.Instance:GetTimerManager():Add()
            t.times_ = 1
            t:SetDuration(1)
            t.eOnTimer:Add(function() Prefs.SetInt("script", Time.frameCount - f0) end)
            Premier.Instance:TriggerChargeTimer()
            Premier.Instance.charge_timer_.eOnTimer:Add(function() Prefs.SetInt("charge", Time.frameCount - f0) end)
        end
    )");
    app::ClientOptions o;
    o.dataDir = (dir / "data").string();
    o.luaPath = (dir / "lua/?.lua").string();
    o.overrides = {"use_hot_bundle=false"};
    o.frames = kFrames;
    o.fixedDt = kDt;
    EXPECT_EQ(app::RunClient(o), 0);
    Fired f;
    EXPECT_TRUE(eng::Prefs::Open(dir / "data/prefs.sqlite"));
    f.script = eng::Prefs::GetInt("script", -1);
    f.charge = eng::Prefs::GetInt("charge", -1);
    eng::Prefs::Close();
    return f;
}

TEST(ScaledTimersClientTest, TimersAdvanceByTheScaledFrameTime) {
    const Fired normal = RunWith("");
    ASSERT_GT(normal.script, 0);
    ASSERT_GT(normal.charge, 0);
    // One second of game time is 8 frames of 1/8 s at full speed, 10 s are 80; whatever frames the
    // client spends before the first step are the same in every run.
    const long lead = normal.script - 8;
    EXPECT_EQ(normal.charge - lead, 80);
    struct Case {
        const char* slowDown;
        long script;  // frames after the first step, -1 for never
        long charge;
    };
    const Case cases[] = {
        {"Time.timeScale = 0.5", 16, 160},
        {"Time.timeScale = 2", 4, 40},
        {"Time.timeScale = 0", -1, -1},
        {"Helper.StopGame = true", -1, -1},
    };
    for (const Case& c : cases) {
        const Fired f = RunWith(c.slowDown);
        EXPECT_EQ(f.script, c.script < 0 ? -1 : c.script + lead) << c.slowDown;
        EXPECT_EQ(f.charge, c.charge < 0 ? -1 : c.charge + lead) << c.slowDown;
    }
}

}  // namespace
