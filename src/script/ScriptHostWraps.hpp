#pragma once
// Registration functions of the script host's own bound classes (wrap_<Class>.cpp).
struct lua_State;

namespace script::host_wraps {

void RegisterLuaMonoBehavior(lua_State* L);
void RegisterLuaDataComp(lua_State* L);

}  // namespace script::host_wraps
