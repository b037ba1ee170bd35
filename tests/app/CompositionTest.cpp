// The hooks the composition connects, seen from the composed client: none left empty at start,
// the helper's channel answers coming from the phone side, and the shake's follow-target rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/ClientApp.hpp"
#include "app/Composition.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/render/Camera.hpp"
#include "engine/storage/Prefs.hpp"
#include "src/actions/ActionPartners.hpp"
#include "src/camera/CameraController.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"
#include "tests/app/ScriptRun.hpp"

namespace {

TEST(CompositionTest, EveryProductHookIsSetAndAnEmptyOneIsNamed) {
    test::LogCapture logs;
    test::TempDir dir;
    ASSERT_EQ(test::RunMain(dir, "print('[case] ran')"), 0);
    EXPECT_EQ(app::UnsetProductHooks(), std::vector<std::string>{});
    // What start-up would refuse: a hook left empty is named.
    auto saved = ActionHooks::followCameraHasTarget;
    ActionHooks::followCameraHasTarget = {};
    EXPECT_EQ(app::UnsetProductHooks(), std::vector<std::string>{"ActionHooks.followCameraHasTarget"});
    ActionHooks::followCameraHasTarget = saved;
}

// The channel answers of the helper are the phone side's, the same the update check and the step
// reports see.
TEST(CompositionTest, HelperChannelAnswersPassThroughToThePhoneSide) {
    test::LogCapture logs;
    test::TempDir dir;
    dir.Write("phone.json", R"({"answers": {
        "getUUID": {"result": "phone-uuid-42"},
        "getNetwork": {"result": "4G"},
        "getAvailableInternalMemorySize": {"result": 123456789},
        "getAvailableExternalMemorySize": {"result": 987654321}}})");
    dir.Write("lua/Main.lua", R"(
        Prefs.SetString("uuid", Helper.GetInstallationUUID())
        Prefs.SetString("net", Helper.GetNetWorkType())
        Prefs.SetString("internal", tostring(Helper.GetAvailableInternalMemorySize()))
        Prefs.SetString("external", tostring(Helper.GetAvailableExternalMemorySize())))");
    dir.Write("lua/SceneManager.lua", "return {}");
    app::ClientOptions o;
    o.dataDir = (dir / "data").string();
    o.luaPath = (dir / "lua/?.lua").string();
    o.phoneFile = (dir / "phone.json").string();
    o.overrides = {"use_hot_bundle=false", "channel=507"};
    o.frames = 3;
    o.fixedDt = 0.05;
    ASSERT_EQ(app::RunClient(o), 0);
    ASSERT_TRUE(eng::Prefs::Open(dir / "data/prefs.sqlite"));
    EXPECT_EQ(eng::Prefs::GetString("uuid"), "phone-uuid-42");
    EXPECT_EQ(eng::Prefs::GetString("net"), "4G");
    EXPECT_EQ(eng::Prefs::GetString("internal"), "123456789");
    EXPECT_EQ(eng::Prefs::GetString("external"), "987654321");
    eng::Prefs::Close();
}

// Shakes apply only while the main camera's follow camera has a target: the composed hook answers
// no without a main camera, without a follow camera, and with one that has no target or lost it.
TEST(CompositionTest, ShakeHookAnswersWhetherTheFollowCameraHasATarget) {
    test::LogCapture logs;
    {
        test::TempDir dir;
        ASSERT_EQ(test::RunMain(dir, "print('[case] ran')"), 0);
    }
    ASSERT_TRUE(ActionHooks::followCameraHasTarget);
    test::TestWorld world{0.05};
    EXPECT_FALSE(ActionHooks::followCameraHasTarget()) << "no main camera";
    eng::GameObject* cam = eng::GameObject::Create("cam");
    cam->SetTag("MainCamera");
    cam->AddComponent<eng::Camera>();
    EXPECT_FALSE(ActionHooks::followCameraHasTarget()) << "no follow camera";
    auto* follow = cam->AddComponent<CameraController>();
    EXPECT_FALSE(ActionHooks::followCameraHasTarget()) << "a follow camera without a target";
    eng::GameObject* hero = eng::GameObject::Create("hero");
    follow->target_ = hero->transform();
    EXPECT_TRUE(ActionHooks::followCameraHasTarget());
    eng::GameObject::DestroyImmediate(hero);
    EXPECT_FALSE(ActionHooks::followCameraHasTarget()) << "the target was destroyed";
}

// The demo hero's third attack clip shakes the camera at 0.5 s (range 0.5, 3000 x 0.0001 s). Run by
// the client: the shake waits until the follow camera has a target.
TEST(CompositionTest, AnAttackShakesTheCameraOnlyWhileTheFollowCameraHasATarget) {
    test::LogCapture logs;
    test::TempDir dir{"vorshake"};
    ASSERT_TRUE(test::InstallDemoBundles(dir));
    dir.Write("lua/SceneManager.lua", "return {}");
    dir.Write("lua/Main.lua", R"(
        AIModule = {Hit = function() end, OnHeroDie = function() end}
        EntityModule = {GetEntityProperty = function(uid, k) if k == 4 then return 1 end return 0 end}
        local frames, hero, shake, follow = 0, nil, nil, nil
        function Main_Update()
          frames = frames + 1
          if frames == 2 then
            local cam = GameObject.New("Main Camera")
            cam.tag = "MainCamera"
            cam:AddComponent("Camera")
            follow = cam:AddComponent("CameraController")
            hero = HotResManager.ReadModel("demo/hero"):Instantiate()
            Helper.Hero = hero
            shake = hero:GetComponent("ShakeCameraSphereComp") or hero:AddComponent("ShakeCameraSphereComp")
            shake.range_ = 0.1
            hero:GetComponent("Animator"):Play("skill3", 0, 0)
          elseif frames == 30 then
            Prefs.SetString("without", string.format("%.2f", shake.range_))
            follow.target_ = hero.transform
            hero:GetComponent("Animator"):Play("skill3", 0, 0)
          elseif frames == 58 then
            Prefs.SetString("with", string.format("%.2f %.2f", shake.range_, shake.time_))
          end
        end)");
    app::ClientOptions o;
    o.appDir = dir.path().string();
    o.dataDir = (dir / "data").string();
    o.luaPath = (dir / "lua/?.lua").string();
    o.overrides = {"use_hot_bundle=false"};
    o.frames = 60;
    o.fixedDt = 0.05;
    ASSERT_EQ(app::RunClient(o), 0);
    ASSERT_TRUE(eng::Prefs::Open(dir / "data/prefs.sqlite"));
    EXPECT_EQ(eng::Prefs::GetString("without"), "0.10") << "no follow target: no shake";
    EXPECT_EQ(eng::Prefs::GetString("with"), "0.50 0.30") << "the clip's range and 3000 x 0.0001 s";
    eng::Prefs::Close();
}

}  // namespace
