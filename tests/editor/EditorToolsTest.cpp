/*
 * Checks the editor's selection frame and the animation event handlers of HeroSelect. The frame
 * tests go from the pure colour choice, through a frame with neither camera nor target, to one
 * placed around a projected bounding box with known numbers. The last test sends animation events
 * as messages and observes their effect in the script state and in the object's audio sources.
 * Types are registered first wherever components are created by name.
 */
#include <gtest/gtest.h>

#include "engine/anim/AnimationEvent.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/device/Application.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Visibility.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "src/editor/EditorTypes.hpp"
#include "src/editor/HeroSelect.hpp"
#include "src/editor/UISelectOnPlace.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/LuaResLoader.hpp"
#include "support/TestWorld.hpp"

namespace {

TEST(UISelectOnPlaceColours, SelectionWinsThenTriggerThenBatch) {
    // The yellow is 235/255 and 4/255 written out as floats, because the colours are compared
    // directly against these values.
    const eng::Color yellow{1, 0.92156863f, 0.015686275f, 1}, red{1, 0, 0, 1}, white{1, 1, 1, 1};
    struct Case {
        bool isSelect;
        int batch;
        bool isTrigger;
        eng::Color expected;
    };
    // The rows are ordered by precedence. The first is selected, in a batch and a trigger at once
    // and must be yellow; a trigger in batch 2 is red, not blue. Only batches 1 to 4 have a colour
    // of their own, so 0, 5 and -1 fall back to white.
    const Case cases[] = {{true, 1, true, yellow},         {true, 0, false, yellow},
                          {false, 2, true, red},           {false, 1, false, {0, 1, 0, 1}},
                          {false, 2, false, {0, 0, 1, 1}}, {false, 3, false, {0, 1, 1, 1}},
                          {false, 4, false, {1, 0, 1, 1}}, {false, 0, false, white},
                          {false, 5, false, white},        {false, -1, false, white}};
    for (const Case& c : cases) {
        const eng::Color got = UISelectOnPlace::SelectColor(c.isSelect, c.batch, c.isTrigger);
        EXPECT_EQ(got, c.expected) << c.isSelect << " " << c.batch << " " << c.isTrigger;
    }
}

TEST(UISelectOnPlaceFrame, MarkerHiddenAtCreationShownForTheCurrentObject) {
    test::TestWorld world;
    RegisterEditorTypes();
    auto* frame = eng::GameObject::Create("frame");
    frame->AddComponent<eng::UISprite>();
    // The marker has to be a child before UISelectOnPlace is added, since it is expected to be
    // hidden as soon as that component exists.
    auto* marker = eng::GameObject::Create("IsCurrent");
    marker->transform()->SetParent(frame->transform());
    marker->AddComponent<eng::UISprite>();
    auto* select = frame->AddComponent<UISelectOnPlace>();
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_EQ(select->select_sprite_, frame->GetComponent<eng::UISprite>());
    const eng::Vector3 before = frame->transform()->GetLocalPosition();
    // The target is null, so there is nothing to frame, but marker and colour are still updated.
    // Cyan is the colour of batch 3.
    select->SetSelect(nullptr, false, true, 3, false);  // no camera, no root: not moved
    EXPECT_EQ(frame->transform()->GetLocalPosition(), before);
    EXPECT_TRUE(marker->activeSelf());
    EXPECT_EQ(select->color, (eng::Color{0, 1, 1, 1}));
    for (const char* name :
         {"UIMapEditor", "UIMapEditorProxy", "UITriggerOnPlace", "UITriggerOverview", "UITriggerOverviewItem",
          "UIPuppetOnPlace", "TriggerOnPlace", "PuppetOnPlace", "HeroSelect"})
        EXPECT_NE(frame->AddComponent(name), nullptr) << name;
}

// Returns bounds set by the test, so the projection can be worked out by hand without a mesh.
class BoxRenderer : public eng::Renderer, public eng::VisibilitySource {
  public:
    eng::Bounds box;
    bool GetWorldBounds(eng::Bounds& out) const override {
        out = box;
        return true;
    }
    eng::Behaviour& VisibilityOwner() override { return *this; }
};

TEST(UISelectOnPlaceFrame, FramesTheScreenBoundsOfTheFirstRenderer) {
    test::TestWorld world;
    eng::Screen::width = 1280;
    eng::Screen::height = 720;
    auto* camGo = eng::GameObject::Create("cam");
    camGo->SetTag("MainCamera");
    camGo->transform()->SetPosition(eng::Vector3(0, 0, -10));
    auto* cam = camGo->AddComponent<eng::Camera>();
    cam->orthographic = true;
    // The orthographic size is half the visible height, so 10 units fill 720 pixels.
    cam->orthographicSize = 5;  // 72 pixels a unit
    auto* target = eng::GameObject::Create("puppet");
    auto* body = eng::GameObject::Create("body");
    // The renderer sits on a child, while SetSelect below is given the parent, so it has to be
    // found through the hierarchy.
    body->transform()->SetParent(target->transform());
    body->AddComponent<BoxRenderer>()->box = eng::Bounds(eng::Vector3(1, 0, 0), eng::Vector3(2));

    auto* root = eng::GameObject::Create("root");
    root->AddComponent<eng::UIRoot>()->manualHeight = 1440;  // two virtual pixels a screen pixel
    auto* frame = eng::GameObject::Create("frame");
    frame->transform()->SetParent(root->transform());
    auto* sprite = frame->AddComponent<eng::UISprite>();
    auto* select = frame->AddComponent<UISelectOnPlace>();
    select->SetSelect(target->transform(), true, false, 0, false);
    const eng::Vector3 p = frame->transform()->GetLocalPosition();
    // The box is centred at x = 1, which is 72 screen pixels right of the middle. At two virtual
    // pixels each, that gives 144.
    EXPECT_NEAR(p.x, 144, 0.01);
    EXPECT_NEAR(p.y, 0, 0.01);
    // The corners lie 12 and 8 units in front of the camera: the midpoint's depth is kept (scaled).
    EXPECT_NEAR(p.z, 20, 0.01);
    EXPECT_EQ(sprite->width, 288);
    EXPECT_EQ(sprite->height, 288);
}

TEST(HeroSelectEvents, EndRunsTheNamedScriptFunctionAndSoundsReuseFreeSources) {
    test::TestWorld world;
    RegisterEditorTypes();
    LuaResLoader::ResetConfiguration();
    LuaManager::Instance().Create();
    // The handler builds the function's name from the event's text, here attack. In Lua
    // select('#', ...) counts nil arguments too, so 0 means the function was called with no
    // argument at all.
    LuaManager::Instance().DoString(
        "UIActor = { OnAnimationattackEnd = function(...) ended = select('#', ...) end }");
    auto* model = eng::GameObject::Create("model");
    model->AddComponent<HeroSelect>();
    // The event lives on the stack and is passed by pointer. That works because SendMessage runs
    // the handler before it returns. The cast gives the message argument the base type that it
    // carries.
    eng::AnimationEvent end("OnAnimationEnd", 0, 0, 0, "attack");
    model->SendMessage("OnAnimationEnd", eng::MessageArg(static_cast<eng::Object*>(&end)));
    EXPECT_EQ(LuaManager::Instance().DoString("return ended").front().ToInt(), 0);
    EXPECT_EQ(HeroSelect::EndFunctionName("attack"), "UIActor.OnAnimationattackEnd");

    // Having a clip is what marks this source as taken. The sound event has to leave it alone and
    // add a second source.
    auto* busy = model->AddComponent<eng::AudioSource>();
    busy->clip = std::make_shared<eng::AudioClip>("busy", 1, 44100, 100);
    eng::AnimationEvent sound("OnAnimationSound", 0, 0, 1, "step");
    model->SendMessage("OnAnimationSound", eng::MessageArg(static_cast<eng::Object*>(&sound)));
    auto sources = model->GetComponents<eng::AudioSource>();
    ASSERT_EQ(sources.size(), 2u);  // the busy one kept its clip; a new one was added
    EXPECT_TRUE(sources[1]->loop);
    EXPECT_EQ(sources[1]->spread, 360);
    EXPECT_EQ(sources[1]->rolloffMode, eng::AudioRolloffMode::Linear);
    EXPECT_FALSE(sources[1]->playOnAwake);
    LuaManager::DestroyInstance();
}

}  // namespace
