#pragma once
// One registration function per engine class seen by scripts (wrap_<Class>.cpp beside this).
struct lua_State;

namespace script::engine_wraps {

void RegisterObject(lua_State* L);
void RegisterGameObject(lua_State* L);
void RegisterComponent(lua_State* L);
void RegisterTransform(lua_State* L);
void RegisterTime(lua_State* L);
void RegisterApplication(lua_State* L);
void RegisterDebug(lua_State* L);
void RegisterPrefs(lua_State* L);
void RegisterWebRequest(lua_State* L);
void RegisterResources(lua_State* L);
void RegisterRay(lua_State* L);
void RegisterSceneRoots(lua_State* L);
void RegisterScreenCapture(lua_State* L);

}  // namespace script::engine_wraps
