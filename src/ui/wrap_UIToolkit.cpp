/*
 * Exposes the engine's UI widget classes to Lua. Small free functions adapt engine accessors to
 * shapes the binder can take as template arguments, and RegisterUIToolkit ties them to script
 * names beside the fields and methods it binds directly. A script write to a plain field lands in
 * the object, while a write to a property such as text or value runs a setter function. Base
 * classes bound here come before the classes derived from them. The colour accessors are
 * templates, so UIButtonColor and UIButton share them although they are bound under different
 * bases.
 */
#include "engine/core/GameObject.hpp"
#include "engine/ui/UIDrawCall.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineKinds.hpp"
#include "src/ui/UIBindings.hpp"
#include "src/ui/UIToolkitBind.hpp"

namespace ui_wraps {
namespace {

using namespace script;
using eng::UIBasicSprite;
using eng::UIButtonColours;
using eng::UIWidget;

// Hands back a reference, so this step makes no copy and the result is good only as long as the
// label's string is.
const std::string& GetText(const eng::UILabel& l) {
    return l.text();
}
// Takes the string by value and moves it on, so the wrapper itself adds no second copy. The write
// goes through the label's own setter, not into a member.
void SetText(eng::UILabel& l, std::string t) {
    l.SetText(std::move(t));
}
bool GetToggle(const eng::UIToggle& t) {
    return t.value();
}
// Assigning value in script ends in Set, so the toggle's own logic runs instead of a bare write to
// a flag.
void SetToggle(eng::UIToggle& t, bool v) {
    t.Set(v);
}
const std::string& GetInput(const eng::UIInput& i) {
    return i.value();
}
// The string is passed on as it came. This wrapper does not look at characterLimit or validation.
void SetInput(eng::UIInput& i, std::string v) {
    i.SetValue(std::move(v));
}
float GetBar(const eng::UIProgressBar& s) {
    return s.value();
}
// Backs the writable value property and passes no notify flag. A script that wants to choose calls
// Set, which reaches SetBarNotify.
void SetBar(eng::UIProgressBar& s, float v) {
    s.SetValue(v);
}
// Bound read-only, in contrast to the writable width field: the widget is asked for the drawn size
// on each call.
float DrawnWidth(const UIWidget& w) {
    return w.drawnWidth();
}
float DrawnHeight(const UIWidget& w) {
    return w.drawnHeight();
}
float PixelSize(const eng::UIRoot& r) {
    return r.pixelSizeAdjustment();
}
// Unlike the pixelSizeAdjustment property, this form takes an integer from the caller, so the
// answer depends on the argument as well as on the root.
float PixelSizeFor(eng::UIRoot& r, int h) {
    return r.GetPixelSizeAdjustment(h);
}
int ActiveHeight(const eng::UIRoot& r) {
    return r.activeHeight();
}

// Short form of SetAnchor, which leaves the offsets to the engine. It shares its script name with
// AnchorOffsets; separate functions give each form an address that can serve as a template
// argument.
void AnchorAll(eng::UIRect& r, eng::GameObject* go) {
    r.SetAnchor(go);
}
// The offsets run left, bottom, right, top, and scripts must keep that order. SetAnchor(go, 10,
// 20, -10, -20) gives left 10, bottom 20, right -10 and top -20.
void AnchorOffsets(eng::UIRect& r, eng::GameObject* go, int left, int bottom, int right, int top) {
    r.SetAnchor(go, left, bottom, right, top);
}
bool IsAnchored(const eng::UIRect& r) {
    return r.isAnchored();
}
// The corners are returned by value as a new vector, so changing the returned list does not move
// the rect.
std::vector<eng::Vector3> RectCorners(const eng::UIRect& r) {
    return Corners(r.worldCorners());
}
// Takes a UIWidget, so local corners are offered on widgets but not on panels. worldCorners is
// bound on UIRect, the base of both.
std::vector<eng::Vector3> LocalCorners(const UIWidget& w) {
    return Corners(w.localCorners());
}
// Scripts set the alpha field and read the outcome here; finalAlpha itself has no setter.
float FinalAlpha(const UIWidget& w) {
    return w.finalAlpha();
}
eng::Vector2 PivotOffset(const UIWidget& w) {
    return w.pivotOffset();
}
// Returns a string of its own, where GetText returns a reference. The text property still gives
// the text as the label holds it, apart from this processed form.
std::string ProcessedText(const eng::UILabel& l) {
    return l.processedText();
}
int LineCount(const eng::UILabel& l) {
    return l.lineCount();
}

float GetFill(const UIBasicSprite& s) {
    return s.fillAmount();
}
// Goes through SetFillAmount with the value unchanged, so any limit on it is up to the sprite.
void SetFill(UIBasicSprite& s, float v) {
    s.SetFillAmount(v);
}
// Gives out a plain pointer without a share in ownership. It is null while the sprite holds no
// atlas.
eng::PrefabAsset* AtlasOf(const eng::UISprite& s) {
    return s.atlas.get();
}
// An atlas template (ReadAtlas, Resources.Load) gives the sprite its pictures' sizes and borders.
void SetAtlas(eng::UISprite& s, eng::PrefabAsset* atlas) {
    // The sprite keeps a shared pointer but the script supplies a raw one. SharedAsset provides
    // the owning pointer, and the static cast restores its type with no run-time check, relying on
    // the parameter having been a PrefabAsset already. Wrapping the raw pointer in a new
    // shared_ptr instead would start a second reference count for an object already owned
    // elsewhere, and it would be deleted twice.
    s.atlas = std::static_pointer_cast<eng::PrefabAsset>(script::engine_wraps::SharedAsset(atlas));
}
eng::Texture2D* MainTextureOf(const eng::UITexture& t) {
    return t.mainTexture.get();
}
// Follows the same ownership route as SetAtlas: the texture member shares ownership through
// SharedAsset, so it must not be built from the raw pointer.
void SetMainTexture(eng::UITexture& t, eng::Texture2D* texture) {
    t.mainTexture = std::static_pointer_cast<eng::Texture2D>(script::engine_wraps::SharedAsset(texture));
}
// Works on the Lua state directly and returns a Pushed marker instead of a plain C++ value,
// because the sprite data goes to the script through PushOwned.
bind::Pushed AtlasSprite(lua_State* L, const eng::UISprite& s) {
    return PushOwned(L, s.GetAtlasSprite());
}
// The lookup is by name and its result goes straight to PushOwned; a name the atlas lacks gets no
// special handling in this wrapper.
bind::Pushed AtlasGetSprite(lua_State* L, const eng::UIAtlas& a, const std::string& name) {
    return PushOwned(L, a.GetSprite(name));
}
// The list counterpart of AtlasSprite: the atlas's whole spriteList goes through PushOwnedList.
bind::Pushed AtlasSprites(lua_State* L, const eng::UIAtlas& a) {
    return PushOwnedList(L, a.spriteList);
}
bool AnimationPlaying(const eng::UISpriteAnimation& a) {
    return a.isPlaying();
}
int AnimationFrames(const eng::UISpriteAnimation& a) {
    return a.frames();
}

// Reads a static member of the engine class, so no instance is needed. The pointer is fetched at
// the time of the call and is shared by all bars, which means a script should not treat an earlier
// result as still current.
eng::UIProgressBar* CurrentBar() {
    return eng::UIProgressBar::current;
}
// Lets the caller decide about notification through the flag, a choice the value property does not
// offer.
void SetBarNotify(eng::UIProgressBar& b, float v, bool notify) {
    b.Set(v, notify);
}

// Button colours live in the same struct on buttons and button-colour components.
template <class T, eng::Color UIButtonColours::*M>
eng::Color GetColour(const T& t) {
    // M points to one Color member and is fixed at compile time. With M set to
    // &UIButtonColours::hover this reads t.colours.hover, so one template covers the four colours.
    // T needs a member named colours.
    return t.colours.*M;
}
template <class T, eng::Color UIButtonColours::*M>
void SetColour(T& t, eng::Color c) {
    t.colours.*M = c;
    // Writing the default colour also records that a default has been taken. The test is settled
    // at compile time, so the hover, pressed and disabled versions contain no such write. Anything
    // that sets defaultColor without this wrapper has to deal with the flag itself.
    if constexpr (M == &UIButtonColours::defaultColor) t.colours.defaultTaken = true;
}
// Gives the state as the integer that the script's State table uses, for instance 1 for Hover.
template <class T>
int GetState(const T& t) {
    return static_cast<int>(t.colours.state);
}
template <class T>
void SetState(T& t, int s) {
    // The limits match the four State entries, Normal 0 to Disabled 3. A 2 selects Pressed, while
    // -1 or 4 is dropped without an error and the state stays as it was. A new State entry needs a
    // wider limit here.
    if (s >= 0 && s <= 3) t.SetState(static_cast<UIButtonColours::State>(s));
}
// Backs the script method SetState. The unnamed bool only fills out the signature: SetState(1,
// true) and SetState(1, false) have the same effect, and the range check in the two-argument
// function applies to both.
template <class T>
void SetStateInstant(T& t, int s, bool) {
    SetState(t, s);
}
// The duration sits inside the nested colours struct, and C++ has no single member pointer that
// reaches through colours to duration. Field therefore cannot bind it, and this pair of functions
// does the job.
template <class T>
float GetDuration(const T& t) {
    return t.colours.duration;
}
template <class T>
void SetDuration(T& t, float d) {
    t.colours.duration = d;
}

// Adds the colour members to a class whose binding has already been started. The binder is taken
// by non-const reference, so callers need a named variable; a temporary would not compile. T must
// provide both colours and tweenTarget.
template <class T, class Base>
void BindColours(bind::Class<T, Base>& c) {
    // The type of c depends on T and Base, so the template keyword is needed before each member
    // template; without it the compiler would read the angle bracket as a less-than sign.
    c.template Property<&GetColour<T, &UIButtonColours::defaultColor>,
                        &SetColour<T, &UIButtonColours::defaultColor>>("defaultColor")
        .template Property<&GetColour<T, &UIButtonColours::hover>, &SetColour<T, &UIButtonColours::hover>>(
            "hover")
        .template Property<&GetColour<T, &UIButtonColours::pressed>,
                           &SetColour<T, &UIButtonColours::pressed>>("pressed")
        .template Property<&GetColour<T, &UIButtonColours::disabledColor>,
                           &SetColour<T, &UIButtonColours::disabledColor>>("disabledColor")
        .template Property<&GetDuration<T>, &SetDuration<T>>("duration")
        .template Property<&GetState<T>, &SetState<T>>("state")
        .template Method<&SetStateInstant<T>>("SetState")
        .template Field<&T::tweenTarget>("tweenTarget");
}

bool ButtonEnabled(const eng::UIButton& b) {
    return b.isEnabled();
}
// Like CurrentBar, this and the getters below read a static member at call time, one per widget
// class.
eng::UIButton* CurrentButton() {
    return eng::UIButton::current;
}
eng::UIToggle* CurrentToggle() {
    return eng::UIToggle::current;
}
eng::UIInput* CurrentInput() {
    return eng::UIInput::current;
}
eng::UIPopupList* CurrentPopup() {
    return eng::UIPopupList::current;
}
const std::string& GetPopup(const eng::UIPopupList& p) {
    return p.value();
}
// Property form, with no say over notification. SetPopupNotify is the form that takes a flag.
void SetPopup(eng::UIPopupList& p, std::string v) {
    p.SetValue(std::move(v));
}
void SetPopupNotify(eng::UIPopupList& p, std::string v, bool notify) {
    p.Set(std::move(v), notify);
}

// Takes no instance, so it can serve as a static read-only entry. The list is built from the
// active draw calls when the function runs.
bind::Pushed DrawCalls(lua_State* L) {
    return PushOwnedList(L, eng::UIDrawCall::activeList());
}
int DrawCallWidgets(const eng::UIDrawCall& d) {
    return d.widgetCount();
}

}  // namespace

// Registers the classes on the given state. Names in quotes are what scripts see, so changing one
// breaks scripts even where the C++ side still compiles. Enum tables repeat the numbers by hand
// and must be kept equal to the engine enums.
void RegisterUIToolkit(lua_State* L) {
    bind::Class<eng::UIRoot, eng::Behaviour>(L, "UIRoot")
        .Enum("Scaling", {{"Flexible", 0}, {"Constrained", 1}, {"ConstrainedOnMobiles", 2}})
        .Field<&eng::UIRoot::scalingStyle>("scalingStyle")
        .Field<&eng::UIRoot::manualWidth>("manualWidth")
        .Field<&eng::UIRoot::manualHeight>("manualHeight")
        .Field<&eng::UIRoot::minimumHeight>("minimumHeight")
        .Field<&eng::UIRoot::maximumHeight>("maximumHeight")
        .Field<&eng::UIRoot::fitWidth>("fitWidth")
        .Field<&eng::UIRoot::fitHeight>("fitHeight")
        .ReadOnly<&ActiveHeight>("activeHeight")
        .ReadOnly<&PixelSize>("pixelSizeAdjustment")
        .Method<&PixelSizeFor>("GetPixelSizeAdjustment");
    // SetAnchor lists two functions under one script name, the short form and the one with four
    // offsets. Panels and widgets name UIRect as their base, so the anchoring members are declared
    // once.
    bind::Class<eng::UIRect, eng::Behaviour>(L, "UIRect")
        .Method<&AnchorAll, &AnchorOffsets>("SetAnchor")
        .Method<&eng::UIRect::ResetAnchors>("ResetAnchors")
        .Method<&eng::UIRect::UpdateAnchors>("UpdateAnchors")
        .ReadOnly<&IsAnchored>("isAnchored")
        .ReadOnly<&RectCorners>("worldCorners");
    // nextUnusedDepth is bound with Static and not StaticReadOnly, so it is a function on the
    // class and not a value.
    bind::Class<eng::UIPanel, eng::UIRect>(L, "UIPanel")
        .Enum("Clipping", {{"None", 0}, {"SoftClip", 1}})
        .Field<&eng::UIPanel::depth>("depth")
        .Field<&eng::UIPanel::alpha>("alpha")
        .Field<&eng::UIPanel::clipping>("clipping")
        .Field<&eng::UIPanel::clipOffset>("clipOffset")
        .Field<&eng::UIPanel::clipSize>("clipSize")
        .Field<&eng::UIPanel::clipCenter>("clipCenter")
        .Field<&eng::UIPanel::onClipMove>("onClipMove")
        .Static<&eng::UIPanel::NextUnusedDepth>("nextUnusedDepth");
    // The pivot numbers run row by row, three to a row: Center is 1 * 3 + 1 = 4 and BottomRight is
    // 2 * 3 + 2 = 8. The engine method SetSize appears in script as SetDimensions.
    bind::Class<UIWidget, eng::UIRect>(L, "UIWidget")
        .Enum("Pivot", {{"TopLeft", 0},
                        {"Top", 1},
                        {"TopRight", 2},
                        {"Left", 3},
                        {"Center", 4},
                        {"Right", 5},
                        {"BottomLeft", 6},
                        {"Bottom", 7},
                        {"BottomRight", 8}})
        .Field<&UIWidget::depth>("depth")
        .Field<&UIWidget::alpha>("alpha")
        .Field<&UIWidget::color>("color")
        .Field<&UIWidget::pivot>("pivot")
        .Field<&UIWidget::width>("width")
        .Field<&UIWidget::height>("height")
        .Field<&UIWidget::onChange>("onChange")
        .ReadOnly<&FinalAlpha>("finalAlpha")
        .ReadOnly<&PivotOffset>("pivotOffset")
        .ReadOnly<&LocalCorners>("localCorners")
        .ReadOnly<&DrawnWidth>("drawnWidth")
        .ReadOnly<&DrawnHeight>("drawnHeight")
        .Method<&UIWidget::SetSize>("SetDimensions");
    // text is a property so that writes reach SetText; fontSize and the effect members are direct
    // fields. processedText and lineCount are results and cannot be assigned.
    bind::Class<eng::UILabel, UIWidget>(L, "UILabel")
        .Enum("Effect", {{"None", 0}, {"Shadow", 1}, {"Outline", 2}, {"Outline8", 3}})
        .Enum("Overflow",
              {{"ShrinkContent", 0}, {"ClampContent", 1}, {"ResizeFreely", 2}, {"ResizeHeight", 3}})
        .Property<&GetText, &SetText>("text")
        .Field<&eng::UILabel::fontSize>("fontSize")
        .Field<&eng::UILabel::overflowMethod>("overflowMethod")
        .Field<&eng::UILabel::effectStyle>("effectStyle")
        .Field<&eng::UILabel::effectColor>("effectColor")
        .Field<&eng::UILabel::effectDistance>("effectDistance")
        .Field<&eng::UILabel::maxLineCount>("maxLineCount")
        .ReadOnly<&ProcessedText>("processedText")
        .ReadOnly<&LineCount>("lineCount")
        .Method<&eng::UILabel::GetCharacterIndexAtPosition>("GetCharacterIndexAtPosition")
        .Method<&eng::UILabel::GetUrlAtPosition>("GetUrlAtPosition");
    // These members serve both UISprite and UITexture, which are bound below with this class as
    // their base. fillAmount is the one member here that goes through a setter.
    bind::Class<UIBasicSprite, UIWidget>(L, "UIBasicSprite")
        .Enum("Type", {{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}, {"Advanced", 4}})
        .Enum("FillDirection",
              {{"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3}, {"Radial360", 4}})
        .Enum("Flip", {{"Nothing", 0}, {"Horizontally", 1}, {"Vertically", 2}, {"Both", 3}})
        .Field<&UIBasicSprite::type>("type")
        .Field<&UIBasicSprite::fillDirection>("fillDirection")
        .Field<&UIBasicSprite::flip>("flip")
        .Field<&UIBasicSprite::invert>("invert")
        .Property<&GetFill, &SetFill>("fillAmount");
    // Has no base class and offers a constructor without arguments, so a script can create an
    // entry and then fill in its fields.
    bind::Class<eng::UISpriteData>(L, "UISpriteData")
        .Constructor<>()
        .Field<&eng::UISpriteData::name>("name")
        .Field<&eng::UISpriteData::x>("x")
        .Field<&eng::UISpriteData::y>("y")
        .Field<&eng::UISpriteData::width>("width")
        .Field<&eng::UISpriteData::height>("height")
        .Field<&eng::UISpriteData::borderLeft>("borderLeft")
        .Field<&eng::UISpriteData::borderRight>("borderRight")
        .Field<&eng::UISpriteData::borderTop>("borderTop")
        .Field<&eng::UISpriteData::borderBottom>("borderBottom")
        .Field<&eng::UISpriteData::paddingLeft>("paddingLeft")
        .Field<&eng::UISpriteData::paddingRight>("paddingRight")
        .Field<&eng::UISpriteData::paddingTop>("paddingTop")
        .Field<&eng::UISpriteData::paddingBottom>("paddingBottom");
    bind::Class<eng::UIAtlas, eng::Behaviour>(L, "UIAtlas")
        .ReadOnly<&AtlasSprites>("spriteList")
        .Method<&AtlasGetSprite>("GetSprite")
        .Method<&eng::UIAtlas::GetListOfSprites>("GetListOfSprites");
    bind::Class<eng::UIFont, eng::Behaviour>(L, "UIFont")
        .Field<&eng::UIFont::defaultSize>("defaultSize")
        .Field<&eng::UIFont::lineHeight>("lineHeight");
    // spriteName is a direct field, whereas atlas needs the property pair to turn a raw pointer
    // into shared ownership.
    bind::Class<eng::UISprite, UIBasicSprite>(L, "UISprite")
        .Field<&eng::UISprite::spriteName>("spriteName")
        .Property<&AtlasOf, &SetAtlas>("atlas")
        .Method<&AtlasSprite>("GetAtlasSprite")
        .Method<&eng::UISprite::MakePixelPerfect>("MakePixelPerfect");
    // isPlaying and frames come from accessor functions and are read-only; playback is changed
    // through Play, Pause and ResetToBeginning.
    bind::Class<eng::UISpriteAnimation, eng::Behaviour>(L, "UISpriteAnimation")
        .Field<&eng::UISpriteAnimation::framesPerSecond>("framesPerSecond")
        .Field<&eng::UISpriteAnimation::namePrefix>("namePrefix")
        .Field<&eng::UISpriteAnimation::loop>("loop")
        .ReadOnly<&AnimationPlaying>("isPlaying")
        .ReadOnly<&AnimationFrames>("frames")
        .Method<&eng::UISpriteAnimation::Play>("Play")
        .Method<&eng::UISpriteAnimation::Pause>("Pause")
        .Method<&eng::UISpriteAnimation::ResetToBeginning>("ResetToBeginning")
        .Method<&eng::UISpriteAnimation::RebuildSpriteList>("RebuildSpriteList");
    bind::Class<eng::UITexture, UIBasicSprite>(L, "UITexture")
        .Property<&MainTextureOf, &SetMainTexture>("mainTexture");
    // This FillDirection is separate from the one on UIBasicSprite and the numbers differ in
    // meaning: 1 is RightToLeft here but Vertical there. onChange is read-only, so scripts work
    // with what Delegates returns and cannot assign a new list.
    bind::Class<eng::UIProgressBar, UIWidget>(L, "UIProgressBar")
        .Enum("FillDirection",
              {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}})
        .Property<&GetBar, &SetBar>("value")
        .Field<&eng::UIProgressBar::numberOfSteps>("numberOfSteps")
        .Field<&eng::UIProgressBar::fillDirection>("fillDirection")
        .Field<&eng::UIProgressBar::foregroundWidget>("foregroundWidget")
        .Field<&eng::UIProgressBar::backgroundWidget>("backgroundWidget")
        .Field<&eng::UIProgressBar::thumb>("thumb")
        .Field<&eng::UIProgressBar::onDragFinished>("onDragFinished")
        .ReadOnly<&Delegates<eng::UIProgressBar, &eng::UIProgressBar::onChange>>("onChange")
        .StaticReadOnly<&CurrentBar>("current")
        .Method<&SetBarNotify>("Set")
        .Method<&eng::UIProgressBar::ForceUpdate>("ForceUpdate");
    // Adds no members of its own; it gives scripts the type name and gives UIScrollBar its base.
    bind::Class<eng::UISlider, eng::UIProgressBar>(L, "UISlider");
    bind::Class<eng::UIScrollBar, eng::UISlider>(L, "UIScrollBar")
        .Field<&eng::UIScrollBar::barSize>("barSize");
    bind::Class<eng::UIWidgetContainer, eng::Behaviour>(L, "UIWidgetContainer");
    // Kept in a variable because BindColours takes the binder by reference. The State names are
    // bound on this class alone, though UIButton's state uses the same numbers.
    auto colour = bind::Class<eng::UIButtonColor, eng::UIWidgetContainer>(L, "UIButtonColor");
    colour.Enum("State", {{"Normal", 0}, {"Hover", 1}, {"Pressed", 2}, {"Disabled", 3}});
    BindColours(colour);
    // UIButton is bound under UIWidget, not under UIButtonColor, so it inherits none of the colour
    // members and needs its own BindColours call.
    auto button = bind::Class<eng::UIButton, UIWidget>(L, "UIButton");
    BindColours(button);
    // isEnabled pairs a free function as getter with a member function as setter; the binder
    // accepts both kinds.
    button.ReadOnly<&Delegates<eng::UIButton, &eng::UIButton::onClick>>("onClick")
        .Property<&ButtonEnabled, &eng::UIButton::SetIsEnabled>("isEnabled")
        .StaticReadOnly<&CurrentButton>("current");
    bind::Class<eng::UIToggle, eng::UIWidgetContainer>(L, "UIToggle")
        .Property<&GetToggle, &SetToggle>("value")
        .Field<&eng::UIToggle::group>("group")
        .ReadOnly<&Delegates<eng::UIToggle, &eng::UIToggle::onChange>>("onChange")
        .StaticReadOnly<&CurrentToggle>("current");
    // onChange and onSubmit go through Delegates and cannot be assigned, while onValidate is a
    // plain field that a script can replace.
    bind::Class<eng::UIInput, eng::Behaviour>(L, "UIInput")
        .Enum("InputType", {{"Standard", 0}, {"AutoCorrect", 1}, {"Password", 2}})
        .Enum("Validation",
              {{"None", 0}, {"Integer", 1}, {"Float", 2}, {"Alphanumeric", 3}, {"Username", 4}, {"Name", 5}})
        .Enum("KeyboardType", {{"Default", 0},
                               {"ASCIICapable", 1},
                               {"NumbersAndPunctuation", 2},
                               {"URL", 3},
                               {"NumberPad", 4},
                               {"PhonePad", 5},
                               {"NamePhonePad", 6},
                               {"EmailAddress", 7}})
        .Property<&GetInput, &SetInput>("value")
        .Field<&eng::UIInput::inputType>("inputType")
        .Field<&eng::UIInput::validation>("validation")
        .Field<&eng::UIInput::keyboardType>("keyboardType")
        .Field<&eng::UIInput::characterLimit>("characterLimit")
        .Field<&eng::UIInput::defaultText>("defaultText")
        .Field<&eng::UIInput::label>("label")
        .Field<&eng::UIInput::onValidate>("onValidate")
        .Field<&eng::UIInput::isSelected>("isSelected")
        .ReadOnly<&Delegates<eng::UIInput, &eng::UIInput::onChange>>("onChange")
        .ReadOnly<&Delegates<eng::UIInput, &eng::UIInput::onSubmit>>("onSubmit")
        .StaticReadOnly<&CurrentInput>("current")
        .Method<&eng::UIInput::Submit>("Submit");
    // Two ways to choose an entry differ in control: assigning value uses SetValue, and Set takes
    // a notify flag as well.
    bind::Class<eng::UIPopupList, eng::UIWidgetContainer>(L, "UIPopupList")
        .Field<&eng::UIPopupList::items>("items")
        .Property<&GetPopup, &SetPopup>("value")
        .Field<&eng::UIPopupList::isOpen>("isOpen")
        .Field<&eng::UIPopupList::fontSize>("fontSize")
        .Field<&eng::UIPopupList::padding>("padding")
        .ReadOnly<&Delegates<eng::UIPopupList, &eng::UIPopupList::onChange>>("onChange")
        .StaticReadOnly<&CurrentPopup>("current")
        .Method<&SetPopupNotify>("Set")
        .Method<&eng::UIPopupList::AddItem>("AddItem")
        .Method<&eng::UIPopupList::RemoveItem>("RemoveItem")
        .Method<&eng::UIPopupList::Clear>("Clear")
        .Method<&eng::UIPopupList::Show>("Show")
        .Method<&eng::UIPopupList::Close>("Close")
        .Method<&eng::UIPopupList::Select>("Select");
    // Bound without a constructor or base class, so scripts get draw calls from activeList. Count
    // is bound as a static value, read without call brackets.
    bind::Class<eng::UIDrawCall>(L, "UIDrawCall")
        .Field<&eng::UIDrawCall::panelName>("panelName")
        .Field<&eng::UIDrawCall::panelDepth>("panelDepth")
        .Field<&eng::UIDrawCall::depthStart>("depthStart")
        .Field<&eng::UIDrawCall::depthEnd>("depthEnd")
        .Field<&eng::UIDrawCall::material>("material")
        .ReadOnly<&DrawCallWidgets>("widgetCount")
        .StaticReadOnly<&DrawCalls>("activeList")
        .StaticReadOnly<&eng::UIDrawCall::Count>("Count");
}

}  // namespace ui_wraps
