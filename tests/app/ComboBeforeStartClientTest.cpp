// A character made and given a combo in the same frame, before its components started: the
// attack's end still comes from the animation events, so the character goes back to standing.
// Runs the client on the demo's packed tables and models as its built-in content.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/ClientApp.hpp"
#include "engine/storage/Prefs.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"
#include "tests/app/ScriptRun.hpp"

namespace {

TEST(ComboBeforeStartClientTest, AComboGivenBeforeTheSimulatorStartsEndsItsAttack) {
    test::LogCapture logs;
    test::TempDir dir{"vorcombo"};
    ASSERT_TRUE(test::InstallDemoBundles(dir));
    dir.Write("lua/SceneManager.lua", "return {}");
    dir.Write("lua/Main.lua", R"(
        AIModule = {Hit = function() end, OnHeroDie = function() end}
        EntityModule = {GetEntityProperty = function(uid, k) if k == 4 then return 1 end return 0 end}
        local states, hero, asm = {}, nil, nil
        local frames = 0
        function Main_Update()
          frames = frames + 1
          if frames == 2 then
            -- Made and sent into its combo in one frame: no component of it has started yet.
            hero = HotResManager.ReadModel("demo/hero"):Instantiate()
            asm = hero:GetComponent("AvartarStateManager")
            Prefs.SetString("combo", tostring(asm:OnApplyCombo(nil)))
          elseif asm then
            states[#states + 1] = asm.current_state_
          end
          Prefs.SetString("states", table.concat(states, ","))
        end)");
    app::ClientOptions o;
    o.appDir = dir.path().string();
    o.dataDir = (dir / "data").string();
    o.luaPath = (dir / "lua/?.lua").string();
    o.overrides = {"use_hot_bundle=false"};
    o.frames = 20;
    o.fixedDt = 0.1;
    ASSERT_EQ(app::RunClient(o), 0);
    ASSERT_TRUE(eng::Prefs::Open(dir / "data/prefs.sqlite"));
    const std::string combo = eng::Prefs::GetString("combo");
    const std::string states = eng::Prefs::GetString("states");
    eng::Prefs::Close();
    EXPECT_EQ(combo, "true");
    // In the first combo state (eAS_Combo1 = 1) while pg1 plays, then standing (eAS_Stand = 10).
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.substr(0, 2), "1,") << states;
    EXPECT_NE(states.find(",10"), std::string::npos) << states;
    EXPECT_EQ(states.substr(states.size() - 3), ",10") << states;
}

}  // namespace
