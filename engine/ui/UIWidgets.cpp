#include "engine/ui/UIWidgets.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.hpp"
#include "engine/core/JsonMath.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/core/World.hpp"
#include "engine/device/Application.hpp"
#include "engine/physics/PrimitiveColliders.hpp"
#include "engine/ui/UIEvents.hpp"

namespace eng {

namespace {
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
}  // namespace

float UIRoot::GetPixelSizeAdjustment(int screenHeight) const {
    if (screenHeight <= 0) return 1;
    return static_cast<float>(manualHeight) / static_cast<float>(screenHeight);
}

float UIRoot::pixelSizeAdjustment() const { return GetPixelSizeAdjustment(Screen::height); }

UIRoot* UIRoot::First() {
    for (auto& go : World::Instance().Objects()) {
        if (!go->activeInHierarchy() || go->IsDestroyQueued()) continue;
        if (auto* root = go->GetComponent<UIRoot>(); root && root->GetEnabled()) return root;
    }
    return nullptr;
}

int UIPanel::NextUnusedDepth() {
    int next = 0;
    bool any = false;
    for (auto& go : World::Instance().Objects()) {
        if (go->IsDestroyQueued()) continue;
        for (UIPanel* p : go->GetComponents<UIPanel>()) {
            next = any ? std::max(next, p->depth + 1) : p->depth + 1;
            any = true;
        }
    }
    return next;
}

float UIWidget::drawnWidth() const { return static_cast<float>(width) * std::abs(transform()->GetLocalScale().x); }
float UIWidget::drawnHeight() const { return static_cast<float>(height) * std::abs(transform()->GetLocalScale().y); }

UIPanel* UIWidget::panel() const { return gameObject()->GetComponentInParent<UIPanel>(); }

Rect UIWidget::ScreenRect() const {
    const float hw = static_cast<float>(width) * 0.5f, hh = static_cast<float>(height) * 0.5f;
    const Vector2 a = UICamera::WorldToScreen(transform()->TransformPoint(Vector3(-hw, -hh, 0)), this);
    const Vector2 b = UICamera::WorldToScreen(transform()->TransformPoint(Vector3(hw, hh, 0)), this);
    const Vector2 lo = glm::min(a, b), hi = glm::max(a, b);
    return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void UIWidget::SetSize(int w, int h) {
    width = w;
    height = h;
    if (!autoResizeBoxCollider) return;
    if (auto* box = gameObject()->GetComponent<BoxCollider>())
        box->size = Vector3(static_cast<float>(w), static_cast<float>(h), box->size.z);
}

void UILabel::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    ApplyOverflow();
    if (onTextChanged) onTextChanged(text_);
}

namespace {

// Length of the markup tag starting at i, 0 when text[i] is shown.
std::size_t MarkupLength(const std::string& t, std::size_t i) {
    if (t[i] != '[') return 0;
    static const char* const fixed[] = {"[-]", "[b]", "[/b]", "[i]", "[/i]", "[u]", "[/u]", "[s]", "[/s]",
                                        "[sub]", "[/sub]", "[sup]", "[/sup]", "[c]", "[/c]", "[/url]"};
    for (const char* f : fixed)
        if (t.compare(i, std::char_traits<char>::length(f), f) == 0) return std::char_traits<char>::length(f);
    if (i + 7 < t.size() && t[i + 7] == ']' &&
        std::all_of(t.begin() + static_cast<long>(i) + 1, t.begin() + static_cast<long>(i) + 7, IsHex))
        return 8;
    if (t.compare(i, 5, "[url=") == 0) {
        const auto close = t.find(']', i + 5);
        if (close != std::string::npos) return close - i + 1;
    }
    return 0;
}

// Bytes of the UTF-8 character starting at i: a character takes one column, however many bytes
// it has. A stray byte counts as a character of its own.
std::size_t Utf8Length(const std::string& t, std::size_t i) {
    const auto lead = static_cast<unsigned char>(t[i]);
    const std::size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    if (i + n > t.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

struct Glyph {
    int index;  // into the raw text
    int line;
    int column;
};

std::vector<Glyph> Layout(const std::string& t, int columns) {
    std::vector<Glyph> out;
    int line = 0, column = 0;
    for (std::size_t i = 0; i < t.size();) {
        if (std::size_t n = MarkupLength(t, i)) {
            i += n;
            continue;
        }
        if (t[i] == '\n') {
            ++line;
            column = 0;
            ++i;
            continue;
        }
        if (columns > 0 && column >= columns) {
            ++line;
            column = 0;
        }
        out.push_back({static_cast<int>(i), line, column});
        ++column;
        i += Utf8Length(t, i);
    }
    return out;
}

int Columns(const UILabel& l) {
    if (l.overflowMethod == UILabel::Overflow::ResizeFreely) return 0;
    return std::max(1, static_cast<int>(static_cast<float>(l.width) / l.CharacterAdvance()));
}

}  // namespace

void UILabel::ApplyOverflow() {
    if (overflowMethod != Overflow::ResizeHeight) return;
    const auto glyphs = Layout(text_, Columns(*this));
    int lines = 1;
    for (char c : text_) lines += c == '\n';
    if (!glyphs.empty()) lines = std::max(lines, glyphs.back().line + 1);
    SetSize(width, lines * fontSize);
}

int UILabel::GetCharacterIndexAtPosition(Vector3 worldPos) const {
    const Vector3 local = transform()->InverseTransformPoint(worldPos);
    const float x = local.x + static_cast<float>(width) * 0.5f;
    const float y = static_cast<float>(height) * 0.5f - local.y;
    if (x < 0 || y < 0 || fontSize <= 0) return -1;
    const int line = static_cast<int>(y / static_cast<float>(fontSize));
    const int column = static_cast<int>(x / CharacterAdvance());
    for (const Glyph& g : Layout(text_, Columns(*this)))
        if (g.line == line && g.column == column) return g.index;
    return -1;
}

std::string UILabel::GetUrlAtCharacterIndex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= text_.size()) return {};
    const auto start = text_.rfind("[url=", static_cast<std::size_t>(index));
    if (start == std::string::npos) return {};
    const auto close = text_.find(']', start + 5);
    if (close == std::string::npos || static_cast<std::size_t>(index) <= close) return {};
    const auto end = text_.find("[/url]", close);
    if (end == std::string::npos || static_cast<std::size_t>(index) >= end) return {};
    return text_.substr(start + 5, close - start - 5);
}

std::string UILabel::GetUrlAtPosition(Vector3 worldPos) const {
    return GetUrlAtCharacterIndex(GetCharacterIndexAtPosition(worldPos));
}

void UIToggle::Set(bool state) {
    if (state == value_) return;
    value_ = state;
    auto handlers = onChange;
    for (auto& h : handlers)
        if (h) h();
    if (anyChange) anyChange(*this);
}

void UIInput::SetValue(std::string text) {
    if (text == value_) return;
    value_ = std::move(text);
    auto handlers = onChange;
    for (auto& h : handlers)
        if (h) h();
    if (anyChange) anyChange(*this);
}

std::string UILabel::PlainText() const {
    std::string out;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == '[') {
            if (text_.compare(i, 3, "[-]") == 0) {
                i += 2;
                continue;
            }
            if (i + 7 < text_.size() && text_[i + 7] == ']' &&
                std::all_of(text_.begin() + static_cast<long>(i) + 1, text_.begin() + static_cast<long>(i) + 7, IsHex)) {
                i += 7;
                continue;
            }
        }
        out += text_[i];
    }
    return out;
}

