// The hooks the composition connects, seen from the composed client: none left empty at start,
// the helper's channel answers coming from the phone side, and the shake's follow-target rule.
#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace
