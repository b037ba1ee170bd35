#pragma once
struct lua_State;

/// HotResManager (and the asset kinds its reads return) for scripts.
void RegisterHotResManagerBindings(lua_State* L);
