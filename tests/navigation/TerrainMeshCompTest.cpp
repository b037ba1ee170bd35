/*
 * Simulates mouse taps on the terrain and checks what follows: the Lua callback, the marker object
 * and the hiding of that marker. A tap goes from queued input events at a screen point to the
 * component on the terrain, and comes back as Lua globals that the tests read. Hero, terrain
 * geometry and the Lua instance are shared static state, so a hero must be registered before a tap
 * can succeed. Time advances by world steps of 0.02 s.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "NavigationFixture.hpp"
#include "engine/assets/Resources.hpp"
#include "engine/core/Time.hpp"
#include "engine/device/Application.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "src/navigation/TerrainMeshComp.hpp"
#include "src/script/LuaManager.hpp"
#include "support/TempDir.hpp"

namespace {

using eng::Vector3;

class TerrainMeshCompTest : public test::NavigationFixture {
  protected:
    // The base constructor has already made the terrain, so the tap component can be added to it
    // here.
    TerrainMeshCompTest() {
        eng::Input::Reset();
        eng::Input::Install();
        savedAppDir = eng::Application::appDir;
        eng::Application::appDir = dir.path();
        std::filesystem::create_directories(dir.path() / "Resources/plugin/prefab");
        std::ofstream(dir.path() / "Resources/plugin/prefab/TerrainClick.prefab")
            << R"({"name": "TerrainClick"})";

        eng::GameObject* cameraObject = eng::GameObject::Create("Main Camera");
        cameraObject->SetTag("MainCamera");
        cameraObject->transform()->SetPosition({10, 30, 10});
        cameraObject->transform()->SetEulerAngles({90, 0, 0});  // straight down
        camera = cameraObject->AddComponent<eng::Camera>();
        tap = terrain->AddComponent<TerrainMeshComp>();

        LuaManager::Instance().Create();
        LuaManager::Instance().DoString(
            "taps = 0\n"
            "HeroController = { OnClickTerrain = function(p) taps = taps + 1; tapped = p end }");
    }
    ~TerrainMeshCompTest() override {
        // This body runs before the members and the base are destroyed, so the Lua instance goes
        // while the world still exists, and the app directory no longer points into `dir` when
        // that goes.
        LuaManager::DestroyInstance();
        eng::Resources::Reset();
        eng::Input::Reset();
        eng::Application::appDir = savedAppDir;
    }

    /// A press and a release over the screen point of `ground`, one frame apart.
    void TapOn(Vector3 ground) {
        const Vector3 screen = camera->WorldToScreenPoint(ground);
        // All three events are queued up front with the same time and position; the two frames
        // that process them run at the end.
        eng::InputEvent move;
        move.time = eng::Time::time;
        move.kind = eng::InputEvent::Kind::MouseMove;
        move.hasPosition = true;
        move.position = {screen.x, screen.y};
        eng::Input::Queue(move);
        eng::InputEvent down = move;
        down.kind = eng::InputEvent::Kind::MouseDown;
        eng::Input::Queue(down);
        eng::InputEvent up = move;
        up.kind = eng::InputEvent::Kind::MouseUp;
        eng::Input::Queue(up);
        world.Step(2);
    }
    int Taps() { return LuaManager::Instance().DoString("return taps").at(0).ToInt(); }
    // Falls back to Vector3(-1) while `tapped` is not a vector, as before the first successful
    // tap, when the global is nil.
    Vector3 Tapped() {
        auto v = LuaManager::Instance().DoString("return tapped").at(0);
        return v.AsVector3() ? *v.AsVector3() : Vector3(-1);
    }

    test::TempDir dir{"vornav"};
    std::filesystem::path savedAppDir;
    eng::Camera* camera = nullptr;
    TerrainMeshComp* tap = nullptr;
};

TEST_F(TerrainMeshCompTest, ATapOnTheGroundCallsTheScriptAndShowsTheMarker) {
    Walker hero = MakeWalker({3, 0, 10}, "Hero");
    Helper::SetHero(hero.go);

    TapOn({5, 0, 12});
    ASSERT_EQ(Taps(), 1);
    EXPECT_LT(test::FlatDistance(Tapped(), {5, 0, 12}), 0.05f);
    eng::GameObject* marker = tap->effect_.Get();
    ASSERT_TRUE(marker);
    EXPECT_TRUE(marker->activeSelf());
    EXPECT_NEAR(marker->transform()->GetPosition().y, Tapped().y + 0.5f, 1e-4f);
    EXPECT_EQ(hero.nav->effect_.Get(), marker);

    // A second tap three seconds later moves the marker and restarts its five seconds.
    world.Step(150);
    TapOn({6, 0, 8});
    EXPECT_EQ(tap->effect_.Get(), marker) << "made once";
    // By now six seconds have passed since the first tap, so the marker is visible only if the
    // second tap restarted the timer. The 110 frames after that make 5.2 s since the second tap.
    world.Step(150);
    EXPECT_TRUE(marker->activeSelf());
    world.Step(110);
    EXPECT_FALSE(marker->activeSelf());
}

TEST_F(TerrainMeshCompTest, TapsWithoutHeroOrSurfaceDoNothing) {
    TapOn({5, 0, 12});
    EXPECT_EQ(Taps(), 0) << "no hero";

    Walker hero = MakeWalker({3, 0, 10}, "Hero");
    Helper::SetHero(hero.go);
    // The terrain collider reaches x 45 and z 30, so there is ground under this point and only the
    // walkable surface is missing.
    TapOn({40, 0, 26});  // more than 10 units from any walkable surface
    EXPECT_EQ(Taps(), 0);
    EXPECT_FALSE(tap->effect_);

    Helper::tTerrainGeometry_.Reset();
    TapOn({5, 0, 12});
    EXPECT_EQ(Taps(), 0) << "no terrain geometry";
}

TEST_F(TerrainMeshCompTest, ArrivalHidesTheMarkerEarly) {
    Walker hero = MakeWalker({3, 0, 10}, "Hero");
    Helper::SetHero(hero.go);
    LuaManager::Instance().DoString("HeroController.OnClickTerrain = function(p) tapped = p end");
    TapOn({4, 0, 10});
    eng::GameObject* marker = tap->effect_.Get();
    ASSERT_TRUE(marker && marker->activeSelf());
    ASSERT_TRUE(hero.nav->SetNavDestination(Tapped(), false));
    // One unit at speed 5 takes a fraction of a second, and the limit of 100 frames is 2 s, so the
    // five-second timer cannot be what hides the marker.
    ASSERT_TRUE(world.StepUntil([&] { return !hero.nav->GetHasDestination(); }, 100));
    EXPECT_FALSE(marker->activeSelf());
}

}  // namespace
