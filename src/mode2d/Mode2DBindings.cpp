/*
 * Hands a new script state to the TouchMove2D binder.
 */
#include "src/mode2d/Mode2DBindings.hpp"

void RegisterMode2DBindings(lua_State* L) {
    mode2d_wraps::RegisterTouchMove2D(L);
}
