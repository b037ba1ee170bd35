// The toolkit's controls: sprites and atlases, progress bars, button colours, inputs and popup
// lists.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/UIEvents.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace eng {

// Limits the amount to 0 to 1, so 1.5 is stored as 1 and -0.2 as 0.
void UIBasicSprite::SetFillAmount(float amount) {
    fillAmount_ = amount >= 0 ? std::min(amount, 1.f) : 0.f;  // NaN counts as empty
}

// Returns a copy of the first sprite with this name, or nothing when there is none.
std::optional<UISpriteData> UIAtlas::GetSprite(const std::string& name) const {
    for (const UISpriteData& s : spriteList)
        if (s.name == name) return s;
    return std::nullopt;
}

std::vector<std::string> UIAtlas::GetListOfSprites() const {
    std::vector<std::string> names;
    for (const UISpriteData& s : spriteList) names.push_back(s.name);
    return names;
}

namespace {

// A key that is absent leaves the field at its UISpriteData default; a value of a type that cannot
// be converted makes the JSON library throw.
UISpriteData SpriteFromJson(const nlohmann::json& j) {
    UISpriteData s;
    s.name = j.value("name", std::string());
    auto read = [&j](const char* key, int& out) { out = j.value(key, out); };
    read("x", s.x);
    read("y", s.y);
    read("width", s.width);
    read("height", s.height);
    read("borderLeft", s.borderLeft);
    read("borderRight", s.borderRight);
    read("borderTop", s.borderTop);
    read("borderBottom", s.borderBottom);
    read("paddingLeft", s.paddingLeft);
    read("paddingRight", s.paddingRight);
    read("paddingTop", s.paddingTop);
    read("paddingBottom", s.paddingBottom);
    return s;
}

}  // namespace

// Walks the prefab's JSON afresh on each call and gathers the sprites of every UIAtlas component
// in it. Entries of an unexpected shape are passed over, so a prefab without an atlas gives an
// empty list.
std::vector<UISpriteData> UIAtlas::SpritesOf(const PrefabAsset& atlas) {
    std::vector<UISpriteData> out;
    const nlohmann::json& doc = atlas.document();
    if (!doc.is_object() || !doc.contains("components") || !doc["components"].is_array()) return out;
    for (const auto& c : doc["components"]) {
        if (!c.is_object() || c.value("type", std::string()) != "UIAtlas" || !c.contains("sprites")) continue;
        for (const auto& s : c["sprites"])
            if (s.is_object()) out.push_back(SpriteFromJson(s));
    }
    return out;
}

// Builds the atlas's whole sprite list for one lookup, so the cost grows with the atlas; keep the
// result rather than asking repeatedly.
std::optional<UISpriteData> UISprite::GetAtlasSprite() const {
    if (!atlas || spriteName.empty()) return std::nullopt;
    for (const UISpriteData& s : UIAtlas::SpritesOf(*atlas))
        if (s.name == spriteName) return s;
    return std::nullopt;
}

// The padding counts towards the size: a sprite 30 wide with paddings of 1 and 1 gives a widget 32
// wide. Without a matching sprite the size stays as it is.
void UISprite::MakePixelPerfect() {
    if (auto s = GetAtlasSprite())
        SetSize(s->width + s->paddingLeft + s->paddingRight, s->height + s->paddingTop + s->paddingBottom);
}

// Frames play in the byte order of their names, so "run10" comes before "run2" unless the numbers
// are padded with zeros. An empty prefix takes in every sprite of the atlas.
void UISpriteAnimation::RebuildSpriteList() {
    names_.clear();
    auto* sprite = gameObject()->GetComponent<UISprite>();
    if (sprite && sprite->atlas)
        for (const UISpriteData& s : UIAtlas::SpritesOf(*sprite->atlas))
            if (s.name.starts_with(namePrefix)) names_.push_back(s.name);
    std::sort(names_.begin(), names_.end());
}

void UISpriteAnimation::ResetToBeginning() {
    playing_ = true;
    index_ = 0;
    elapsed_ = 0;
    auto* sprite = gameObject()->GetComponent<UISprite>();
    if (sprite && !names_.empty()) sprite->spriteName = names_.front();
}

