#pragma once
struct lua_State;

/// Network, NetResult, ENDPOINT, Network.DConnectResult, SynComp and GMMessage for scripts.
void RegisterNetworkBindings(lua_State* L);
/// The sync component and the form posts, each from its own binding file.
void RegisterSynComp(lua_State* L);
void RegisterGMMessage(lua_State* L);
