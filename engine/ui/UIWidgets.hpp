#pragma once
// The least UI toolkit the start-up screens need, as data: a root that fits the screen, widgets
// with an alpha, labels, sprites, textures, a slider, buttons and a click sound. Nothing is drawn;
// what a widget shows is read from its fields.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Asset.hpp"
#include "engine/assets/Texture2D.hpp"
#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"

namespace eng {

/// The top of a UI tree: the virtual height the UI is laid out for.
class UIRoot : public Behaviour {
public:
    int manualHeight = 720;
    /// Virtual pixels per screen pixel at the current screen height.
    float pixelSizeAdjustment() const;
    float GetPixelSizeAdjustment(int screenHeight) const;
    /// The first active root of the world, or null.
    static UIRoot* First();
};

/// Groups widgets: a depth that orders it against other panels and a clip region that scroll
/// views move through (clipOffset follows the panel's movement the other way).
class UIPanel : public Behaviour {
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
};

/// Anything visible in the UI. The pivot is the centre.
class UIWidget : public Behaviour {
public:
    float alpha = 1;
    int width = 100;
    int height = 100;
    int depth = 0;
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
};

/// Text with the toolkit's markup ([RRGGBB] starts a coloured run, [-] ends it; [url=x]..[/url]
/// marks a link). Laid out left to right from the top left corner with a fixed advance.
class UILabel : public UIWidget {
public:
    enum class Overflow { ShrinkContent, ClampContent, ResizeFreely, ResizeHeight };
    const std::string& text() const { return text_; }
    virtual void SetText(std::string text);
    /// The text without colour markup.
    std::string PlainText() const;
    /// Called after each change of the text.
    std::function<void(const std::string&)> onTextChanged;
    std::shared_ptr<JsonAsset> bitmapFont;
    int fontSize = 20;
    Overflow overflowMethod = Overflow::ShrinkContent;
    /// Horizontal advance of each character, in virtual pixels.
    float CharacterAdvance() const { return static_cast<float>(fontSize) * 0.5f; }

    /// Index into text() of the character under a world point; -1 when none.
    int GetCharacterIndexAtPosition(Vector3 worldPos) const;
    /// The address of the [url=...] link under a world point; empty when none.
    std::string GetUrlAtPosition(Vector3 worldPos) const;
    std::string GetUrlAtCharacterIndex(int index) const;

protected:
    void ApplyOverflow();
    std::string text_;
};

/// A picture from an atlas: the atlas is a template that carries a UIAtlas.
class UISprite : public UIWidget {
public:
    std::shared_ptr<PrefabAsset> atlas;
    std::string spriteName;
};

/// Marks a template as an atlas.
class UIAtlas : public Behaviour {};

class UITexture : public UIWidget {
public:
    std::shared_ptr<Texture2D> mainTexture;
};

/// A progress bar or slider; value in 0..1.
class UISlider : public UIWidget {
public:
    float value() const { return value_; }
    void SetValue(float value);

private:
    float value_ = 0;
};

class UIButton : public UIWidget {
public:
    std::vector<std::function<void()>> onClick;
    /// What a tap on the button does.
    void Click();
};

/// An on/off control; a click flips it.
class UIToggle : public Behaviour {
public:
    bool value() const { return value_; }
    void Set(bool state);
    /// Called after each change, in the order added.
    std::vector<std::function<void()>> onChange;
    /// Every toggle's change, after its own handlers (the script host hooks in here).
    static inline std::function<void(UIToggle&)> anyChange;

private:
    bool value_ = false;
};

/// A text input field.
class UIInput : public Behaviour {
public:
    const std::string& value() const { return value_; }
    void SetValue(std::string text);
    std::vector<std::function<void()>> onChange;
    static inline std::function<void(UIInput&)> anyChange;

private:
    std::string value_;
};

/// The sound a widget plays when clicked.
class UIPlaySound : public Behaviour {
public:
    std::shared_ptr<AudioClip> audioClip;
};

/// Registers the toolkit's types by name (templates and scripts add them by name).
void RegisterUITypes();
/// The same, with the scroll, event and tween kinds.
void RegisterUIToolkitTypes();

}  // namespace eng