// Unscaled time drives the animation, so changing the game's time scale does not change its pace.
void UISpriteAnimation::Update() {
    if (!playing_ || names_.empty() || framesPerSecond <= 0) return;
    elapsed_ += static_cast<float>(Time::unscaledDeltaTime);
    const float frame = 1.f / static_cast<float>(framesPerSecond);
    // One long update may pass several frames, and the remainder is carried over: at 10 frames per
    // second, 0.25 s advances two frames and leaves 0.05 s.
    while (elapsed_ >= frame && playing_) {
        elapsed_ -= frame;
        if (index_ + 1 < frames()) {
            ++index_;
        } else if (loop) {
            index_ = 0;
        } else {
            // The index stays on the last frame, which remains on show after the animation stops.
            playing_ = false;
        }
    }
    if (auto* sprite = gameObject()->GetComponent<UISprite>())
        sprite->spriteName = names_[static_cast<std::size_t>(index_)];
}

// Limits the value, snaps it to a step, redraws, and then notifies if the stored value changed.
// With 5 steps there are 4 gaps, so 0.6 becomes round(2.4) / 4 = 0.5. A step count of 1 or less
// leaves the bar continuous.
void UIProgressBar::Set(float value, bool notify) {
    float v = std::clamp(value, 0.f, 1.f);
    if (numberOfSteps > 1) {
        const float steps = static_cast<float>(numberOfSteps - 1);
        v = std::round(v * steps) / steps;
    }
    const bool changed = v != value_;
    value_ = v;
    // Runs even for an unchanged value, so the foreground and thumb are brought back in line with
    // it.
    ForceUpdate();
    if (!changed || !notify) return;
    // Handlers find the bar that called them in current. The earlier value is put back afterwards,
    // so a handler that sets another bar still sees its own bar when that call returns.
    UIProgressBar* previous = current;
    current = this;
    onChange.Execute();
    current = previous;
}

void UIProgressBar::ForceUpdate() {
    const bool horizontal =
        fillDirection == FillDirection::LeftToRight || fillDirection == FillDirection::RightToLeft;
    const bool inverted =
        fillDirection == FillDirection::RightToLeft || fillDirection == FillDirection::TopToBottom;
    if (UIWidget* fg = foregroundWidget.Get()) {
        if (auto* sprite = dynamic_cast<UIBasicSprite*>(fg);
            sprite && sprite->type == UIBasicSprite::Type::Filled) {
            sprite->fillDirection = horizontal ? UIBasicSprite::FillDirection::Horizontal
                                               : UIBasicSprite::FillDirection::Vertical;
            // Right-to-left and top-to-bottom are the same two axes filled from the other end.
            sprite->invert = inverted;
            sprite->SetFillAmount(value_);
        } else {
            // A plain foreground shrinks from its size at a full bar.
            if (fullForeground_ < 0)
                fullForeground_ = static_cast<float>(horizontal ? fg->width : fg->height);
            // With a full size of 200, a value of 0.25 gives 50.
            const int size = static_cast<int>(std::lround(fullForeground_ * value_));
            if (horizontal)
                fg->SetSize(size, fg->height);
            else
                fg->SetSize(fg->width, size);
        }
    }
    if (Transform* t = thumb.Get()) {
        const auto c = worldCorners();
        const float f = inverted ? 1.f - value_ : value_;
        // The thumb travels between the midpoints of two opposite edges: corners 0 and 1 to
        // corners 2 and 3 when horizontal, corners 0 and 3 to corners 1 and 2 when vertical. In an
        // inverted bar a value of 0.25 puts it at 0.75 of the way.
        const Vector3 from = horizontal ? (c[0] + c[1]) * 0.5f : (c[0] + c[3]) * 0.5f;
        const Vector3 to = horizontal ? (c[2] + c[3]) * 0.5f : (c[1] + c[2]) * 0.5f;
        t->SetPosition(from + (to - from) * f);
    }
}

// Does the reverse of the thumb placement in ForceUpdate: the touch is brought into local space
// and turned into a fraction of the control's extent along the fill axis. Both must treat
// direction alike, or the thumb would not follow the finger.
void UISlider::SetFromTouch() {
    const Vector3 local = transform()->InverseTransformPoint(UICamera::lastWorldPosition);
    const auto c = localCorners();
    const bool horizontal =
        fillDirection == FillDirection::LeftToRight || fillDirection == FillDirection::RightToLeft;
    const bool inverted =
        fillDirection == FillDirection::RightToLeft || fillDirection == FillDirection::TopToBottom;
    const float lo = horizontal ? c[0].x : c[0].y, hi = horizontal ? c[2].x : c[2].y;
    // A control with no extent cannot give a fraction; returning here avoids a division by zero.
    if (hi <= lo) return;
    const float f = ((horizontal ? local.x : local.y) - lo) / (hi - lo);
    SetValue(inverted ? 1.f - f : f);
}

