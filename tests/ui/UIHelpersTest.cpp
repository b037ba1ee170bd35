/*
 * Tests the interface helpers by playing touches into a simulated 1280x720 screen and checking the
 * widgets, and often the script variables, that result. One base fixture supplies the root and the
 * tap, swipe and label helpers; two derived fixtures add a scroll view with pages of unequal
 * length and a pager turned by swipes. Objects are built first, then the world is stepped or a
 * touch is played, then the outcome is read. Several tests run the same behaviour through Lua to
 * check the fields and methods that scripts can reach.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.hpp"
#include "engine/device/Application.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/physics/PrimitiveColliders.hpp"
#include "engine/ui/UIEvents.hpp"
#include "engine/ui/UIScroll.hpp"
#include "engine/ui/UITweens.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/LuaMonoBehavior.hpp"
#include "src/script/LuaResLoader.hpp"
#include "src/ui/SmoothPage.hpp"
#include "src/ui/StrecthFuntions.hpp"
#include "src/ui/UIDragPageScrollView.hpp"
#include "src/ui/UILabelRich.hpp"
#include "src/ui/UINotice.hpp"
#include "src/ui/UISmartPanel.hpp"
#include "src/ui/UISpringBack.hpp"
#include "src/ui/UITypes.hpp"
#include "support/TestWorld.hpp"
#include "ui/UIScriptFixture.hpp"

namespace {

using eng::Vector2;
using eng::Vector3;

// 1280x720 screen, one virtual pixel per screen pixel, the screen centre at the world origin.
class UIHelpers : public test::UIScriptFixture {
  protected:
    eng::GameObject* root = nullptr;

    UIHelpers() {
        root = eng::GameObject::Create("UI Root");
        root->AddComponent<eng::UIRoot>();
    }
    // The list of opened links is static, so it is emptied for the next test.
    ~UIHelpers() override { eng::Application::openedUrls.clear(); }

    // The position is set after the parent, so it is local to the parent.
    eng::GameObject* Child(const char* name, eng::GameObject* parent, Vector3 pos = Vector3(0)) {
        auto* go = eng::GameObject::Create(name);
        go->transform()->SetParent(parent->transform());
        go->transform()->SetLocalPosition(pos);
        return go;
    }
    // Takes screen pixels. With the origin at the centre, the world point (x, y) is tapped at (640
    // + x, 360 + y), the form most calls below use.
    void Tap(float x, float y) {
        Play(R"([{"time": 0, "type": "touch", "phase": "tap", "position": [)" + std::to_string(x) + "," +
                 std::to_string(y) + "]}]",
             4);
    }
    // Presses at fromX, moves once to toX and releases, all at half the screen's height. The
    // release carries no position, so toX is the last one given. The id tells fingers apart.
    void Swipe(int id, float fromX, float toX) {
        const std::string f = std::to_string(fromX), t = std::to_string(toX), i = std::to_string(id);
        Play(R"([{"time": 0, "type": "touch", "phase": "began", "id": )" + i + R"(, "position": [)" + f +
                 R"(, 360]}, {"time": 0.04, "type": "touch", "phase": "moved", "id": )" + i +
                 R"(, "position": [)" + t +
                 R"(, 360]}, {"time": 0.08, "type": "touch", "phase": "ended", "id": )" + i + "}]",
             6);
    }
    // A 200x40 label at the centre: characters 10 pixels wide from its top left (-100, 20).
    UILabelRich* RichLabel() {
        auto* go = Child("rich", root);
        auto* label = go->AddComponent<UILabelRich>();
        label->width = 200;
        label->height = 40;
        label->fontSize = 20;
        return label;
    }
};

TEST_F(UIHelpers, RichLabelLinkClickPassesKindAndValueToTheScripts) {
    // The outer parentheses keep just the first result of string.gsub, which also returns a count.
    // A formatter that returns two values is treated as an error, as the next test shows.
    Run(R"(UIRichText = {
        ParseRichTag = function(s) return (string.gsub(s, "{(.-)|(.-)}", "[url=%2]%1[/url]")) end,
        OnClickRichTextUrl = function(label, kind, value) clicked = {label.text, kind, value} end })");
    UILabelRich* label = RichLabel();
    label->SetText("{Buy|shop:12} now");
    EXPECT_EQ(label->text(), "[url=shop:12]Buy[/url] now");
    // The label starts at x = 540 and each character is 10 wide, so 15 pixels in is the second
    // character. Ten pixels above the centre lies in the upper half of the label, where its first
    // line is.
    Tap(640 - 100 + 15, 360 + 10);  // on the 'u' of Buy
    EXPECT_EQ(Eval("clicked[2]").ToString(), "shop");
    EXPECT_EQ(Eval("clicked[3]").ToString(), "12");
    EXPECT_EQ(Eval("clicked[1]").ToString(), "[url=shop:12]Buy[/url] now");
    Run("clicked = nil");
    // The visible text is "Buy now", without the markup, so 55 pixels in is the sixth character,
    // the "o" of "now".
    Tap(640 - 100 + 55, 360 + 10);  // on "now": outside the link
    EXPECT_TRUE(Eval("clicked == nil").ToBool());

    // A link target must have exactly two parts round one colon. Since clicked was set to nil
    // above, it shows whether either of these taps got through.
    label->SetText("{Go|shop:12:3}");  // three parts: not a link target
    Tap(640 - 100 + 5, 360 + 10);
    EXPECT_TRUE(Eval("clicked == nil").ToBool());
    label->SetText("{Go|shop}");  // one part
    Tap(640 - 100 + 5, 360 + 10);
    EXPECT_TRUE(Eval("clicked == nil").ToBool());
}

TEST_F(UIHelpers, RichLabelWithoutAWorkingFormatterGetsEmptyText) {
    // Goes through three states in turn: no formatter at all, one that returns two values, and one
    // that works. The first two log an error and leave the text empty instead of showing the raw
    // input.
    UILabelRich* label = RichLabel();
    label->SetText("hello");
    EXPECT_EQ(label->text(), "");
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, "UILabelRich.ParseRichTag parseFunc == null"));
    Run("UIRichText = { ParseRichTag = function(s) return s, 1 end }");
    label->SetText("hello");
    EXPECT_EQ(label->text(), "");
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, "UILabelRich.ParseRichTag result error"));
    Run("UIRichText = { ParseRichTag = function(s) return s .. '!' end }");
    // Assigning text from a script runs the same formatter as SetText, hence the added "!".
    Run("UILabelRich_set = function(l) l.text = 'via script' end");
    LuaManager::Instance().RunLuaFunction("UILabelRich_set",
                                          {script::LuaValue(static_cast<eng::Object*>(label))});
    EXPECT_EQ(label->text(), "via script!");
}

class SmoothPageTest : public UIHelpers {
  protected:
    eng::UIPanel* panel = nullptr;
    eng::UIScrollView* view = nullptr;
    SmoothPage* pages = nullptr;

    void SetUp() override {
        auto* viewGo = Child("view", root);
        panel = viewGo->AddComponent<eng::UIPanel>();
        // A clip 132 high round the centre puts its top edge at y = 66, where the pages start.
        panel->clipSize = Vector2(300, 132);
        view = viewGo->AddComponent<eng::UIScrollView>();
        view->movement = eng::UIScrollView::Movement::Vertical;
        auto* grid = Child("grid", viewGo);
        // Pages of 100, 200 and 300 stacked down from the clip's top edge (y = 66).
        float top = 66;
        // Positions are centres: the 100-high page lies at 66 - 50 = 16, the next at -34 - 100 =
        // -134, and the last at -234 - 150 = -384.
        for (int h : {100, 200, 300}) {
            auto* w = Child("page", grid, Vector3(0, top - static_cast<float>(h) / 2, 0))
                          ->AddComponent<eng::UISprite>();
            w->width = 300;
            w->height = h;
            top -= static_cast<float>(h);
        }
        // Added once the pages exist; the step then lets the component start before a test uses
        // it.
        pages = grid->AddComponent<SmoothPage>();
        world.Step();
    }
    // Steps until the scrolling has come to rest, and fails if it is still moving when the step
    // limit is reached.
    void Settle() {
        ASSERT_TRUE(world.StepUntil([&] { return !pages->moving(); }, 500));
    }
};

TEST_F(SmoothPageTest, PagesScrollByTheLengthsBeforeThem) {
    Settle();
    EXPECT_EQ(view->dragAmount(), Vector2(0.5f, 0));
    pages->PageDown();
    pages->PageDown();
    // Two pages down skips 100 + 200 = 300. The content is 600 long and 132 of it is visible, so
    // 468 can be scrolled and the amount is 300 / 468, about 0.64.
    EXPECT_FLOAT_EQ(pages->to_amount(), 300.f / 468.f);
    Settle();
    EXPECT_EQ(view->dragAmount().y, 300.f / 468.f);
    EXPECT_NEAR(panel->clipOffset.y, -300, 1e-3);

    pages->PageDown();  // past the last page: aims at the last one, the count runs on
    pages->PageDown();
    // Pages count from 0, so four calls give 4 although the last page is 2. One PageUp therefore
    // gives 3, still beyond the last page.
    EXPECT_EQ(pages->current_page(), 4);
    EXPECT_FLOAT_EQ(pages->to_amount(), 300.f / 468.f);
    pages->PageUp();
    EXPECT_EQ(pages->current_page(), 3);
    pages->FirstPage();
    Settle();
    EXPECT_EQ(view->dragAmount().y, 0.f);
}

class DragPageTest : public UIHelpers {
  protected:
    eng::GameObject* viewGo = nullptr;
    UIDragPageScrollView* pager = nullptr;
    std::vector<int> changes;

    void SetUp() override {
        viewGo = Child("view", root);
        // The clip's width of 432 is also the width of a page, so page n rests at x = -(n - 1) *
        // 432.
        viewGo->AddComponent<eng::UIPanel>()->clipSize = Vector2(432, 300);
        viewGo->AddComponent<eng::UIScrollView>()->movement = eng::UIScrollView::Movement::Horizontal;
        auto* item = Child("item", viewGo);
        auto* w = item->AddComponent<eng::UISprite>();
        // Wide enough that the swipes still land on the item after the view has moved by several
        // pages.
        w->width = 4000;
        w->height = 300;
        item->AddComponent<eng::UIDragScrollView>();
        pager = viewGo->AddComponent<UIDragPageScrollView>();
        // Records every report in order, including those where the page stayed the same.
        pager->onPageChange = [this](int page) { changes.push_back(page); };
        // Adding the pager has to mark the drag components already below the view as controlled by
        // pages.
        EXPECT_TRUE(item->GetComponent<eng::UIDragScrollView>()->pageControlled);
    }
    // Waits for the spring to finish, where a missing SpringPanel also counts as finished. The
    // wait's own result isn't checked; a view that never settles shows up as a wrong x.
    float SettledX() {
        world.StepUntil([&] {
            auto* s = viewGo->GetComponent<eng::SpringPanel>();
            return !s || !s->GetEnabled();
        });
        return viewGo->transform()->GetLocalPosition().x;
    }
};

TEST_F(DragPageTest, SwipesBeyondTheTriggerDistanceTurnOnePage) {
    // The distance must be greater than 50: 640 - 590 = 50 stays on the page, and the 51 pixels of
    // the next swipe turn it. No SpringPanel is created, because there is nothing to scroll.
    Swipe(0, 640, 590);  // exactly 50 pixels: no change, but still reported
    EXPECT_EQ(pager->mCurrentPage, 1);
    EXPECT_EQ(changes, (std::vector<int>{1}));
    EXPECT_EQ(viewGo->GetComponent<eng::SpringPanel>(), nullptr);

    Swipe(1, 640, 589);
    EXPECT_EQ(pager->mCurrentPage, 2);
    EXPECT_FLOAT_EQ(SettledX(), -432);
    // A swipe of 140 pixels still turns a single page; the length beyond the trigger distance
    // doesn't count.
    Swipe(0, 640, 500);
    EXPECT_EQ(pager->mCurrentPage, 3);
    EXPECT_FLOAT_EQ(SettledX(), -864);
    Swipe(0, 500, 700);  // back one page
    EXPECT_EQ(pager->mCurrentPage, 2);
    EXPECT_FLOAT_EQ(SettledX(), -432);
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 3, 2}));
}

TEST_F(DragPageTest, PagesStayWithinTheirLimitsAndOtherTouchesAreIgnored) {
    // Both swipes are 240 pixels long, far beyond the trigger distance, so it is the limits that
    // hold the page at 2 and then at 1. Each is still reported.
    pager->mMaxPage = 2;
    pager->mCurrentPage = 2;
    Swipe(0, 640, 400);
    EXPECT_EQ(pager->mCurrentPage, 2);
    pager->mCurrentPage = 1;
    Swipe(0, 400, 640);
    EXPECT_EQ(pager->mCurrentPage, 1);
    EXPECT_EQ(changes, (std::vector<int>{2, 1}));

    // A release by another finger than the press is not a swipe.
    eng::UICamera::currentTouchID = 4;
    eng::UICamera::lastTouchPosition = Vector2(600, 0);
    // Called directly, with the static touch fields set by hand. The two positions are 500 pixels
    // apart, so the differing finger id is what stops the page turn and the report.
    pager->OnItemPressed(true);
    eng::UICamera::currentTouchID = 5;
    eng::UICamera::lastTouchPosition = Vector2(100, 0);
    pager->OnItemPressed(false);
    EXPECT_EQ(pager->mCurrentPage, 1);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(UIHelpers, SpringBackBouncesHalfWayBackUntilItsTimesRunOut) {
    struct Case {
        int backTimes;
        int plays;
        Vector3 finalFrom, finalTo;
    };
    // Each finish flips between "half-way back" and "return"; back_times_ counts the half-way legs.
    const Case cases[] = {{1, 1, Vector3(2), Vector3(1.5f)}, {2, 3, Vector3(2), Vector3(1.75f)}};
    for (const Case& c : cases) {
        auto* go = Child("bounce", root);
        auto* tween = go->AddComponent<eng::TweenScale>();
        tween->from = Vector3(1);
        tween->to = Vector3(2);
        tween->duration = 0.1f;
        auto* spring = go->AddComponent<UISpringBack>();
        spring->back_times_ = c.backTimes;
        // Starts at 1 because the first play begins without any restart that the loop could
        // notice.
        int plays = 1;
        float lastFactor = 0, lowest = 10;
        bool reachedTop = false;
        for (int i = 0; i < 100; ++i) {
            world.Step();
            if (tween->tweenFactor < lastFactor) ++plays;  // reset and played again
            lastFactor = tween->tweenFactor;
            const float x = go->transform()->GetLocalScale().x;
            reachedTop = reachedTop || x == 2.f;
            // The lowest scale counts from the moment 2 is reached; the first play starts at 1 and
            // would hide how far the bounce came back.
            if (reachedTop) lowest = std::min(lowest, x);
        }
        EXPECT_TRUE(spring->finished()) << c.backTimes;
        EXPECT_EQ(plays, c.plays) << c.backTimes;
        EXPECT_EQ(tween->from, c.finalFrom) << c.backTimes;
        EXPECT_EQ(tween->to, c.finalTo) << c.backTimes;
        // A single play stays at 2, because its half-way leg is never played.
        EXPECT_FLOAT_EQ(lowest, c.plays > 1 ? 1.5f : 2.f) << c.backTimes;
    }
}

TEST_F(UIHelpers, SmartPanelsAndWidgetsLiftTheirDepths) {
    root->AddComponent<eng::UIPanel>()->depth = 5;
    auto* sub = Child("sub", root);
    sub->AddComponent<eng::UIPanel>()->depth = 1;
    auto* inner = Child("inner", sub);
    inner->AddComponent<eng::UIPanel>()->depth = 2;
    // The lift is the parent panel's depth plus this increase, 5 + 1 = 6. It applies to the panels
    // below as well, so sub goes from 1 to 7 and inner from 2 to 8.
    sub->AddComponent<UISmartPanel>()->increase_depth_ = 1;

    auto* top = Child("top", root);
    top->AddComponent<eng::UIPanel>()->depth = 0;
    auto* smartTop = top->AddComponent<UISmartPanel>();
    smartTop->is_top_ = true;
    smartTop->is_recursive_ = false;

    auto* holder = Child("holder", root);
    holder->AddComponent<eng::UISprite>()->depth = 10;
    auto* item = Child("item", holder);
    item->AddComponent<eng::UISprite>()->depth = 1;
    Child("icon", item)->AddComponent<eng::UILabel>()->depth = 2;
    // Widgets are lifted by the depth of the nearest widget above them: holder has 10, so item
    // becomes 11 and icon 12, which keeps their order.
    item->AddComponent<UISmartWidget>();

    auto* lone = Child("lone", root);
    // There is no UIPanel on this object, which is the case that must log the error checked at the
    // end.
    lone->AddComponent<UISmartPanel>();

    world.Step();
    EXPECT_EQ(sub->GetComponent<eng::UIPanel>()->depth, 7);
    EXPECT_EQ(inner->GetComponent<eng::UIPanel>()->depth, 8);
    EXPECT_GE(top->GetComponent<eng::UIPanel>()->depth, 6);
    EXPECT_EQ(item->GetComponent<eng::UISprite>()->depth, 11);
    EXPECT_EQ(item->transform()->Find("icon")->gameObject()->GetComponent<eng::UILabel>()->depth, 12);
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error,
                                      "UISmartPanel should belong to the gamoObject contains UIPanel"));
}

TEST_F(UIHelpers, NoticeBoardOpensLinksAndLimitsDragging) {
    auto* noticeGo = Child("notice", root);
    auto* bg = Child("BG", noticeGo);
    Child("LabelPanel", bg)->AddComponent<eng::UIPanel>();
    auto* labelGo = Child("Label", bg->transform()->Find("LabelPanel")->gameObject());
    auto* label = labelGo->AddComponent<eng::UILabel>();
    label->width = 200;
    label->height = 40;
    auto* box = labelGo->AddComponent<eng::BoxCollider>();
    box->size = Vector3(200, 40, 1);
    Child("Close", bg, Vector3(300, 300, 0))->AddComponent<eng::UISprite>();
    Child("GuideIcon", noticeGo, Vector3(-300, -300, 0))->AddComponent<eng::UISprite>();
    // Added after the whole tree is in place, because it finds the label itself, as the assertion
    // on the next line shows.
    auto* notice = noticeGo->AddComponent<UINotice>();
    ASSERT_EQ(notice->mNoticeLabel, label);

    // The text holds a backslash followed by an "n", not a line break; SetNoticeLabel turns the
    // pair into a real one.
    notice->SetNoticeLabel("[url=http://example.com/n]News[/url]\\nline two");
    EXPECT_EQ(label->text(), "[url=http://example.com/n]News[/url]\nline two");
    EXPECT_FALSE(box->GetEnabled());  // shorter than the view: no dragging
    Tap(640 - 100 + 5, 360 + 10);
    EXPECT_EQ(eng::Application::openedUrls, (std::vector<std::string>{"http://example.com/n"}));

    // At 400 the box is higher than the view, so CheckSize turns dragging on. It also widens the
    // box to 612 and centres it at 306, half of that, so the box starts at the label's x = 0.
    box->size.y = 400;
    notice->CheckSize();
    EXPECT_TRUE(box->GetEnabled());
    EXPECT_EQ(box->size, Vector3(612, 400, 1));
    EXPECT_EQ(box->center.x, 306);

    Tap(640 + 300, 360 + 300);  // close
    EXPECT_FALSE(bg->activeSelf());
    // The icon hangs under the notice and not under BG, so it can still be tapped while BG is
    // hidden.
    Tap(640 - 300, 360 - 300);  // the guide icon brings it back
    EXPECT_TRUE(bg->activeSelf());
}

TEST_F(UIHelpers, StrecthBarCollapsesIntoItsButtonAndExtendsAgain) {
    auto* barGo = Child("bar", root);
    auto* funs = Child("funs", barGo);
    auto* a = Child("a", funs, Vector3(-100, 0, 0));
    a->AddComponent<eng::UISprite>();
    // Has no widget, unlike a, so the bar must also cope with an entry that has no alpha to fade.
    auto* b = Child("b", funs, Vector3(-200, 0, 0));
    auto* in = Child("in", barGo);
    auto* out = Child("out", barGo);
    auto* bar = barGo->AddComponent<StrecthFuntions>();
    bar->funtions_trans_ = funs->transform();
    bar->in_btn_object_ = in;
    bar->out_btn_object_ = out;
    // Set before the first step, so the bar is already collapsing when the test first looks at it.
    bar->strecth_in_ = 1;  // starts collapsing
    world.Step();
    EXPECT_EQ(bar->status(), StrecthFuntions::StrecthStatus_Ining);
    EXPECT_FALSE(in->activeSelf());
    ASSERT_TRUE(world.StepUntil([&] { return bar->status() == StrecthFuntions::StrecthStatus_Ined; }, 10000));
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(b->transform()->GetLocalPosition(), Vector3(0));
    EXPECT_EQ(a->GetComponent<eng::UISprite>()->alpha, 0);

    // Entries are shown at full alpha as soon as the bar starts to extend, while they are still on
    // their way out. At the end both are back at the places they had before the collapse.
    bar->Toggle();
    EXPECT_EQ(bar->status(), StrecthFuntions::StrecthStatus_Outing);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_EQ(a->GetComponent<eng::UISprite>()->alpha, 1);
    ASSERT_TRUE(
        world.StepUntil([&] { return bar->status() == StrecthFuntions::StrecthStatus_Outed; }, 10000));
    EXPECT_EQ(a->transform()->GetLocalPosition(), Vector3(-100, 0, 0));
    EXPECT_EQ(b->transform()->GetLocalPosition(), Vector3(-200, 0, 0));
}

TEST_F(UIHelpers, ClicksReachScriptDrivenBehaviours) {
    // Supplies the module "Panel" from a string, so no bundle is needed; other names report that
    // nothing was found.
    LuaResLoader::SetBundleReader([](std::string_view name) -> std::optional<std::string> {
        if (name == "Panel") return "local t = {} function t:OnBtn(go) clickedName = go.name end return t";
        return std::nullopt;
    });
    auto* btn = Child("btn", root);
    btn->AddComponent<eng::UISprite>();
    btn->AddComponent<eng::BoxCollider>()->size = Vector3(100, 100, 1);
    // Lies 5000 above the centre, outside the screen, so the tap reaches its script through
    // AddClick and not by hitting the host.
    auto* host = Child("host", root, Vector3(0, 5000, 0));
    auto* behaviour = host->AddComponent<LuaMonoBehavior>();
    behaviour->RunLuaFile("Panel");
    behaviour->AddClick(btn, "OnBtn");
    auto* own = btn->AddComponent<LuaMonoBehavior>();  // "OnClick" registered on the clicked object
    Run("function onClickFn() ownClicks = (ownClicks or 0) + 1 end");
    own->RegisterFunc(LuaManager::Instance().GetFunction("onClickFn"), "OnClick", std::nullopt);

    // One tap has to reach both scripts: the method bound through the host, and the function
    // registered on the button itself, which must run exactly once.
    Tap(640, 360);
    EXPECT_EQ(Eval("clickedName").ToString(), "btn");
    EXPECT_EQ(Eval("ownClicks").ToInt(), 1);
}

}  // namespace

namespace {

TEST_F(DragPageTest, ScriptsSetThePageCallbackAndReadTheFields) {
    // The script returns two values; the check on width reads the first, the page width.
    Run(R"(function hook(p)
        p.onPageChange = function(page) seen = page end
        p.mTriggerDistance = 10
        return p.mPageWidth, p.mMaxPage
    end)");
    script::LuaValue width =
        LuaManager::Instance().RunLuaFunction("hook", {script::LuaValue(static_cast<eng::Object*>(pager))});
    EXPECT_EQ(width.ToInt(), 432);
    EXPECT_EQ(pager->mTriggerDistance, 10);
    // Twenty pixels are less than the 50 needed before, so the page turns because the script
    // lowered the distance to 10.
    Swipe(0, 640, 620);
    EXPECT_EQ(Eval("seen").ToInt(), 2);
    // Press and release come without any movement in between, so the page stays at 2.
    Run("function turn(p) p:OnItemPressed(true) p:OnItemPressed(false) return p.mCurrentPage end");
    EXPECT_EQ(LuaManager::Instance()
                  .RunLuaFunction("turn", {script::LuaValue(static_cast<eng::Object*>(pager))})
                  .ToInt(),
              2);
}

TEST_F(SmoothPageTest, ScriptsTurnPages) {
    Run("function down(s) s:PageDown() s:PageDown() end");
    LuaManager::Instance().RunLuaFunction("down", {script::LuaValue(static_cast<eng::Object*>(pages))});
    EXPECT_EQ(pages->current_page(), 2);
    // Surplus arguments raise a script error instead of being dropped, and the page count must not
    // have changed.
    Run("function bad(s) s:PageDown(1, 2, 3) end");
    EXPECT_THROW(
        LuaManager::Instance().RunLuaFunction("bad", {script::LuaValue(static_cast<eng::Object*>(pages))}),
        script::ScriptError);
    EXPECT_EQ(pages->current_page(), 2);
}

}  // namespace

namespace {

TEST_F(UIHelpers, ScriptsListenToToolkitEvents) {
    auto* btn = Child("btn", root, Vector3(100, 0, 0));
    btn->AddComponent<eng::UISprite>()->depth = 3;
    auto* toggle = btn->AddComponent<eng::UIToggle>();
    Run(R"(function listen(go)
        local l = UIEventListener.Get(go)
        l.onClick = function(g) clicked = g.name; at = UICamera.lastTouchPosition.x end
        l.onPress = function(g, down) presses = (presses or 0) + 1 end
    end)");
    LuaManager::Instance().RunLuaFunction("listen", {script::LuaValue(static_cast<eng::Object*>(btn))});
    // The button stands 100 right of the centre, so it is tapped at 740. The script reads that
    // same number, which means lastTouchPosition is in screen pixels.
    Tap(740, 360);
    EXPECT_EQ(Eval("clicked").ToString(), "btn");
    EXPECT_EQ(Eval("at").ToNumber(), 740);
    // One tap makes two calls, one for the press and one for the release.
    EXPECT_EQ(Eval("presses").ToInt(), 2);
    // Script listeners don't replace the built-in handling: the toggle on the same object still
    // switches.
    EXPECT_TRUE(toggle->value());
    // Reads and writes a widget field from a script: the depth of 3 set above becomes 4.
    Run("function depth(go) local w = go:GetComponent('UISprite') w.depth = w.depth + 1 return w.depth end");
    EXPECT_EQ(LuaManager::Instance()
                  .RunLuaFunction("depth", {script::LuaValue(static_cast<eng::Object*>(btn))})
                  .ToInt(),
              4);
}

}  // namespace
