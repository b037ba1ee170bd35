#pragma once
// The UI toolkit's widgets as data: a root that fits the screen, widgets with an alpha, labels,
// sprites, textures, a slider, buttons and a click sound. The renderer draws them when the client
// draws (engine/render/gl); headless runs and tests read what a widget shows from its fields.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/Asset.hpp"
#include "engine/assets/Texture2D.hpp"
#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"
#include "engine/ui/EventDelegate.hpp"
#include "engine/ui/UIFontMetrics.hpp"
#include "engine/ui/UITextLayout.hpp"

namespace eng {

/// The top of a UI tree: the virtual height the UI is laid out for.
class UIRoot : public Behaviour {
  public:
    /// Flexible keeps pixels as they are (within the minimum and maximum heights); Constrained
    /// fits the manual size to the screen (phones count as mobiles).
    enum class Scaling { Flexible, Constrained, ConstrainedOnMobiles };
    Scaling scalingStyle = Scaling::Constrained;
    int manualWidth = 1280;
    int manualHeight = 720;
    int minimumHeight = 320;
    int maximumHeight = 1536;
    bool fitWidth = false;
    bool fitHeight = true;
    /// The virtual height the screen shows at a screen size.
    int GetActiveHeight(int screenWidth, int screenHeight) const;
    int activeHeight() const;
    /// Virtual pixels per screen pixel at the current screen height.
    float pixelSizeAdjustment() const;
    float GetPixelSizeAdjustment(int screenHeight) const;
    /// The first active root of the world, or null.
    static UIRoot* First();
};

/// Groups widgets: a depth that orders it against other panels and a clip region that scroll
/// views move through (clipOffset follows the panel's movement the other way).
class UIRect;

enum class UIPivot { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };
/// Where a pivot sits in its rectangle: (0, 0) is the bottom left corner, (1, 1) the top right.
Vector2 PivotOffset(UIPivot pivot);

/// Anything with a rectangle that can be anchored to another object's rectangle: each side sits at
/// a fraction of the target's matching span (0 its left or bottom edge, 1 its right or top edge)
/// plus a number of virtual pixels.
class UIRect : public Behaviour {
  public:
    struct AnchorPoint {
        Ref<Transform> target;
        float relative = 0;
        int absolute = 0;
    };
    AnchorPoint leftAnchor;
    AnchorPoint rightAnchor{{}, 1, 0};
    AnchorPoint bottomAnchor;
    AnchorPoint topAnchor{{}, 1, 0};
    bool isAnchored() const;
    /// Anchors every side to the object's rectangle, the sides moved in or out by the offsets.
    void SetAnchor(GameObject* go, int left = 0, int bottom = 0, int right = 0, int top = 0);
    void ResetAnchors();
    /// Places the rectangle by its anchors (also done every frame while anchored).
    virtual void UpdateAnchors() {}
    /// World corners: bottom left, top left, top right, bottom right.
    virtual std::array<Vector3, 4> worldCorners() const;

  protected:
    void Update() override;
};

class UIPanel : public UIRect {
  public:
    enum class Clipping { None, SoftClip };
    int depth = 0;
    float alpha = 1;
    Clipping clipping = Clipping::None;
    Vector2 clipCenter{0};  ///< base clip region, panel space
    Vector2 clipSize{0};
    Vector2 clipOffset{0};
    /// One more than the highest depth of the world's panels (0 without panels).
    static int NextUnusedDepth();
    /// The clip region (or without clipping the screen around the panel), world corners.
    std::array<Vector3, 4> worldCorners() const override;
    /// Called after each move of the clip region (a panel callback).
    std::function<void()> onClipMove;
};

/// Anything visible in the UI: a rectangle of width x height virtual pixels whose pivot sits at
/// the object's position, a depth within its panel, a colour and an alpha.
class UIWidget : public UIRect {
  public:
    UIWidget();
    ~UIWidget() override;
    /// Every widget alive, in no particular order: what a touch is tested against, so that its
    /// cost follows the UI and not the whole scene.
    static const std::vector<UIWidget*>& All();

