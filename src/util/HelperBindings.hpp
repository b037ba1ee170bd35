#pragma once
// The helper library as scripts see it: the class table "Helper" with every member and field,
// and the notification type "Helper.DCameraMove".
struct lua_State;

void RegisterHelperBindings(lua_State* L);
/// Adds RegisterHelperBindings to the script host's registrars once.
void AddHelperBindings();
