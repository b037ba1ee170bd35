#pragma once
// What scripts see of the 2D mode (TouchMove2D). Run by the script host for every new state:
//   LuaManager::AddRegistrar(&RegisterMode2DBindings);
struct lua_State;

void RegisterMode2DBindings(lua_State* L);

namespace mode2d_wraps {
void RegisterTouchMove2D(lua_State* L);
}  // namespace mode2d_wraps
