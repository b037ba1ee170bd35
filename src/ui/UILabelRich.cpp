/*
 * A label that sends its text through a script function for formatting and reports clicks on links
 * to another one. SetText stores the formatted result through the base label. The click handler
 * set in Awake looks in that stored text for the link around the clicked character and passes its
 * two halves to the scripts.
 */
#include "src/ui/UILabelRich.hpp"

#include <algorithm>

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/ui/UIEvents.hpp"
#include "src/script/LuaManager.hpp"

namespace {

script::LuaFunction ScriptFunction(std::string_view name) {
    // Without a manager or a script state an empty function is returned, which SetText handles
    // like a missing parser.
    if (!LuaManager::HasInstance() || !LuaManager::Instance().LuaState_) return {};
    return LuaManager::Instance().GetFunction(name);
}

}  // namespace

void UILabelRich::SetText(std::string value) {
    script::LuaFunction parse = ScriptFunction("UIRichText.ParseRichTag");
    if (!parse) {
        eng::Debug::LogError("UILabelRich.ParseRichTag parseFunc == null");
        UILabel::SetText({});
        return;
    }
    const script::LuaValue arg(std::move(value));
    std::vector<script::LuaValue> results = parse.CallAll(std::span<const script::LuaValue>(&arg, 1));
    // Exactly one result is accepted; with none or several the label is cleared, so no unformatted
    // tags are shown.
    if (results.size() != 1) {
        eng::Debug::LogError("UILabelRich.ParseRichTag result error");
        UILabel::SetText({});
        return;
    }
    UILabel::SetText(results.front().ToString());
}

std::string UILabelRich::GetLinkAtPosition(eng::Vector3 worldPos) const {
    const int i = GetCharacterIndexAtPosition(worldPos);
    if (i < 0 || static_cast<std::size_t>(i) >= text_.size()) return {};
    const auto at = static_cast<std::size_t>(i);
    // Searches back from the character for the nearest opening tag. In "a[url=hero:7]Bob[/url]"
    // index 14 finds the tag at 1, the address starts at 6 and ends before 12, giving "hero:7".
    // The closing tag starts at 16, so index 21 still belongs to the link and 22 does not.
    const auto s = text_.rfind("[url=", at);
    if (s == std::string::npos) return {};
    const std::size_t start = s + 5;
    const auto e = text_.find(']', start);
    const auto t = text_.find("[/url]", start);
    // An unclosed link has no end to measure against: no link.
    if (at < start || e == std::string::npos || t == std::string::npos || at > t + 5) return {};
    return text_.substr(start, e - start);
}

void UILabelRich::OnClick() {
    const std::string link = GetLinkAtPosition(eng::UICamera::lastWorldPosition);
    // An address needs exactly one colon: "hero:7" is sent as "hero" and "7", while "a:b:c" is
    // ignored.
    if (link.empty() || std::count(link.begin(), link.end(), ':') != 1) return;
    const auto colon = link.find(':');
    if (!LuaManager::HasInstance()) return;
    LuaManager::Instance().RunLuaFunction(
        "UIRichText.OnClickRichTextUrl",
        {script::LuaValue(static_cast<eng::Object*>(this)), link.substr(0, colon), link.substr(colon + 1)});
}

void UILabelRich::Awake() {
    listener_ = eng::UIEventListener::Get(gameObject());
    eng::Ref<UILabelRich> self(this);
    listener_->onClick = [self](eng::GameObject*) {
        if (UILabelRich* label = self.Get()) label->OnClick();
    };
}
