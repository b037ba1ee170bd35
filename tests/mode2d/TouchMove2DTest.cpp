/*
 * Tests the on-screen stick from touch to script call: a press fixes an origin, a drag beyond the
 * dead zone becomes a ground direction, and each result goes to a Lua function that records it.
 * Touches are played as input scripts, one world step at a time, and the recorded values are read
 * back through Lua. The fixture sets up input, the Lua state, a pitched scene camera and a small
 * UI camera before the stick is added, and takes the Lua state down before the input.
 */
#include "engine/core/Engine.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/ui/UIEvents.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "src/mode2d/Mode2DBindings.hpp"
#include "src/mode2d/TouchMove2D.hpp"
#include "src/script/LuaManager.hpp"
#include "tests/mode2d/Mode2DTestSupport.hpp"

namespace {

using mode2dtest::ExpectNear;

class TouchMove2DTest : public mode2dtest::Mode2DFixture {
  protected:
    void SetUp() override {
        Mode2DFixture::SetUp();
        eng::Input::Reset();
        eng::Input::Install();
        // The registrar goes in before the state is created, so that the new state knows the 2D
        // mode's names.
        LuaManager::AddRegistrar(&RegisterMode2DBindings);
        LuaManager::Instance().Create();
        camera->transform()->SetEulerAngles({35, 0, 0});

        // The UI: an orthographic camera on layer 5, one unit per half screen height.
        auto* uiGo = eng::GameObject::Create("UI Camera");
        ui = uiGo->AddComponent<eng::Camera>();
        ui->orthographic = true;
        ui->orthographicSize = 1;
        // Layer 5 alone is drawn, so the stick object has to be put on that layer too.
        ui->cullingMask = 1 << 5;
        auto* stickGo = eng::GameObject::Create("Stick");
        stickGo->SetLayer(5);
        stickGo->transform()->SetPosition({-1, -0.5f, 0});
        auto* base = eng::GameObject::Create("texture_background");
        base->transform()->SetParent(stickGo->transform());
        base->transform()->SetLocalPosition({0.1f, 0.1f, 0});
        knob = eng::GameObject::Create("knob")->transform();
        knob->SetParent(stickGo->transform());
        knob->SetLocalPosition({0.1f, 0.1f, 0});
        stick = stickGo->AddComponent<TouchMove2D>();
        stick->focus_ = knob;
    }
    void TearDown() override {
        LuaManager::DestroyInstance();
        eng::Input::Reset();
        Mode2DFixture::TearDown();
    }
    // Left out of the set-up so that a test can run without the function. It keeps the latest call
    // in a global table, which Last reads.
    void DefineSetStickDir() {
        LuaManager::Instance().DoString(R"(
            HeroController = {}
            function HeroController.SetStickDir(x, z, moving) last = {x, z, moving} end)",
                                        "=test");
    }
    /// The last (x, z, moving) the stick sent.
    std::tuple<double, double, bool> Last() {
        // Indexing a nil value is a Lua error, so this needs the function defined and at least one
        // step taken, in which the stick has sent something.
        auto r = LuaManager::Instance().DoString("return last[1], last[2], last[3]", "=test");
        return {r.at(0).ToNumber(), r.at(1).ToNumber(), r.at(2).ToBool()};
    }
    // Plays a single event due at once and steps one frame, so the stick has handled it on return.
    // Coordinates are in pixels.
    void Touch(const char* phase, float x, float y) {
        eng::Input::Play(eng::InputScript::Parse(std::string(R"([{"time": 0, "type": "touch", "phase": ")") +
                                                 phase + R"(", "position": [)" + std::to_string(x) + "," +
                                                 std::to_string(y) + "]}]"));
        world.Step();
    }

    eng::Camera* ui = nullptr;
    eng::Transform* knob = nullptr;
    TouchMove2D* stick = nullptr;
};

