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

namespace eng {

/// The top of a UI tree: the virtual height the UI is laid out for.
class UIRoot : public Behaviour {
public:
    int manualHeight = 720;
};

/// Anything visible in the UI.
class UIWidget : public Behaviour {
public:
    float alpha = 1;
    int width = 100;
    int height = 100;
};

/// Text with the toolkit's markup ([RRGGBB] starts a coloured run, [-] ends it).
class UILabel : public UIWidget {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string text);
    /// The text without colour markup.
    std::string PlainText() const;
    /// Called after each change of the text.
    std::function<void(const std::string&)> onTextChanged;
    std::shared_ptr<JsonAsset> bitmapFont;

private:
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

/// The sound a widget plays when clicked.
class UIPlaySound : public Behaviour {
public:
    std::shared_ptr<AudioClip> audioClip;
};

/// Registers the toolkit's types by name (templates and scripts add them by name).
void RegisterUITypes();

}  // namespace eng
