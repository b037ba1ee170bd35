#pragma once
struct lua_State;

/// Registers eAS, AvartarStateManager, AnimationEventSimulator (with AnimationEventWrapper and
/// AnimationEvent) for the scripts. Give it to LuaManager::AddRegistrar.
void RegisterActionsBindings(lua_State* L);

namespace actions_wraps {
void RegisterEAS(lua_State* L);
void RegisterAvartarStateManager(lua_State* L);
void RegisterAnimationEventSimulator(lua_State* L);
}  // namespace actions_wraps
