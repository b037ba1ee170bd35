#pragma once
// Script bindings of the UI toolkit's kinds and of the UI helpers.
struct lua_State;

/// Registers every UI class with a new script state (added to LuaManager by RegisterUITypes).
void RegisterUIBindings(lua_State* L);

namespace ui_wraps {
void RegisterUIToolkit(lua_State* L);
void RegisterUIToolkitLayout(lua_State* L);
void RegisterUITweens(lua_State* L);
void RegisterUIEvents(lua_State* L);
void RegisterUILabelRich(lua_State* L);
void RegisterSmoothPage(lua_State* L);
void RegisterUIDragPageScrollView(lua_State* L);
}  // namespace ui_wraps
