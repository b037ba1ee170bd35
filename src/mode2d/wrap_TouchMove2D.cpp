/*
 * Exposes TouchMove2D to scripts as a Behaviour subclass. Plain members are bound by pointer,
 * while mThisTouch goes through a getter and setter that translate between the optional and a
 * touch or nothing.
 */
#include "engine/core/GameObject.hpp"
#include "src/mode2d/Mode2DBindings.hpp"
#include "src/mode2d/TouchMove2D.hpp"
#include "src/script/bind/Kit.hpp"

namespace mode2d_wraps {
namespace {

// The followed touch crosses as a copy (nil when none is followed): the component's own record
// changes every frame.
script::bind::Pushed GetThisTouch(const TouchMove2D& stick, lua_State* L) {
    if (stick.mThisTouch)
        script::bind::Stack<eng::Touch>::Push(L, eng::Touch(*stick.mThisTouch));
    else
        lua_pushnil(L);
    // Both branches push exactly one value, which this count reports.
    return {1};
}

// A null touch ends the following, so the next Update reports a stop. Otherwise the touch is
// copied in, but the press origin stays as it was, since only onPress sets it.
void SetThisTouch(TouchMove2D& stick, eng::Touch* touch) {
    if (touch)
        stick.mThisTouch = *touch;
    else
        stick.mThisTouch.reset();
}

}  // namespace

void RegisterTouchMove2D(lua_State* L) {
    using T = TouchMove2D;
    script::bind::Class<T, eng::Behaviour>(L, "TouchMove2D")
        .Method<&T::onPress>("onPress")
        .Field<&T::hero_speed_>("hero_speed_")
        .Field<&T::origin_position_>("origin_position_")
        .Field<&T::origin_position_screen_>("origin_position_screen_")
        .Field<&T::focus_>("focus_")
        .Property<&GetThisTouch, &SetThisTouch>("mThisTouch")
        .Field<&T::back_ground>("back_ground")
        .Field<&T::back_pos1>("back_pos1")
        .Field<&T::back_pos2>("back_pos2");
}

}  // namespace mode2d_wraps
