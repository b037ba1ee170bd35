/*
 * Binds UILabelRich to Lua as a class derived from UILabel, whose text property reads through
 * text() and writes through SetText, moving the string.
 */
#include "src/script/bind/Kit.hpp"
#include "src/ui/UIBindings.hpp"
#include "src/ui/UILabelRich.hpp"

namespace ui_wraps {
namespace {
const std::string& GetText(const UILabelRich& l) {
    return l.text();
}
void SetText(UILabelRich& l, std::string t) {
    l.SetText(std::move(t));
}
}  // namespace

void RegisterUILabelRich(lua_State* L) {
    script::bind::Class<UILabelRich, eng::UILabel>(L, "UILabelRich").Property<&GetText, &SetText>("text");
}

}  // namespace ui_wraps