TEST_F(TouchMove2DTest, DragsBeyondTenPixelsSteerTheHeroAlongTheGround) {
    DefineSetStickDir();
    world.Step();
    EXPECT_EQ(Last(), std::make_tuple(0.0, 0.0, false));
    EXPECT_TRUE(stick->back_ground);
    ExpectNear(stick->back_pos2, {0.1f, 0.1f, 0});

    Touch("began", 300, 200);
    // The press comes after the touch has begun, because the stick takes up the pointer that is
    // down at that moment; with none down it follows nothing.
    stick->onPress(knob->gameObject(), true);
    ASSERT_TRUE(stick->mThisTouch);
    // Pixel (300, 200) on a 1280 x 720 screen, one unit per 360 pixels around the centre.
    ExpectNear(stick->origin_position_, {-0.944444f, -0.444444f, 0});
    ExpectNear(stick->back_ground->transform()->GetPosition(), stick->origin_position_);
    ExpectNear(stick->origin_position_screen_, {300, 200, 0});

    Touch("moved", 309, 200);  // 9 pixels: inside the dead zone
    EXPECT_EQ(Last(), std::make_tuple(0.0, 0.0, false));

    Touch("moved", 300, 400);  // 200 pixels up: straight ahead on the ground
    auto [x, z, moving] = Last();
    EXPECT_NEAR(x, 0, 1e-5);
    EXPECT_NEAR(z, 1, 1e-5);
    EXPECT_TRUE(moving);
    // The finger moved 200 / 360 = 0.56 units, but the knob stops 0.3 units from the origin. Only
    // the direction of a long drag counts.
    EXPECT_NEAR(eng::Math::Distance(knob->GetPosition(), stick->origin_position_), 0.3f, 1e-5f);
    ExpectNear(knob->GetPosition(), stick->origin_position_ + eng::Vector3(0, 0.3f, 0));

    // Up-right: the screen's up is pitched 35 degrees, so only sin 35 of it lies along the
    // ground: (1, sin 35) / |(1, sin 35)|.
    Touch("moved", 400, 300);
    std::tie(x, z, moving) = Last();
    // The drag from the origin is (100, 100) pixels. With sin 35 = 0.573576 the length of (1,
    // 0.573576) is 1.152818, giving 1 / 1.152818 = 0.867439 and 0.573576 / 1.152818 = 0.497543.
    EXPECT_NEAR(x, 0.867439, 1e-5);
    EXPECT_NEAR(z, 0.497543, 1e-5);

    // The knob grows to 1.5 in half a second.
    world.Step(30);
    ExpectNear(knob->GetLocalScale(), {1.5f, 1.5f, 1.5f}, 1e-6f);

    stick->onPress(knob->gameObject(), false);
    EXPECT_FALSE(stick->mThisTouch);
    // Knob and background return to their resting places within the release call itself, while the
    // zero direction is sent with the next step.
    ExpectNear(knob->GetLocalPosition(), {0.1f, 0.1f, 0});
    ExpectNear(stick->back_ground->transform()->GetLocalPosition(), {0.1f, 0.1f, 0});
    world.Step();
    EXPECT_EQ(Last(), std::make_tuple(0.0, 0.0, false));
    // Fifteen frames after the release the knob is still shrinking; the twenty after that let it
    // finish. The scale is animated back, unlike the position.
    world.Step(14);
    const float mid = knob->GetLocalScale().x;
    EXPECT_GT(mid, 1.f);
    EXPECT_LT(mid, 1.5f);
    world.Step(20);
    ExpectNear(knob->GetLocalScale(), {1, 1, 1}, 1e-6f);
}

// A press on the knob's widget goes through the toolkit's event listener to the stick, and so
// does the release.
TEST_F(TouchMove2DTest, TheToolkitHandsPressesOnTheKnobToTheStick) {
    // The returned id is kept because the event system belongs to the shared engine and has to be
    // removed at the end, or it would go on handling input in later tests.
    const int events = eng::UICamera::Install();
    knob->gameObject()->AddComponent<eng::UISprite>();  // 100 x 100 around the knob
    DefineSetStickDir();
    world.Step();
    const eng::Vector3 at = knob->GetPosition();
    const float x = 640 + at.x, y = 360 + at.y;  // no UI root: one virtual pixel per unit
    // The widget reaches 50 pixels from its centre, so 300 pixels to the side is clearly outside.
    // That touch is ended before the next begins.
    Touch("began", x + 300, y);                  // beside the knob: not followed
    EXPECT_FALSE(stick->mThisTouch);
    Touch("ended", x + 300, y);
    Touch("began", x, y);
    EXPECT_TRUE(stick->mThisTouch);
    Touch("ended", x, y);
    EXPECT_FALSE(stick->mThisTouch);
    eng::Engine::Instance().RemoveSystem(events);
}

TEST_F(TouchMove2DTest, WithoutTheScriptFunctionItLogsAndSendsNothing) {
    world.Step();
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, "TouchMove2D 找不到HeroController.SetStickDir"));
    DefineSetStickDir();
    // Clearing the log leaves only messages from the next step, which shows that the stick picks
    // up a function defined after it first failed to find one.
    world.Logs().Clear();
    world.Step();
    EXPECT_FALSE(world.Logs().Contains("TouchMove2D"));
    EXPECT_EQ(Last(), std::make_tuple(0.0, 0.0, false));
}

TEST_F(TouchMove2DTest, ScriptsSeeTheStickThroughItsNames) {
    auto r = LuaManager::Instance().DoString(R"(
        local s = GameObject.Find("Stick"):GetComponent("TouchMove2D")
        s:onPress(GameObject.Find("knob"), true)
        return s.mThisTouch == nil, s.hero_speed_, s.back_pos2.x)",
                                             "=test");
    // A script error or a missing name would leave fewer results, so the count is settled before
    // indexing.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_TRUE(r[0].ToBool());  // no pointer was down
    EXPECT_NEAR(r[1].ToNumber(), 0.01, 1e-6);
}

}  // namespace
