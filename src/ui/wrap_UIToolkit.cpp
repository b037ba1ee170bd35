/*
 * Publishes the engine's UI classes to Lua: roots, panels, widgets, scroll views, event listeners
 * and tweens. The small free functions at the top adapt engine getters and setters for the binder,
 * and RegisterUIToolkit passes them on as template arguments, so a script's property access runs
 * through them. Registration goes from base to derived, with UIWidget ahead of the label, sprite,
 * texture, slider and button, and UITweener ahead of TweenScale. Nothing is stored here; the
 * values live in the engine objects or in their static members.
 */
#include "engine/core/GameObject.hpp"
#include "engine/ui/UIEvents.hpp"
#include "engine/ui/UIScroll.hpp"
#include "engine/ui/UITweens.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/ui/UIBindings.hpp"

namespace ui_wraps {
namespace {

using namespace script;

const std::string& GetText(const eng::UILabel& l) { return l.text(); }
// A script's assignment to text ends in the label's own setter, not in a bare member write. The
// toggle, input and slider pairs below follow the same pattern.
void SetText(eng::UILabel& l, std::string t) { l.SetText(std::move(t)); }
bool GetToggle(const eng::UIToggle& t) { return t.value(); }
void SetToggle(eng::UIToggle& t, bool v) { t.Set(v); }
const std::string& GetInput(const eng::UIInput& i) { return i.value(); }
void SetInput(eng::UIInput& i, std::string v) { i.SetValue(std::move(v)); }
float GetSlider(const eng::UISlider& s) { return s.value(); }
void SetSlider(eng::UISlider& s, float v) { s.SetValue(v); }
float DrawnWidth(const eng::UIWidget& w) { return w.drawnWidth(); }
float DrawnHeight(const eng::UIWidget& w) { return w.drawnHeight(); }
// The enum crosses to Lua as a plain number, the same numbers that the Movement table in
// RegisterUIToolkit names.
int GetMovement(const eng::UIScrollView& s) { return static_cast<int>(s.movement); }
void SetMovement(eng::UIScrollView& s, int m) {
    // A number outside the four named movements is ignored and the old mode stays: 3 is stored, 4
    // and -1 change nothing. A fifth mode needs both this bound and the Movement table extended.
    if (m >= 0 && m <= 3) s.movement = static_cast<eng::UIScrollView::Movement>(m);
}
eng::Vector2 GetDragAmount(const eng::UIScrollView& s) { return s.dragAmount(); }
float PixelSize(const eng::UIRoot& r) { return r.pixelSizeAdjustment(); }
float PixelSizeFor(eng::UIRoot& r, int h) { return r.GetPixelSizeAdjustment(h); }
// Both finish hooks take the callback as one std::function by value and move it on to the tweener.
void SetOnFinished(eng::UITweener& t, std::function<void()> f) { t.SetOnFinished(std::move(f)); }
void AddOnFinished(eng::UITweener& t, std::function<void()> f) { t.AddOnFinished(std::move(f)); }
eng::GameObject* Pressed() { return eng::UICamera::pressedObject(); }

}  // namespace

void RegisterUIToolkit(lua_State* L) {
    // The property reads the root's present adjustment, while the similarly named method works it
    // out for the number the script passes.
    bind::Class<eng::UIRoot, eng::Behaviour>(L, "UIRoot")
        .Field<&eng::UIRoot::manualHeight>("manualHeight")
        .ReadOnly<&PixelSize>("pixelSizeAdjustment")
        .Method<&PixelSizeFor>("GetPixelSizeAdjustment");
    // nextUnusedDepth is called on the class, not on a panel.
    bind::Class<eng::UIPanel, eng::Behaviour>(L, "UIPanel")
        .Field<&eng::UIPanel::depth>("depth")
        .Field<&eng::UIPanel::alpha>("alpha")
        .Field<&eng::UIPanel::clipOffset>("clipOffset")
        .Field<&eng::UIPanel::clipSize>("clipSize")
        .Static<&eng::UIPanel::NextUnusedDepth>("nextUnusedDepth");
    // Scripts know SetSize under the name SetDimensions. The drawn sizes can only be read, because
    // they have a getter and no setter here.
    bind::Class<eng::UIWidget, eng::Behaviour>(L, "UIWidget")
        .Field<&eng::UIWidget::depth>("depth")
        .Field<&eng::UIWidget::alpha>("alpha")
        .Field<&eng::UIWidget::width>("width")
        .Field<&eng::UIWidget::height>("height")
        .ReadOnly<&DrawnWidth>("drawnWidth")
        .ReadOnly<&DrawnHeight>("drawnHeight")
        .Method<&eng::UIWidget::SetSize>("SetDimensions");
    bind::Class<eng::UILabel, eng::UIWidget>(L, "UILabel")
        .Property<&GetText, &SetText>("text")
        .Field<&eng::UILabel::fontSize>("fontSize")
        .Method<&eng::UILabel::GetCharacterIndexAtPosition>("GetCharacterIndexAtPosition")
        .Method<&eng::UILabel::GetUrlAtPosition>("GetUrlAtPosition");
    bind::Class<eng::UISprite, eng::UIWidget>(L, "UISprite").Field<&eng::UISprite::spriteName>("spriteName");
    // UITexture and UIButton add no members; registering them makes the types known to scripts
    // with UIWidget as their base.
    bind::Class<eng::UITexture, eng::UIWidget>(L, "UITexture");
    bind::Class<eng::UISlider, eng::UIWidget>(L, "UISlider").Property<&GetSlider, &SetSlider>("value");
    bind::Class<eng::UIButton, eng::UIWidget>(L, "UIButton");
    bind::Class<eng::UIToggle, eng::Behaviour>(L, "UIToggle").Property<&GetToggle, &SetToggle>("value");
    bind::Class<eng::UIInput, eng::Behaviour>(L, "UIInput").Property<&GetInput, &SetInput>("value");
    bind::Class<eng::UIScrollView, eng::Behaviour>(L, "UIScrollView")
        .Enum("Movement", {{"Horizontal", 0}, {"Vertical", 1}, {"Unrestricted", 2}, {"Custom", 3}})
        .Property<&GetMovement, &SetMovement>("movement")
        .ReadOnly<&GetDragAmount>("dragAmount")
        .Method<&eng::UIScrollView::SetDragAmount>("SetDragAmount")
        .Method<&eng::UIScrollView::MoveRelative>("MoveRelative");
    bind::Class<eng::UIDragScrollView, eng::Behaviour>(L, "UIDragScrollView")
        .Field<&eng::UIDragScrollView::scrollView>("scrollView")
        .Field<&eng::UIDragScrollView::pageControlled>("pageControlled");
    bind::Class<eng::SpringPanel, eng::Behaviour>(L, "SpringPanel")
        .Static<&eng::SpringPanel::Begin>("Begin")
        .Field<&eng::SpringPanel::target>("target")
        .Field<&eng::SpringPanel::strength>("strength")
        .Field<&eng::SpringPanel::onFinished>("onFinished");
    // A script gets its listener through the static Get and then assigns onClick or onPress on it.
    bind::Class<eng::UIEventListener, eng::Behaviour>(L, "UIEventListener")
        .Static<&eng::UIEventListener::Get>("Get")
        .Field<&eng::UIEventListener::onClick>("onClick")
        .Field<&eng::UIEventListener::onPress>("onPress");
    // Registered without a base and with static members only, so scripts read the touch state from
    // the class and need no camera instance.
    bind::Class<eng::UICamera>(L, "UICamera")
        .StaticField<&eng::UICamera::lastTouchPosition>("lastTouchPosition")
        .StaticField<&eng::UICamera::lastWorldPosition>("lastWorldPosition")
        .StaticField<&eng::UICamera::currentTouchID>("currentTouchID")
        .Static<&Pressed>("pressedObject");
    bind::Class<eng::UITweener, eng::Behaviour>(L, "UITweener")
        .Field<&eng::UITweener::duration>("duration")
        .Field<&eng::UITweener::tweenFactor>("tweenFactor")
        .Method<&eng::UITweener::PlayForward>("PlayForward")
        .Method<&eng::UITweener::PlayReverse>("PlayReverse")
        .Method<&eng::UITweener::ResetToBeginning>("ResetToBeginning")
        .Method<&SetOnFinished>("SetOnFinished")
        .Method<&AddOnFinished>("AddOnFinished");
    bind::Class<eng::TweenScale, eng::UITweener>(L, "TweenScale")
        .Field<&eng::TweenScale::from>("from")
        .Field<&eng::TweenScale::to>("to");
}

}  // namespace ui_wraps
