#pragma once
// The platform layer's start-up: the SDK component type, the phone's message receiver, the
// device id behind the step reports, the game API's user id, the back key, and what scripts see.
struct lua_State;

namespace platform {

/// Registers "SDK" and installs the start-up hooks (step-report device id, user id sink, back
/// key). Safe to call again.
void RegisterPlatformTypes();

}  // namespace platform

/// GameLuaAPI with its eChannel enumeration, for LuaManager::AddRegistrar.
void RegisterPlatformBindings(lua_State* L);
