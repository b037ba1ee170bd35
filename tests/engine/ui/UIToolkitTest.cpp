/*
 * Plays touches into a test world and checks what the UI makes of them: which widget receives a
 * press or click, what toggles, scroll views and labels do, and when a touch passes through to the
 * 3D world. The fixture builds a root on a 1280 x 720 screen; its widgets write what they hear
 * into `events`, which the tests compare in order. Touches are queued with times relative to now
 * and take effect only as the world steps. Screen, input and UI camera are static state shared by
 * the tests, so SetUp puts them back before each one. The label tests need no touches and use a
 * bare world.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.hpp"
#include "engine/device/Application.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/physics/PrimitiveColliders.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/UIEvents.hpp"
#include "engine/ui/UIScroll.hpp"
#include "engine/ui/UITweens.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "support/TestWorld.hpp"

namespace {

using eng::Vector2;
using eng::Vector3;

// A 1280x720 screen under a root of the same virtual height: one virtual pixel per screen pixel,
// the screen centre at the world origin.
class UIToolkit : public ::testing::Test {
  protected:
    // Constructed with the fixture, before SetUp runs, so there is a world for the root object to
    // be created in.
    test::TestWorld world{0.02};
    eng::GameObject* root = nullptr;
    std::vector<std::string> events;

    // The screen size is set anew each time because it is static and one test doubles it. Input is
    // emptied before it is installed, so that nothing queued by an earlier test arrives in this
    // one.
    void SetUp() override {
        eng::Screen::width = 1280;
        eng::Screen::height = 720;
        eng::RegisterUIToolkitTypes();
        eng::Input::Reset();
        eng::Input::Install();
        eng::UICamera::Install();
        root = eng::GameObject::Create("UI Root");
        root->AddComponent<eng::UIRoot>()->manualHeight = 720;
    }
    // The static input and UI camera outlive the fixture, so they are cleared here and not left
    // for a test that does not use it.
    void TearDown() override {
        eng::Input::Reset();
        eng::UICamera::Reset();
    }

    // Makes a sprite that records its presses and clicks. The listener also makes it a receiver of
    // touches: a sprite without one is passed over. Without a parent it hangs on the root. `pos`
    // is its centre in virtual pixels from the screen's centre.
    eng::GameObject* Widget(const char* name, Vector3 pos, int w, int h, int depth,
                            eng::GameObject* parent = nullptr) {
        auto* go = eng::GameObject::Create(name);
        go->transform()->SetParent((parent ? parent : root)->transform());
        go->transform()->SetLocalPosition(pos);
        auto* widget = go->AddComponent<eng::UISprite>();
        widget->width = w;
        widget->height = h;
        widget->depth = depth;
        auto* l = eng::UIEventListener::Get(go);
        // The callbacks keep the pointer `name` and not a copy of the text, so it has to outlive
        // the widget; string literals do.
        l->onClick = [this, name](eng::GameObject*) { events.push_back(std::string("click ") + name); };
        l->onPress = [this, name](eng::GameObject*, bool down) {
            events.push_back(std::string(down ? "down " : "up ") + name);
        };
        return go;
    }

    // Plays an input script whose times count from now.
    void Play(const std::string& json, int frames) {
        // Returns after the given number of steps, which must be enough to reach the script's last
        // event, or the caller checks too early.
        eng::InputScript script = eng::InputScript::Parse(json);
        for (eng::InputEvent e : script.Events()) {
            // Without the shift, a second script in the same test would carry times that have
            // already passed. The event is a copy, so the parsed script keeps its own times.
            e.time += eng::Time::time;
            eng::Input::Queue(e);
        }
        world.Step(frames);
    }
    // The point is in screen pixels from the bottom left corner. The four frames are enough for
    // the press, the release and the click that one tap produces.
    void Tap(Vector2 p) {
        Play(R"([{"time": 0, "type": "touch", "phase": "tap", "position": [)" + std::to_string(p.x) + "," +
                 std::to_string(p.y) + "]}]",
             4);
    }
};

// On the screen "back" covers x 440 to 840 and "front" 690 to 790, so 740 lies in both and 540
// only in the first.
TEST_F(UIToolkit, TouchesReachTheTopWidgetUnderThePoint) {
    Widget("back", Vector3(0), 400, 400, 1);
    Widget("front", Vector3(100, 0, 0), 100, 100, 5);
    Tap(Vector2(740, 360));  // inside both: the deeper one takes it
    Tap(Vector2(540, 360));  // only the back one
    Tap(Vector2(10, 10));    // nothing there
    EXPECT_EQ(events, (std::vector<std::string>{"down front", "up front", "click front", "down back",
                                                "up back", "click back"}));
    // A touch that hits nothing still updates the last position. The world point is the distance
    // from the screen's centre: 10 - 640 = -630 and 10 - 360 = -350.
    EXPECT_EQ(eng::UICamera::lastTouchPosition, Vector2(10, 10));
    EXPECT_EQ(eng::UICamera::lastWorldPosition, Vector3(-630, -350, 0));
}

// The widget depths are set against the panel depths on purpose: 50 in the lower panel loses to 0
// in the higher one. The sprite at 99 would win inside that panel, but has no listener.
TEST_F(UIToolkit, PanelDepthOutranksWidgetDepthAndSpritesWithoutReceiversAreSkipped) {
    auto* low = eng::GameObject::Create("lowPanel");
    low->transform()->SetParent(root->transform());
    low->AddComponent<eng::UIPanel>()->depth = 1;
    auto* high = eng::GameObject::Create("highPanel");
    high->transform()->SetParent(root->transform());
    high->AddComponent<eng::UIPanel>()->depth = 2;
    Widget("inLow", Vector3(0), 200, 200, 50, low);
    Widget("inHigh", Vector3(0), 200, 200, 0, high);
    auto* decor = eng::GameObject::Create("decor");  // a sprite nobody listens to
    decor->transform()->SetParent(high->transform());
    decor->AddComponent<eng::UISprite>()->depth = 99;
    Tap(Vector2(640, 360));
    EXPECT_EQ(events, (std::vector<std::string>{"down inHigh", "up inHigh", "click inHigh"}));
    // One more than the highest panel depth in use, here 2.
    EXPECT_EQ(eng::UIPanel::NextUnusedDepth(), 3);
}

// Two widgets of the same depth under the point: the older one takes the touch, also after
// widgets made before and after them came and went.
TEST_F(UIToolkit, AnEvenTieGoesToTheOlderWidget) {
    auto* first = Widget("first", Vector3(0), 200, 200, 3);
    Widget("older", Vector3(0), 200, 200, 3);
    Widget("newer", Vector3(0), 200, 200, 3);
    // The first widget is gone, and a frame has passed, before "newest" is made. If ties were
    // settled by a reused place in a list instead of by age, the newcomer could come out ahead of
    // "older".
    eng::GameObject::Destroy(first);
    world.Step();
    Widget("newest", Vector3(0), 200, 200, 3);
    Tap(Vector2(640, 360));
    EXPECT_EQ(events, (std::vector<std::string>{"down older", "up older", "click older"}));
}

// The finger goes down at the centre of "a" (440 is 640 - 200) and is lifted at the centre of "b".
// The release is told to the widget that was pressed, "b" hears nothing, and neither gets a click.
// The last event has no position, so the touch ends where it had moved to.
TEST_F(UIToolkit, ReleaseOverAnotherObjectIsNoClick) {
    Widget("a", Vector3(-200, 0, 0), 100, 100, 1);
    Widget("b", Vector3(200, 0, 0), 100, 100, 1);
    Play(R"([{"time": 0, "type": "touch", "phase": "began", "id": 3, "position": [440, 360]},
             {"time": 0.05, "type": "touch", "phase": "moved", "id": 3, "position": [840, 360]},
             {"time": 0.1, "type": "touch", "phase": "ended", "id": 3}])",
         10);
    EXPECT_EQ(events, (std::vector<std::string>{"down a", "up a"}));
    // The id given in the script is kept, and can still be read after the finger is up.
    EXPECT_EQ(eng::UICamera::currentTouchID, 3);
}

// One tap has to reach three listeners: the toggle, its change callback and the global click hook.
TEST_F(UIToolkit, ClicksFlipTogglesAndReachComponentsAsMessages) {
    auto* go = Widget("toggle", Vector3(0), 100, 100, 1);
    auto* toggle = go->AddComponent<eng::UIToggle>();
    int changes = 0;
    toggle->onChange.push_back([&] { ++changes; });
    eng::GameObject* hooked = nullptr;
    eng::UICamera::clickHook = [&](eng::GameObject* g) { hooked = g; };
    Tap(Vector2(640, 360));
    // The hook is static and refers to a local variable, so it must be cleared before this
    // function returns.
    eng::UICamera::clickHook = nullptr;
    EXPECT_TRUE(toggle->value());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(hooked, go);
    toggle->Set(true);  // no change, no notice
    EXPECT_EQ(changes, 1);
}

TEST_F(UIToolkit, RootAdjustsPixelSizeToTheScreenHeight) {
    auto* r = root->GetComponent<eng::UIRoot>();
    // The factor is virtual pixels per screen pixel: a root 720 high on a 1080 high screen gives
    // 0.667.
    EXPECT_FLOAT_EQ(r->GetPixelSizeAdjustment(1080), 720.f / 1080.f);
    EXPECT_FLOAT_EQ(r->GetPixelSizeAdjustment(720), 1.f);
    // At 1440 the factor is 0.5 and the centre moves to (1280, 720). The size is changed after
    // SetUp built the root, so the mapping has to follow the current screen.
    eng::Screen::height = 1440;
    eng::Screen::width = 2560;
    Widget("w", Vector3(100, 0, 0), 100, 100, 1);
    // 100 virtual pixels right of centre are 200 screen pixels.
    Tap(Vector2(1280 + 200, 720));
    // Down, up and click: the tap landed on the widget.
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(eng::UICamera::lastWorldPosition, Vector3(100, 0, 0));
}

TEST(UILabelLayout, CharacterIndexSkipsMarkupAndFindsLinks) {
    test::TestWorld world;
    auto* go = eng::GameObject::Create("label");
    auto* label = go->AddComponent<eng::UILabel>();
    label->width = 200;
    label->height = 40;
    label->fontSize = 20;  // 10 pixels a character, 20 a line
    label->font = eng::FontMetrics::Monospace();
    // Positions are byte offsets into this marked-up text. The colour tag takes bytes 0 to 7, so
    // 'G' is 8; "Go", the closing tag and the space reach 13, the link tag fills 14 to 26, and 'B'
    // is 27. On the screen the tags take no room, so 'B' is in column 3.
    label->SetText("[ff0000]Go[-] [url=shop:12]Buy[/url]\nEnd");
    // Characters sit from the top left corner (-100, 20).
    auto at = [](int column, int line) { return Vector3(-100 + column * 10 + 5, 20 - line * 20 - 5, 0); };
    EXPECT_EQ(label->GetCharacterIndexAtPosition(at(0, 0)), 8);   // 'G'
    EXPECT_EQ(label->GetCharacterIndexAtPosition(at(3, 0)), 27);  // 'B'
    EXPECT_EQ(label->GetUrlAtPosition(at(3, 0)), "shop:12");
    EXPECT_EQ(label->GetUrlAtPosition(at(5, 0)), "shop:12");
    EXPECT_EQ(label->GetUrlAtPosition(at(0, 0)), "");
    EXPECT_EQ(label->GetUrlAtPosition(at(0, 1)), "");  // "End" is past the link
    // Column 9 is inside the label but past the end of "Go Buy", and the next point is left of the
    // label: both give -1.
    EXPECT_EQ(label->GetCharacterIndexAtPosition(at(9, 0)), -1);
    EXPECT_EQ(label->GetCharacterIndexAtPosition(Vector3(-150, 0, 0)), -1);
    // Only the colour tags are removed; the link tags stay.
    EXPECT_EQ(label->PlainText(), "Go [url=shop:12]Buy[/url]\nEnd");
}

// Columns count characters while the returned index counts bytes, so the two drift apart after a
// character of several bytes.
TEST(UILabelLayout, EachCharacterTakesOneColumnWhateverItsBytes) {
    test::TestWorld world;
    auto* label = eng::GameObject::Create("label")->AddComponent<eng::UILabel>();
    label->width = 200;
    label->height = 40;
    label->fontSize = 20;  // 10 pixels a column
    label->font = eng::FontMetrics::Monospace();
    auto at = [](int column) { return Vector3(-100 + column * 10 + 5, 15, 0); };
    struct Case {
        const char* text;
        int column;
        int index;  // byte offset of the character in the text
        const char* url;
    };
    // In the first case the character takes 3 bytes and the link tag 12, so 'X' is column 1 but
    // byte 15. In the fourth, 2 and 4 bytes come before 'z', which is column 2 and byte 6.
    const Case cases[] = {
        {"\xe4\xb8\xad[url=shop:1]X[/url]", 1, 15, "shop:1"},  // a three-byte character
        {"\xe4\xb8\xad\xe6\x96\x87"
         "ab",
         2, 6, ""},
        {"\xc3\xa9\xf0\x9f\x98\x80z", 1, 2, ""},  // two and four bytes
        {"\xc3\xa9\xf0\x9f\x98\x80z", 2, 6, ""},
        {"\xe4\xb8\xad", 1, -1, ""},  // past the last character
    };
    for (const Case& c : cases) {
        label->SetText(c.text);
        EXPECT_EQ(label->GetCharacterIndexAtPosition(at(c.column)), c.index)
            << c.text << " column " << c.column;
        EXPECT_EQ(label->GetUrlAtPosition(at(c.column)), c.url) << c.text;
    }
}

TEST(UILabelLayout, ResizeHeightGrowsTheLabelAndItsCollider) {
    test::TestWorld world;
    auto* go = eng::GameObject::Create("label");
    auto* label = go->AddComponent<eng::UILabel>();
    label->width = 100;  // ten characters a line
    label->fontSize = 20;
    label->font = eng::FontMetrics::Monospace();
    label->overflowMethod = eng::UILabel::Overflow::ResizeHeight;
    label->autoResizeBoxCollider = true;
    // Added before the text is set, so it is already there when the label grows.
    auto* box = go->AddComponent<eng::BoxCollider>();
    label->SetText("0123456789abcde\nx");
    // The first 15 characters need two lines of ten and the line break starts a third: 3 x 20 =
    // 60.
    EXPECT_EQ(label->height, 60);
    EXPECT_EQ(box->size, Vector3(100, 60, 1));
}

// The finger moves 40 to the left and 20 up, and only the horizontal part is followed. The drag
// starts on an item inside the view, which passes it on through its own component.
TEST_F(UIToolkit, DragScrollElementsMoveTheirViewAlongItsAxis) {
    auto* viewGo = eng::GameObject::Create("view");
    viewGo->transform()->SetParent(root->transform());
    auto* panel = viewGo->AddComponent<eng::UIPanel>();
    auto* view = viewGo->AddComponent<eng::UIScrollView>();
    view->movement = eng::UIScrollView::Movement::Horizontal;
    auto* item = Widget("item", Vector3(0), 200, 200, 1, viewGo);
    item->AddComponent<eng::UIDragScrollView>();
    Play(R"([{"time": 0, "type": "touch", "phase": "began", "position": [640, 360]},
             {"time": 0.05, "type": "touch", "phase": "moved", "position": [600, 380]},
             {"time": 0.1, "type": "touch", "phase": "ended"}])",
         10);
    EXPECT_EQ(viewGo->transform()->GetLocalPosition(), Vector3(-40, 0, 0));
    // The clip offset moves against the view by the same amount, so the visible window stays where
    // it was while the content slides under it.
    EXPECT_EQ(panel->clipOffset, Vector2(40, 0));
}

TEST_F(UIToolkit, DragAmountPlacesTheClipRegionOverTheContent) {
    auto* viewGo = eng::GameObject::Create("view");
    viewGo->transform()->SetParent(root->transform());
    auto* panel = viewGo->AddComponent<eng::UIPanel>();
    panel->clipSize = Vector2(300, 132);
    auto* view = viewGo->AddComponent<eng::UIScrollView>();
    view->movement = eng::UIScrollView::Movement::Vertical;
    auto* content = eng::GameObject::Create("content");
    content->transform()->SetParent(viewGo->transform());
    // The content's centre is at -234, so its 600 pixels run from 66 down to -534, while the clip
    // region runs from 66 to -66.
    content->transform()->SetLocalPosition(Vector3(0, 66 - 300, 0));  // top edge at the clip's top
    content->AddComponent<eng::UIWidget>()->height = 600;
    content->GetComponent<eng::UIWidget>()->width = 300;
    view->SetDragAmount(0.5f, 1);
    // Dragged to the end, the clip's bottom has to go from -66 to -534: -468, the content's height
    // less the clip's, 600 - 132. The view rises by the same 468.
    EXPECT_NEAR(panel->clipOffset.y, -468, 1e-3);
    EXPECT_NEAR(viewGo->transform()->GetLocalPosition().y, 468, 1e-3);
    view->SetDragAmount(0.5f, 0);
    EXPECT_NEAR(panel->clipOffset.y, 0, 1e-3);
    EXPECT_NEAR(viewGo->transform()->GetLocalPosition().y, 0, 1e-3);
    // Returns both amounts as last set, though the view moves only vertically.
    EXPECT_EQ(view->dragAmount(), Vector2(0.5f, 0));
}

// The spring moves the panel, and the clip offset has to run the opposite way all along, ending at
// 432 for a panel at -432.
TEST_F(UIToolkit, SpringPanelEasesToItsTargetAndKeepsTheClipInPlace) {
    auto* go = eng::GameObject::Create("panel");
    auto* panel = go->AddComponent<eng::UIPanel>();
    bool done = false;
    eng::SpringPanel::Begin(go, Vector3(-432, 0, 0), 8)->onFinished = [&] { done = true; };
    // Steps until the callback fires, 500 steps at the most. This is an assertion because the
    // checks below mean nothing while the panel is still moving.
    ASSERT_TRUE(world.StepUntil([&] { return done; }, 500));
    // Compared exactly: an easing only comes near its target, so the spring must set the final
    // position itself.
    EXPECT_EQ(go->transform()->GetLocalPosition(), Vector3(-432, 0, 0));
    EXPECT_NEAR(panel->clipOffset.x, 432, 1e-3);
    // The component stays on the object, but switches itself off when it arrives.
    EXPECT_FALSE(go->GetComponent<eng::SpringPanel>()->GetEnabled());
}

TEST_F(UIToolkit, ScaleTweenFinishesOnceAndDropsOneShotCallbacks) {
    auto* go = eng::GameObject::Create("tween");
    auto* tween = go->AddComponent<eng::TweenScale>();
    tween->from = Vector3(1);
    tween->to = Vector3(2);
    tween->duration = 0.1f;
    int always = 0, once = 0;
    tween->AddOnFinished([&] { ++always; });
    // The second argument makes the callback fire for one finish only; the one above has no such
    // flag and stays.
    tween->AddOnFinished([&] { ++once; }, true);
    world.Step(10);
    EXPECT_EQ(go->transform()->GetLocalScale(), Vector3(2));
    EXPECT_FALSE(tween->GetEnabled());
    // Goes back to `from` at once, without a step, and PlayForward then starts the second run.
    // After both runs the lasting callback has counted 2 and the one-shot 1.
    tween->ResetToBeginning();
    EXPECT_EQ(go->transform()->GetLocalScale(), Vector3(1));
    tween->PlayForward();
    world.Step(10);
    EXPECT_EQ(always, 2);
    EXPECT_EQ(once, 1);
}

}  // namespace

namespace {

// Stands for an object in the 3D world that can be clicked. It accepts any message whose name
// begins with OnMouse but counts only the one for a completed click.
class GroundClicks : public eng::Behaviour {
  public:
    int clicks = 0;
    bool OnMessage(std::string_view name, const eng::MessageArg&) override {
        if (name == "OnMouseUpAsButton") ++clicks;
        return name.starts_with("OnMouse");
    }
};

// The camera is 10 units up and turned 90 degrees to look straight down, so the ground lies behind
// the button as well as beside it. The two taps differ only in whether a widget is in the way.
TEST_F(UIToolkit, APressOnAWidgetDoesNotReachTheWorldBehindIt) {
    auto* cameraObject = eng::GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->AddComponent<eng::Camera>();
    cameraObject->transform()->SetPosition({0, 10, 0});
    cameraObject->transform()->SetEulerAngles({90, 0, 0});
    auto* ground = eng::GameObject::Create("Ground");
    ground->AddComponent<eng::BoxCollider>()->size = Vector3(100, 1, 100);
    auto* clicks = ground->AddComponent<GroundClicks>();
    Widget("button", Vector3(0), 200, 200, 1);
    Tap(Vector2(640, 360));  // on the button, over the ground
    EXPECT_EQ(clicks->clicks, 0);
    EXPECT_EQ(events.back(), "click button");
    // This is (360, 240) from the centre, well outside the button, which reaches 100 each way. It
    // also shows that the ground can be clicked at all, without which the zero above would prove
    // nothing.
    Tap(Vector2(1000, 600));  // the ground alone
    EXPECT_EQ(clicks->clicks, 1);
}

}  // namespace