void UISlider::SetValue(float value) { value_ = std::clamp(value, 0.f, 1.f); }

void UIButton::Click() {
    auto handlers = onClick;  // a handler may change the list
    for (auto& handler : handlers)
        if (handler) handler();
}

void RegisterUITypes() {
    auto& registry = TypeRegistry::Instance();
    if (registry.Find("UIRoot")) return;
    registry.Register<UIRoot>("UIRoot").fields["manualHeight"] = FieldOf(&UIRoot::manualHeight);
    auto& widget = registry.Register<UIWidget>("UIWidget");
    widget.fields["alpha"] = FieldOf(&UIWidget::alpha);
    widget.fields["width"] = FieldOf(&UIWidget::width);
    widget.fields["height"] = FieldOf(&UIWidget::height);
    widget.fields["depth"] = FieldOf(&UIWidget::depth);
    widget.fields["autoResizeBoxCollider"] = FieldOf(&UIWidget::autoResizeBoxCollider);
    auto& label = registry.Register<UILabel>("UILabel", "UIWidget");
    label.fields["fontSize"] = FieldOf(&UILabel::fontSize);
    label.fields["overflowMethod"] = [](Component& c, const nlohmann::json& j) {
        static_cast<UILabel&>(c).overflowMethod = static_cast<UILabel::Overflow>(j.get<int>());
    };
    label.fields["text"] = [](Component& c, const nlohmann::json& j) {
        static_cast<UILabel&>(c).SetText(j.get<std::string>());
    };
    registry.Register<UISprite>("UISprite", "UIWidget").fields["spriteName"] = FieldOf(&UISprite::spriteName);
    registry.Register<UIAtlas>("UIAtlas");
    registry.Register<UITexture>("UITexture", "UIWidget");
    registry.Register<UISlider>("UISlider", "UIWidget").fields["value"] = [](Component& c, const nlohmann::json& j) {
        static_cast<UISlider&>(c).SetValue(j.get<float>());
    };
    registry.Register<UIButton>("UIButton", "UIWidget");
    registry.Register<UIPlaySound>("UIPlaySound");
    auto& panel = registry.Register<UIPanel>("UIPanel");
    panel.fields["depth"] = FieldOf(&UIPanel::depth);
    panel.fields["alpha"] = FieldOf(&UIPanel::alpha);
    panel.fields["clipSize"] = FieldOf(&UIPanel::clipSize);
    panel.fields["clipCenter"] = FieldOf(&UIPanel::clipCenter);
    panel.fields["clipOffset"] = FieldOf(&UIPanel::clipOffset);
    registry.Register<UIToggle>("UIToggle").fields["value"] = [](Component& c, const nlohmann::json& j) {
        static_cast<UIToggle&>(c).Set(j.get<bool>());
    };
    registry.Register<UIInput>("UIInput").fields["value"] = [](Component& c, const nlohmann::json& j) {
        static_cast<UIInput&>(c).SetValue(j.get<std::string>());
    };
}

}  // namespace eng
