#pragma once
struct lua_State;

/// Network, NetResult, ENDPOINT, Network.DConnectResult, SynComp and GMMessage for scripts.
void RegisterNetworkBindings(lua_State* L);
