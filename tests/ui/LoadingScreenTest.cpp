/*
 * Tests the loading screen shown at start: the sizes it computes, the fading logo, the message box
 * and the changing pictures, along with a few label and hot-asset components. The fixture builds
 * the objects by hand under an inactive root, fills in the references and then activates the root.
 * From there the tests advance a simulated world in steps of 0.1 seconds and look at the resulting
 * state. The picture test also sets up static state in HotResManager, which it resets before and
 * after use.
 */
#include <gtest/gtest.h>

#include "engine/assets/BundleWriter.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/device/Application.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/ui/LoadingScreen.hpp"
#include "src/ui/UIHotAssets.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"
#include "tests/engine/assets/AssetTestData.hpp"

namespace {

TEST(ScreenFittingSizes, VirtualHeightAndPicture) {
    struct Case {
        int w, h, virtualHeight, picW, picH;
    };
    // At 2340x1080 the virtual width is 2340 * 720 / 1080 = 1560, wider than 1280, so the picture
    // grows to 1561, and 1561 * 9 / 16 gives the height 878. At 1024x768 the virtual width is 960,
    // which 1280x720 already covers. In portrait the virtual height is the screen's own height.
    const Case cases[] = {{1920, 1080, 720, 1280, 720},
                          {2340, 1080, 720, 1561, 878},
                          {720, 1280, 1280, 1280, 720},
                          {1080, 1920, 1920, 1280, 720},
                          // Wider than 1280 in portrait: not 0 (1280 div 1440), its own height.
                          {1440, 2560, 2560, 1280, 720},
                          {1024, 768, 720, 1280, 720}};
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenFitting::VirtualHeight(c.w, c.h), c.virtualHeight) << c.w << "x" << c.h;
        EXPECT_EQ(ScreenFitting::PictureSize(c.w, c.h), std::make_pair(c.picW, c.picH)) << c.w << "x" << c.h;
    }
}

class LoadingScreen : public ::testing::Test {
  protected:
    // A step of 0.1 seconds, which the step counts in the tests rely on.
    test::TestWorld world{0.1};
    ScreenFitting* screen = nullptr;
    eng::GameObject* logic = nullptr;
    eng::GameObject* logo = nullptr;
    eng::GameObject* box = nullptr;
    eng::GameObject* btn1 = nullptr;
    eng::GameObject* btn2 = nullptr;

    // Builds the tree with its root inactive and activates it last, so the screen component comes
    // to life with its references already set.
    void SetUp() override {
        eng::RegisterUITypes();
        logic = eng::GameObject::Create("logic");
        // Starts inactive because the logo test checks that the screen is what switches it on.
        logic->SetActive(false);
        auto* root = eng::GameObject::Create("loading");
        root->SetActive(false);
        auto child = [&](const char* name) {
            auto* go = eng::GameObject::Create(name);
            go->transform()->SetParent(root->transform());
            return go;
        };
        logo = child("logo");
        logo->AddComponent<eng::UIWidget>();
        auto* picture = child("picture");
        picture->AddComponent<eng::UITexture>();
        box = child("box");
        box->SetActive(false);
        btn1 = child("btn1");
        btn1->AddComponent<eng::UIButton>();
        btn2 = child("btn2");
        btn2->AddComponent<eng::UIButton>();
        screen = root->AddComponent<ScreenFitting>();
        screen->echoToStdout = false;
        screen->logicObj = logic;
        // The order matters to the tests: index 0 is the logo, and the picture test takes index 1
        // as the picture.
        screen->selfComps = {logo, picture};
        screen->msgBoxObj = box;
        screen->msgBoxText = child("text")->AddComponent<eng::UILabel>();
        screen->msgBoxBtn1 = btn1;
        screen->msgBoxBtn2 = btn2;
        root->SetActive(true);
    }
};

TEST_F(LoadingScreen, LogoFadesThenTheLogicObjectStarts) {
    world.Step(5);  // 0.5 s: the logo stands
    EXPECT_FLOAT_EQ(logo->GetComponent<eng::UIWidget>()->alpha, 1.f);
    world.Step(6);  // about 1.1 s: fading
    EXPECT_LT(logo->GetComponent<eng::UIWidget>()->alpha, 0.7f);
    EXPECT_FALSE(logic->activeSelf());
    // The logic object must still be inactive during the fade, and be active with the logo hidden
    // once the screen reports itself initialised.
    ASSERT_TRUE(world.StepUntil([&] { return screen->IsInited(); }, 20));
    EXPECT_TRUE(logic->activeSelf());
    EXPECT_FALSE(logo->activeSelf());
    EXPECT_EQ(logo->GetLayer(), ScreenFitting::kLoadingLayer);
}

