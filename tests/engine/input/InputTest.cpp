/*
 * Checks how input events become the key, mouse and touch state that game code queries, and how
 * that state turns into pointer messages on colliders. InputScript parses JSON into events sorted
 * by time, Input::Play takes the script, and each world step applies the events that have come
 * due; Input::Queue feeds in single events without a script. Down and up queries hold for one
 * frame, so the tests step the world frame by frame and ask after each step. The parser and key
 * name tests use no world at all.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/GameObject.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/device/Application.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/physics/PrimitiveColliders.hpp"
#include "engine/render/Camera.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace {

using eng::Input;
using eng::InputEvent;
using eng::InputScript;
using eng::KeyCode;
using eng::TouchPhase;

class InputTest : public ::testing::Test {
  protected:
    // Input is static, so its state would carry over from one test to the next. It is cleared
    // before Install and again in TearDown.
    void SetUp() override {
        Input::Reset();
        Input::Install();
    }
    void TearDown() override { Input::Reset(); }

    // dt 0.02: frame n runs at game time 0.02 n.
    test::TestWorld world{0.02};
};

TEST_F(InputTest, ScriptedKeyPressShowsDownHeldAndUpOnTheirFrames) {
    // Event times lie between frames on purpose: 0.05 takes effect on the frame at 0.06, and 0.09
    // on the one at 0.10. The two spellings of the key show that case does not matter.
    Input::Play(InputScript::Parse(R"([
        {"time": 0.05, "type": "key", "key": "Escape", "action": "down"},
        {"time": 0.09, "type": "key", "key": "escape", "action": "up"}])"));
    world.Step(2);  // t = 0.04
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    world.Step();  // t = 0.06
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    world.Step();  // t = 0.08
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_TRUE(Input::anyKey());
    world.Step();  // t = 0.10
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    // "back" is accepted as another name for the Escape key.
    EXPECT_TRUE(Input::GetKeyUp("back"));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    world.Step();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_EQ(Input::PendingCount(), 0u);
}

// A tap stands for began and ended, a press for down and up. One finger or key makes one
// transition per frame, so the second half waits for the next frame; applied together, the touch
// would never be seen as Began. Different things do not wait for each other: the touch and the key
// both start on the first frame.
TEST_F(InputTest, EventsAtTheSameTimeForOneThingTakeOneFrameEach) {
    // A tap, a key press and a click all in one instant still show each transition.
    Input::Play(InputScript::Parse(R"([
        {"time": 0, "type": "touch", "phase": "tap", "id": 3, "position": [10, 20]},
        {"time": 0, "type": "key", "key": "Space", "action": "press"}])"));
    world.Step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Space));
    // The first finger drives the mouse.
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // The touch position becomes the mouse position with z = 0, even though the finger's id is 3
    // and not 0.
    EXPECT_EQ(Input::mousePosition(), eng::Vector3(10, 20, 0));
    world.Step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    world.Step();
    // An ended touch stays listed for the one frame that reports Ended, so the count goes 1, 1, 0.
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButton(0));
}

// The frames run at 0.02 Began, 0.04 Moved, 0.06 with no event and so Stationary, and 0.08 Ended.
// The script also shows the other accepted shapes: an object holding "events", and a position
// given as x and y.
TEST_F(InputTest, TouchMovesCarryTheirDeltaAndStandStillOtherwise) {
    Input::Play(InputScript::Parse(R"({"events": [
        {"time": 0.02, "type": "touch", "phase": "began", "position": [100, 100]},
        {"time": 0.04, "type": "touch", "phase": "moved", "position": {"x": 130, "y": 90}},
        {"time": 0.08, "type": "touch", "phase": "ended"}]})"));
    world.Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    world.Step();
    eng::Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    EXPECT_EQ(t.position, eng::Vector2(130, 90));
    // From (100, 100) to (130, 90) is (30, -10).
    EXPECT_EQ(t.deltaPosition, eng::Vector2(30, -10));
    EXPECT_NEAR(t.deltaTime, 0.02, 1e-6);
    world.Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    // The delta belongs to the frame of the move and falls back to zero when the finger rests.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, eng::Vector2(0));
    world.Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, eng::Vector2(130, 90));  // ended keeps the last position
    // One touch is listed, so index 1 is out of range and throws instead of returning an empty
    // touch.
    EXPECT_THROW(Input::GetTouch(1), std::out_of_range);
}

TEST_F(InputTest, QueuedEventsApplyAtTheNextInputPhase) {
    InputEvent down;
    down.kind = InputEvent::Kind::MouseDown;
    down.button = 1;
    down.hasPosition = true;
    down.position = {5, 6};
    Input::Queue(down);
    // Queue only stores the event; the button state changes with the next step.
    EXPECT_FALSE(Input::GetMouseButton(1));
    world.Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_EQ(Input::mousePosition(), eng::Vector3(5, 6, 0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    // A second finger while multi-touch is off is not seen.
    Input::multiTouchEnabled = false;
    InputEvent a;
    a.kind = InputEvent::Kind::Touch;
    a.fingerId = 0;
    a.hasPosition = true;
    // A copy of the first touch, so the two differ in finger id alone.
    InputEvent b = a;
    b.fingerId = 1;
    Input::Queue(a);
    Input::Queue(b);
    world.Step();
    EXPECT_EQ(Input::touchCount(), 1);
    // The flag is static, so it is switched back on by hand for the tests that follow.
    Input::multiTouchEnabled = true;
}

TEST_F(InputTest, UnknownKeyNamesAndStrayTouchesAreLoggedNotFatal) {
    EXPECT_FALSE(Input::GetKey("nosuchkey"));
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, "Input Key named: nosuchkey is unknown"));
    // This finger never began. Its end is logged as a warning and adds no touch.
    Input::Play(InputScript::Parse(R"([{"time": 0, "type": "touch", "phase": "ended", "id": 7}])"));
    world.Step();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Warning, "touch 7 is not down"));
}

// Each case pairs a faulty script with a fragment its error message must contain, so the rest of
// the wording may change freely. In the fourth case the first event is good, which shows that the
// index in the message counts from 0 and points at the faulty one.
TEST(InputScriptTest, BadEventsNameTheirIndexAndReason) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {R"({"no": "events"})", "expected a list of events"},
        {R"([{"type": "key", "key": "A", "action": "down"}])", "event 0: \"time\""},
        {R"([{"time": -1, "type": "key", "key": "A", "action": "down"}])", "must not be negative"},
        {R"([{"time": 0, "type": "key", "key": "A", "action": "down"}, {"time": 1, "type": "tuch"}])",
         "event 1: unknown type \"tuch\""},
        {R"([{"time": 0, "type": "key", "key": "Hyper", "action": "down"}])", "unknown key \"Hyper\""},
        {R"([{"time": 0, "type": "key", "key": "A", "action": "hold"}])", "unknown key action"},
        {R"([{"time": 0, "type": "touch", "phase": "began"}])", "needs a \"position\""},
        {R"([{"time": 0, "type": "touch", "phase": "wiggle", "position": [0, 0]}])", "unknown touch phase"},
        {R"([{"time": 0, "type": "mouse", "action": "down", "button": 5}])", "\"button\" must be 0, 1 or 2"},
        {R"([{"time": 0, "type": "mouse", "action": "move"}])", "needs a \"position\""},
        {R"([{"time": 0, "type": "mouse", "action": "down", "position": "here"}])", "\"position\" must be"},
        {"[{", "not valid JSON"},
    };
    for (const Case& c : cases) {
        try {
            InputScript::Parse(c.text, "events.json");
            // Reached only when Parse does not throw. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // rfind with position 0 can match only at the very start, so the message has to begin
            // with the name passed to Parse.
            EXPECT_EQ(std::string(e.what()).rfind("events.json", 0), 0u) << e.what();
        }
    }
}

TEST(InputScriptTest, LoadsFilesAndSortsByTimeKeepingFileOrderForTies) {
    test::TempDir dir;
    const auto file = dir.path() / "input.json";
    // The stream is a temporary that closes at the end of the statement, so the file is fully
    // written before LoadFile opens it.
    std::ofstream(file) << R"([
        {"time": 2, "type": "mouse", "action": "click", "position": [1, 2]},
        {"time": 1, "type": "key", "key": "A", "action": "down"},
        {"time": 1, "type": "key", "key": "B", "action": "down"}])";
    InputScript script = InputScript::LoadFile(file);
    // Three entries give four events, because the click becomes a down and an up. Sorted, they are
    // A and B at 1 in file order, then the click's two halves at 2.
    ASSERT_EQ(script.Events().size(), 4u);
    EXPECT_EQ(script.Events()[0].key, KeyCode::A);
    EXPECT_EQ(script.Events()[1].key, KeyCode::B);
    EXPECT_EQ(script.Events()[2].kind, InputEvent::Kind::MouseDown);
    EXPECT_EQ(script.Events()[3].kind, InputEvent::Kind::MouseUp);
    EXPECT_DOUBLE_EQ(script.Duration(), 2);
    EXPECT_THROW(InputScript::LoadFile(dir.path() / "missing.json"), std::runtime_error);
}

TEST(KeyCodeTest, NamesAndNumbersAreThePlatforms) {
    EXPECT_EQ(static_cast<int>(KeyCode::Escape), 27);
    EXPECT_EQ(static_cast<int>(KeyCode::A), 97);
    EXPECT_EQ(static_cast<int>(KeyCode::UpArrow), 273);
    EXPECT_EQ(eng::KeyCodeFromName("alpha3"), KeyCode::Alpha3);
    EXPECT_EQ(eng::KeyCodeFromName("3"), KeyCode::Alpha3);
    EXPECT_EQ(eng::KeyCodeFromName("up"), KeyCode::UpArrow);
    EXPECT_EQ(eng::KeyCodeFromName("F12"), KeyCode::F12);
    // An empty name gives no value rather than some default key.
    EXPECT_FALSE(eng::KeyCodeFromName("").has_value());
    EXPECT_EQ(eng::KeyCodeName(KeyCode::Menu), "Menu");
}

// Records the pointer messages its object gets.
class PointerProbe : public eng::Behaviour {
  public:
    std::vector<std::string> heard;
};

TEST_F(InputTest, ClicksOnCollidersSendPointerMessages) {
    eng::RegisterRenderTypes();
    eng::RegisterPhysicsTypes();
    auto& info = eng::TypeRegistry::Instance().Register<PointerProbe>("InputTestPointerProbe");
    for (const char* m : {"OnMouseDown", "OnMouseUp", "OnMouseUpAsButton"})
        info.messages[m] = [m](eng::Component& c, const eng::MessageArg&) {
            static_cast<PointerProbe&>(c).heard.push_back(m);
        };

    // A 200 by 100 screen puts its centre at (100, 50), where the camera looks straight along +z
    // at the box 10 units away.
    eng::Screen::width = 200;
    eng::Screen::height = 100;
    auto* cam = eng::GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<eng::Camera>();
    auto* box = eng::GameObject::Create("Box");
    box->transform()->SetPosition({0, 0, 10});
    box->AddComponent<eng::BoxCollider>();
    auto* probe = box->AddComponent<PointerProbe>();

    // Press in the middle, release in the middle: a click. Press in the middle, release at the
    // corner: only down and up.
    Input::Play(InputScript::Parse(R"([
        {"time": 0, "type": "mouse", "action": "click", "position": [100, 50]},
        {"time": 0.1, "type": "mouse", "action": "down", "position": [100, 50]},
        {"time": 0.2, "type": "mouse", "action": "up", "position": [0, 0]}])"));
    // Three frames reach 0.06: enough for both halves of the click, but short of the second press
    // at 0.1.
    world.Step(3);
    EXPECT_EQ(probe->heard, (std::vector<std::string>{"OnMouseDown", "OnMouseUp", "OnMouseUpAsButton"}));
    probe->heard.clear();
    world.Step(10);
    // OnMouseUp goes to the box that was pressed, although the pointer is now in the corner.
    // OnMouseUpAsButton needs the release to be over the box as well.
    EXPECT_EQ(probe->heard, (std::vector<std::string>{"OnMouseDown", "OnMouseUp"}));
    // The screen size is static too, so it is set again for later tests.
    eng::Screen::width = 1280;
    eng::Screen::height = 720;
}

}  // namespace
