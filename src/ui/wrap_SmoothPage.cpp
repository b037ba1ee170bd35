/*
 * Lets Lua scripts turn the pages of a SmoothPage by method calls; the binding adds no field or
 * property.
 */
#include "src/script/bind/Kit.hpp"
#include "src/ui/SmoothPage.hpp"
#include "src/ui/UIBindings.hpp"

namespace ui_wraps {

void RegisterSmoothPage(lua_State* L) {
    script::bind::Class<SmoothPage, eng::Behaviour>(L, "SmoothPage")
        .Method<&SmoothPage::PageDown>("PageDown")
        .Method<&SmoothPage::PageUp>("PageUp")
        .Method<&SmoothPage::FirstPage>("FirstPage");
}

}  // namespace ui_wraps
