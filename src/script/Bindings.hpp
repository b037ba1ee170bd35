#pragma once
// Registration of everything scripts see, run once per new script state.
struct lua_State;

namespace script {

/// The engine's classes (scene objects, time, input, web requests, ...).
void RegisterEngineBindings(lua_State* L);
/// The script host's own classes (script-driven behaviours, the loop driver).
void RegisterScriptHostBindings(lua_State* L);

}  // namespace script