TEST_F(LoadingScreen, MessageBoxButtonsAndASecondShowIgnored) {
    screen->ShowMsgBox("first", 2);
    // Ignored because the first box is still open: the text stays "first" and the second button
    // stays visible, although this call asks for one button.
    screen->ShowMsgBox("second", 1);
    EXPECT_EQ(screen->msgBoxText->text(), "first");
    EXPECT_TRUE(btn2->activeSelf());
    // With two buttons the first moves aside to x = 102; with one it stands at 0, as checked
    // further down.
    EXPECT_EQ(btn1->transform()->GetLocalPosition().x, 102.f);
    EXPECT_EQ(screen->GetMsgBoxSel(), 0);
    btn2->GetComponent<eng::UIButton>()->Click();
    // The selection outlives the closed box and goes back to 0 when the next box is shown.
    EXPECT_EQ(screen->GetMsgBoxSel(), 2);
    EXPECT_FALSE(box->activeSelf());
    screen->ShowMsgBox("one button", 1);
    EXPECT_EQ(screen->GetMsgBoxSel(), 0);
    EXPECT_FALSE(btn2->activeSelf());
    EXPECT_EQ(btn1->transform()->GetLocalPosition().x, 0.f);
    ScreenFittingView view(screen);
    view.SetTip("[00FF00]50%[-] done");
    EXPECT_EQ(screen->textLabel.Get(), nullptr);  // no label: the tip goes nowhere, safely
}

TEST(UIHotAssetsTest, ASpriteWithAnAtlasKeepsItAndAMissingFontLogs) {
    test::TestWorld world;
    RegisterUIHotAssets();
    auto* go = eng::GameObject::Create("w");
    // Inactive while the components are added, so that atlasName and fontPath are set before the
    // object is activated.
    go->SetActive(false);
    auto* sprite = go->AddComponent<eng::UISprite>();
    auto atlas = std::make_shared<eng::PrefabAsset>("mine", nlohmann::json::object());
    sprite->atlas = atlas;
    auto* hot = go->AddComponent<UIHotSprite>();
    hot->atlasName = "UI/Atlas/Common";
    auto* label = go->AddComponent<eng::UILabel>();
    go->AddComponent<UIHotFont>()->fontPath = "font/none";
    go->SetActive(true);
    // The sprite's own atlas wins over the one named by atlasName. The missing font leaves the
    // label without one and is logged exactly once.
    EXPECT_EQ(sprite->atlas, atlas);
    EXPECT_EQ(label->bitmapFont, nullptr);
    EXPECT_EQ(world.Logs().Count("here font/none"), 1);
}

TEST(UILabelTest, PlainTextDropsColourMarkup) {
    test::TestWorld world;
    auto* go = eng::GameObject::Create("l");
    auto* label = go->AddComponent<eng::UILabel>();
    // Colour codes and their closing "[-]" disappear, the line break stays, and "[x]" stays
    // because it is no colour code.
    label->SetText("[E71F19]剩余[-]\n[8CFF68]ok[-] [x]");
    EXPECT_EQ(label->PlainText(), "剩余\nok [x]");
}

// The rotation opens a built-in picture under the name the name map gives it.
TEST_F(LoadingScreen, RotatedPicturesOpenBuiltInFilesUnderTheirMappedNames) {
    test::TempDir app{"vorui-app"};
    test::TempDir data{"vorui-data"};
    eng::Application::appDir = app.path();
    eng::Application::dataDir = data.path();
    HotResManager::Reset();
    // Three names have to fit together: the list entry "loading2", the resource
    // "image_loading2.png" mapped to c0ffee.dat, and the entry "loading2.png" inside that bundle.
    HotResManager::Item item;
    item.name = "image_loading2.png";
    HotResManager::items_.Add(item);
    HotResManager::abcodes_["image_loading2.png"] = "c0ffee.dat";
    ASSERT_TRUE(eng::BundleWriter::WriteEntries({{"loading2.png", assettest::Png(2, 2)}},
                                                app / "StreamingAssets/c0ffee.dat"));
    // With two entries and the last one never picked, the choice is always "loading2", so the
    // result doesn't depend on chance.
    screen->loadingPicList = {"loading2", "never"};  // the last name is never picked
    screen->loadingPicChangeInterval = 0.5f;
    auto* picture = screen->selfComps[1]->GetComponent<eng::UITexture>();
    EXPECT_TRUE(world.StepUntil([&] { return picture->mainTexture != nullptr; }, 20));
    EXPECT_FALSE(world.Logs().Contains("找不到替换的loading图片"));
    // The maps are static and would otherwise carry this entry into later tests.
    HotResManager::Reset();
}

}  // namespace
