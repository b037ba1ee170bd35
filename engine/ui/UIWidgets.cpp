#include "engine/ui/UIWidgets.hpp"

#include <algorithm>
#include <cctype>

#include "engine/core/TypeRegistry.hpp"

namespace eng {

namespace {
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
}  // namespace

void UILabel::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    if (onTextChanged) onTextChanged(text_);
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
    registry.Register<UILabel>("UILabel", "UIWidget").fields["text"] = [](Component& c, const nlohmann::json& j) {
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
}

}  // namespace eng