    float alpha = 1;
    int width = 100;
    int height = 100;
    int depth = 0;
    Color color{1, 1, 1, 1};
    UIPivot pivot = UIPivot::Center;
    Vector2 pivotOffset() const { return PivotOffset(pivot); }
    /// Alpha times the alphas of the panels above.
    float finalAlpha() const;
    /// Corners in the widget's own space: bottom left, top left, top right, bottom right.
    std::array<Vector3, 4> localCorners() const;
    std::array<Vector3, 4> worldCorners() const override;
    void UpdateAnchors() override;
    /// Called after each change of the size (a widget callback).
    std::function<void()> onChange;
    /// The size in its parent's space (size times the local scale).
    float drawnWidth() const;
    float drawnHeight() const;
    /// The nearest panel among the parents, or null.
    UIPanel* panel() const;
    /// The screen rectangle (pixels from the bottom left) under the object's root.
    Rect ScreenRect() const;
    /// A box collider on the object follows the widget's size.
    bool autoResizeBoxCollider = false;
    void SetSize(int w, int h);

  private:
    std::size_t registryIndex_ = 0;
};

/// Text with the toolkit's markup ([RRGGBB] starts a coloured run, [-] ends it; [url=x]..[/url]
/// marks a link), laid out from the top left corner by the font's own metrics: fontSize is the
/// em in virtual pixels, a line is as tall as the face's ascent, descent and line gap, and lines
/// break at the width between words (Latin) or characters (CJK). The overflow method says what
/// happens to text the rectangle cannot hold: ShrinkContent makes the font smaller until it fits,
/// ClampContent drops the lines past the height, ResizeFreely sizes the label to the text
/// (breaking only at line feeds) and ResizeHeight keeps the width and grows the height.
class UILabel : public UIWidget {
  public:
    enum class Overflow { ShrinkContent, ClampContent, ResizeFreely, ResizeHeight };
    /// A shadow or outline drawn behind the text, effectDistance pixels away.
    enum class Effect { None, Shadow, Outline, Outline8 };
    Effect effectStyle = Effect::None;
    Color effectColor{0, 0, 0, 1};
    Vector2 effectDistance{1, 1};
    /// Lines shown at most (0: no limit); with ClampContent text past the height is cut too.
    int maxLineCount = 0;
    /// The text as it is shown: past the lines that fit, ClampContent cuts it.
    std::string processedText() const;
    /// Lines the text takes at the current width (before any is cut).
    int lineCount() const;
    const std::string& text() const { return text_; }
    virtual void SetText(std::string text);
    /// The text without colour markup.
    std::string PlainText() const;
    /// Called after each change of the text.
    std::function<void(const std::string&)> onTextChanged;
    std::shared_ptr<JsonAsset> bitmapFont;
    /// The face the text is laid out by (null: FontMetrics::Default()).
    mutable std::shared_ptr<const FontMetrics> font;
    int fontSize = 20;
    Overflow overflowMethod = Overflow::ShrinkContent;
    const FontMetrics& metrics() const;
    /// The text as shown at the current size and overflow method, in virtual pixels from the
    /// top left corner (valid until the label changes).
    const UITextLayout& Layout() const;

    /// Index into text() of the character under a world point; -1 when none.
    int GetCharacterIndexAtPosition(Vector3 worldPos) const;
    /// The address of the [url=...] link under a world point; empty when none.
    std::string GetUrlAtPosition(Vector3 worldPos) const;
    std::string GetUrlAtCharacterIndex(int index) const;

  protected:
    void ApplyOverflow();
    std::string text_;

  private:
    struct LayoutCache {
        bool valid = false;
        std::string text;
        int width = 0, height = 0, fontSize = 0;
        Overflow overflow = Overflow::ShrinkContent;
        int maxLineCount = 0;
        const FontMetrics* metrics = nullptr;
        UITextLayout layout;
    };
    mutable LayoutCache layoutCache_;
};

/// A picture drawn into the widget's rectangle: stretched (Simple), with fixed borders (Sliced),
/// repeated (Tiled) or shown up to fillAmount along fillDirection (Filled), optionally flipped.
class UIBasicSprite : public UIWidget {
  public:
    enum class Type { Simple, Sliced, Tiled, Filled, Advanced };
    enum class FillDirection { Horizontal, Vertical, Radial90, Radial180, Radial360 };
    enum class Flip { Nothing, Horizontally, Vertically, Both };
    Type type = Type::Simple;
    FillDirection fillDirection = FillDirection::Radial360;
    Flip flip = Flip::Nothing;
    /// Filled sprites draw from the other end.
    bool invert = false;
    float fillAmount() const { return fillAmount_; }
    /// Clamped to 0..1.
    void SetFillAmount(float amount);