// A press moves the value at once and each drag message moves it again. The return value tells
// whether the message was taken; a disabled slider takes none.
bool UISlider::OnMessage(std::string_view name, const MessageArg& arg) {
    if (!GetEnabled()) return false;
    if (name == "OnPress") {
        const bool* down = std::get_if<bool>(&arg);
        if (!down) return false;
        if (*down) {
            dragged_ = false;
            SetFromTouch();
        } else if (dragged_) {
            dragged_ = false;
            if (onDragFinished) onDragFinished();
        }
        return true;
    }
    if (name == "OnDrag") {
        dragged_ = true;
        SetFromTouch();
        return true;
    }
    return false;
}

void UIButtonColours::SetState(GameObject* target, State next) {
    UIWidget* w = target ? target->GetComponent<UIWidget>() : nullptr;
    // The normal colour is taken from the widget before the first state colour is written over it.
    // Taken any later, a hover or pressed colour could become the default.
    if (w && !defaultTaken) {
        defaultColor = w->color;
        defaultTaken = true;
    }
    // The state is recorded even when there is no widget to tint, because StateFor decides from
    // it.
    state = next;
    if (!w) return;
    switch (next) {
        case State::Normal:
            w->color = defaultColor;
            break;
        case State::Hover:
            w->color = hover;
            break;
        case State::Pressed:
            w->color = pressed;
            break;
        case State::Disabled:
            w->color = disabledColor;
            break;
    }
}

namespace {
// Press and hover messages move a control between its states; a disabled one stays disabled.
std::optional<UIButtonColours::State> StateFor(std::string_view name, const MessageArg& arg,
                                               UIButtonColours::State now) {
    if (now == UIButtonColours::State::Disabled) return std::nullopt;
    const bool* on = std::get_if<bool>(&arg);
    if (!on) return std::nullopt;
    // A release leads to Normal even if the pointer is still over the control; Hover returns with
    // the next hover message.
    if (name == "OnPress") return *on ? UIButtonColours::State::Pressed : UIButtonColours::State::Normal;
    if (name == "OnHover") return *on ? UIButtonColours::State::Hover : UIButtonColours::State::Normal;
    return std::nullopt;
}
}  // namespace

void UIButtonColor::SetState(UIButtonColours::State state) {
    colours.SetState(tweenTarget ? tweenTarget.Get() : gameObject(), state);
}

// The message only changes the tint, so it is reported as not taken even when the state moves.
bool UIButtonColor::OnMessage(std::string_view name, const MessageArg& arg) {
    if (auto next = StateFor(name, arg, colours.state)) SetState(*next);
    return false;
}

void UIButton::SetState(UIButtonColours::State state) {
    colours.SetState(tweenTarget ? tweenTarget.Get() : gameObject(), state);
}

bool UIButton::OnMessage(std::string_view name, const MessageArg& arg) {
    if (auto next = StateFor(name, arg, colours.state)) SetState(*next);
    return false;
}

// Sets the state directly because StateFor never leads out of Disabled; press and hover messages
// alone could not bring the button back.
void UIButton::SetIsEnabled(bool on) {
    SetEnabled(on);
    SetState(on ? UIButtonColours::State::Normal : UIButtonColours::State::Disabled);
}

// As with the progress bar, current names the button while its handlers run and is restored for
// nested clicks.
void UIButton::Click() {
    if (!GetEnabled()) return;
    UIButton* previous = current;
    current = this;
    onClick.Execute();
    current = previous;
}

namespace {

// Judges one character against the text kept so far. As an Integer, "1-2" is kept as "12", because
// the minus is accepted only at the start. Unfinished text such as "-" also passes, so the value
// need not parse as a number.
bool Allowed(UIInput::Validation v, const std::string& sofar, char c) {
    // The character functions are undefined for negative values, which a plain char can hold.
    const auto u = static_cast<unsigned char>(c);
    switch (v) {
        case UIInput::Validation::None:
            return true;
        case UIInput::Validation::Integer:
            return std::isdigit(u) || (c == '-' && sofar.empty());
        case UIInput::Validation::Float:
            return std::isdigit(u) || (c == '-' && sofar.empty()) ||
                   (c == '.' && sofar.find('.') == std::string::npos);
        case UIInput::Validation::Alphanumeric:
            return std::isalnum(u) != 0;
        case UIInput::Validation::Username:
            return std::isalnum(u) || c == '_';
        case UIInput::Validation::Name:
            return std::isalpha(u) || c == ' ' || c == '\'';
    }
    return true;
}

}  // namespace

