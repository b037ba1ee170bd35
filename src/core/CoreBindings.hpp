#pragma once
struct lua_State;

/// Premier, GameGlobal, MSG_MODULEID and the timers as scripts see them.
void RegisterCoreBindings(lua_State* L);

/// SchemeCenter with its indexers (rows as read-only proxies), LogCenter and HotResManager.
void RegisterSchemeBindings(lua_State* L);