  private:
    float fillAmount_ = 1;
};

/// One picture of an atlas: its rectangle in the atlas texture, borders (kept unscaled when
/// sliced) and padding, in texture pixels.
struct UISpriteData {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    int borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
    int paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
};

/// Marks a template as an atlas and lists its pictures ("sprites" in the template).
class UIAtlas : public Behaviour {
  public:
    std::vector<UISpriteData> spriteList;
    /// The picture of this name, ignoring nothing (names are exact).
    std::optional<UISpriteData> GetSprite(const std::string& name) const;
    std::vector<std::string> GetListOfSprites() const;
    /// The pictures of the UIAtlas on an atlas template's root.
    static std::vector<UISpriteData> SpritesOf(const PrefabAsset& atlas);
};

/// A picture from an atlas: the atlas is a template that carries a UIAtlas.
class UISprite : public UIBasicSprite {
  public:
    std::shared_ptr<PrefabAsset> atlas;
    std::string spriteName;
    /// The named picture of the atlas, if both are there.
    std::optional<UISpriteData> GetAtlasSprite() const;
    /// Sizes the widget to its picture (plus padding).
    void MakePixelPerfect();
};

/// Plays the pictures of the sprite's atlas whose names start with namePrefix (in name order),
/// framesPerSecond of them a second of real time, once or looping.
class UISpriteAnimation : public Behaviour {
  public:
    int framesPerSecond = 30;
    std::string namePrefix;
    bool loop = true;
    bool isPlaying() const { return playing_; }
    int frames() const { return static_cast<int>(names_.size()); }
    void Play() { playing_ = true; }
    void Pause() { playing_ = false; }
    /// Back to the first picture (shown at once).
    void ResetToBeginning();
    /// Reads the picture names again (after a change of prefix or atlas).
    void RebuildSpriteList();

  protected:
    void Start() override { RebuildSpriteList(); }
    void Update() override;

  private:
    std::vector<std::string> names_;
    int index_ = 0;
    float elapsed_ = 0;
    bool playing_ = true;
};

class UITexture : public UIBasicSprite {
  public:
    std::shared_ptr<Texture2D> mainTexture;
};

/// Marks a template as a bitmap font (its glyphs come with the font settings asset).
class UIFont : public Behaviour {
  public:
    int defaultSize = 20;
    int lineHeight = 20;
};

/// A bar that shows a value in 0..1: its foreground widget is filled (a filled sprite) or sized
/// to the value, its thumb placed at the value. numberOfSteps above 1 snaps the value to that many
/// evenly spaced steps. Every change runs onChange (the bar is UIProgressBar::current meanwhile).
class UIProgressBar : public UIWidget {
  public:
    enum class FillDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
    FillDirection fillDirection = FillDirection::LeftToRight;
    int numberOfSteps = 0;
    Ref<UIWidget> foregroundWidget;
    Ref<UIWidget> backgroundWidget;
    Ref<Transform> thumb;
    EventDelegateList onChange;
    /// Called when a drag on the bar ends (a progress callback).
    std::function<void()> onDragFinished;
    static inline UIProgressBar* current = nullptr;

    float value() const { return value_; }
    void SetValue(float value) { Set(value, true); }
    /// Clamps (and steps) the value; notifies when it changed and `notify` is set.
    void Set(float value, bool notify);
    /// Applies the value to the foreground and thumb.
    void ForceUpdate();

  private:
    float value_ = 0;
    float fullForeground_ = -1;  // the foreground's size at value 1, taken at the first update
};

/// A progress bar the user drags: a press or drag on it sets the value at the touch; the end of
/// a drag runs onDragFinished.
class UISlider : public UIProgressBar {
  public:
    bool OnMessage(std::string_view name, const MessageArg& arg) override;