void UIInput::SetValue(std::string text) {
    // Characters are kept one by one: the limit counts characters, the validation and the
    // script's check look at each.
    std::string kept;
    int count = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8CharLength(text, i);
        // Only kept characters count towards the limit: with Integer and a limit of 3, "a12b34"
        // gives "123".
        if (characterLimit > 0 && count >= characterLimit) break;
        std::string ch = text.substr(i, n);
        i += n;
        // The validation and the script's check see single-byte characters; longer UTF-8 sequences
        // are kept whole.
        if (n == 1 && !Allowed(validation, kept, ch[0])) continue;
        if (onValidate && n == 1) {
            const int out =
                onValidate(kept, static_cast<int>(kept.size()), static_cast<unsigned char>(ch[0]));
            // A result of 0 or less drops the character. One above 127 is dropped too, since it
            // would not be valid UTF-8 as a single byte.
            if (out <= 0 || out > 127) continue;
            ch = std::string(1, static_cast<char>(out));
        }
        kept += ch;
        ++count;
    }
    // Text that filters down to the current value neither refreshes the label nor notifies.
    if (kept == value_) return;
    value_ = std::move(kept);
    UpdateLabel();
    // A handler may destroy this input, so the reference is checked before the object is used
    // again.
    Ref<UIInput> keep(this);
    UIInput* previous = current;
    current = this;
    onChange.Execute();
    current = previous;
    if (keep && anyChange) anyChange(*this);
}

// An empty value shows the default text, and this holds for password inputs too.
void UIInput::UpdateLabel() {
    UILabel* l = label.Get();
    if (!l) return;
    if (value_.empty()) {
        l->SetText(defaultText);
        return;
    }
    if (inputType != InputType::Password) {
        l->SetText(value_);
        return;
    }
    std::string stars;
    // Steps by whole characters, so a two-byte letter shows as one star.
    for (std::size_t i = 0; i < value_.size(); i += Utf8CharLength(value_, i)) stars += '*';
    l->SetText(stars);
}

// Runs the control's own handlers first, then the listener on its object, provided the input
// outlived the handlers.
void UIInput::Submit() {
    Ref<UIInput> keep(this);
    UIInput* previous = current;
    current = this;
    onSubmit.Execute();
    current = previous;
    if (!keep) return;
    if (auto* l = gameObject()->GetComponent<UIEventListener>(); l && l->onSubmit) l->onSubmit(gameObject());
}

// Setting the value it already has does nothing, so handlers run only on a real change.
void UIPopupList::Set(std::string v, bool notify) {
    if (v == value_) return;
    value_ = std::move(v);
    if (!notify) return;
    UIPopupList* previous = current;
    current = this;
    onChange.Execute();
    current = previous;
}

// Removes every entry equal to the text; the selected value is left alone, even if it was that
// entry.
void UIPopupList::RemoveItem(const std::string& text) {
    std::erase(items, text);
}

// An index outside the list returns false and changes nothing, leaving the list as it was.
bool UIPopupList::Select(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return false;
    Close();
    SetValue(items[static_cast<std::size_t>(index)]);
    return true;
}

// Gives a row's rectangle in local coordinates, with rows stacked downwards from the widget's
// bottom edge. For a row height of 30, item 0 starts 30 below that edge and item 1 starts 60
// below. Sizes below 1 and negative padding are raised to usable values.
Rect UIPopupList::ItemRect(int index) const {
    const FontMetrics& m = *FontMetrics::Default();
    const float size = static_cast<float>(std::max(1, fontSize)),
                pad = static_cast<float>(std::max(0, padding));
    const float row = std::ceil(m.LineHeight() * size) + 2 * pad;
    float left = 0, top = 0, width = 0;
    if (const auto* w = gameObject()->GetComponent<UIWidget>()) {
        const auto c = w->localCorners();
        left = c[0].x;
        top = c[0].y;
        width = static_cast<float>(w->width);
    } else {
        // Without a widget to set the width, the widest item plus padding on both sides decides
        // it.
        for (const std::string& item : items)
            width = std::max(width, LayOutText(item, size, 0, m).width + 2 * pad);
        width = std::ceil(width);
    }
    return {left, top - row * static_cast<float>(index + 1), width, row};
}

}  // namespace eng