  private:
    void SetFromTouch();
    bool dragged_ = false;
};

/// A slider that shows a scroll view's position; barSize is the visible share.
class UIScrollBar : public UISlider {
  public:
    float barSize = 1;
};

/// Groups controls (grids, tables, toggles, button colours, popup lists).
class UIWidgetContainer : public Behaviour {};

/// Colours a widget by the state of a control: normal, hover, pressed, disabled.
struct UIButtonColours {
    enum class State { Normal, Hover, Pressed, Disabled };
    Color defaultColor{1, 1, 1, 1};
    Color hover{225 / 255.f, 200 / 255.f, 150 / 255.f, 1};
    Color pressed{183 / 255.f, 163 / 255.f, 123 / 255.f, 1};
    Color disabledColor{0.5f, 0.5f, 0.5f, 1};
    float duration = 0.2f;
    State state = State::Normal;
    /// The widget whose colour follows the state: the target's, else the owner's own.
    void SetState(GameObject* target, State next);
    /// Read once: the first time a state is set the target's colour becomes the normal colour.
    bool defaultTaken = false;
};

class UIButtonColor : public UIWidgetContainer {
  public:
    Ref<GameObject> tweenTarget;
    UIButtonColours colours;
    void SetState(UIButtonColours::State state);
    bool OnMessage(std::string_view name, const MessageArg& arg) override;
};

class UIButton : public UIWidget {
  public:
    EventDelegateList onClick;
    Ref<GameObject> tweenTarget;
    UIButtonColours colours;
    /// The button being clicked, while its handlers run.
    static inline UIButton* current = nullptr;
    /// What a tap on the button does (nothing while disabled).
    void Click();
    bool isEnabled() const { return GetEnabled(); }
    void SetIsEnabled(bool on);
    void SetState(UIButtonColours::State state);
    bool OnMessage(std::string_view name, const MessageArg& arg) override;
};

/// An on/off control; a click flips it.
class UIToggle : public UIWidgetContainer {
  public:
    bool value() const { return value_; }
    void Set(bool state);
    /// Toggles of the same group above 0 exclude each other: setting one clears the others.
    int group = 0;
    /// The toggle changing, while its handlers run.
    static inline UIToggle* current = nullptr;
    /// Called after each change, in the order added.
    EventDelegateList onChange;
    /// Every toggle's change, after its own handlers (the script host hooks in here).
    static inline std::function<void(UIToggle&)> anyChange;

  private:
    bool value_ = false;
};

/// A text input field. The value keeps to the character limit (in characters, 0: none) and the
/// validation; a password field shows its label as asterisks.
class UIInput : public Behaviour {
  public:
    enum class InputType { Standard, AutoCorrect, Password };
    enum class Validation { None, Integer, Float, Alphanumeric, Username, Name };
    enum class KeyboardType {
        Default,
        ASCIICapable,
        NumbersAndPunctuation,
        URL,
        NumberPad,
        PhonePad,
        NamePhonePad,
        EmailAddress
    };
    InputType inputType = InputType::Standard;
    Validation validation = Validation::None;
    KeyboardType keyboardType = KeyboardType::Default;
    int characterLimit = 0;
    std::string defaultText;
    Ref<UILabel> label;
    /// Asked for each character typed: (text so far, position, character) -> the character to
    /// insert, 0 to drop it (an input callback).
    std::function<int(std::string, int, int)> onValidate;
    const std::string& value() const { return value_; }
    void SetValue(std::string text);
    bool isSelected = false;
    /// What Enter does: runs onSubmit and tells the object's listener.
    void Submit();
    /// The input changing or submitting, while its handlers run.
    static inline UIInput* current = nullptr;
    EventDelegateList onChange;
    EventDelegateList onSubmit;
    static inline std::function<void(UIInput&)> anyChange;

  private:
    void UpdateLabel();
    std::string value_;
};

/// A choice among items: selecting one sets value and runs onChange (UIPopupList::current is
/// the list meanwhile). Show and Close open and close the list of items.
class UIPopupList : public UIWidgetContainer {
  public:
    std::vector<std::string> items;
    bool isOpen = false;
    EventDelegateList onChange;
    static inline UIPopupList* current = nullptr;
    const std::string& value() const { return value_; }
    void SetValue(std::string v) { Set(std::move(v), true); }
    void Set(std::string v, bool notify);
    void AddItem(std::string text) { items.push_back(std::move(text)); }
    void RemoveItem(const std::string& text);
    void Clear() { items.clear(); }
    void Show() { isOpen = !items.empty(); }
    void Close() { isOpen = false; }
    /// Picks the item at a place in the list (from 0) and closes the list; false when none is there.
    bool Select(int index);
    /// Text size of the items and the space around each, virtual pixels.
    int fontSize = 20;
    int padding = 4;
    /// Where the open list shows item `index`, in the object's own space (x, y its bottom left):
    /// rows under the widget on the same object and as wide as it, or, without one, under the
    /// object's position and as wide as the longest item.
    Rect ItemRect(int index) const;

  private:
    std::string value_;
};

/// The sound a widget plays when clicked.
class UIPlaySound : public Behaviour {
  public:
    std::shared_ptr<AudioClip> audioClip;
};

/// Bytes of the UTF-8 character that starts at `i` (1 for a stray byte).
std::size_t Utf8CharLength(const std::string& text, std::size_t i);
/// The text without any markup tag (colours, styles, links).
std::string StripMarkup(const std::string& text);

/// Registers the toolkit's types by name (templates and scripts add them by name).
void RegisterUITypes();
/// The same, with the scroll, event and tween kinds.
void RegisterUIToolkitTypes();

}  // namespace eng
