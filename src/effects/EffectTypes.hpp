#pragma once
// Registers the effect components with the type registry (templates and scripts add them by
// name), their script bindings with the script host, and the frame-rate reading the action states
// use. Safe to call more than once.
struct lua_State;

void RegisterEffectTypes();

/// The script classes of this folder and the engine's renderer, material and particle kinds.
void RegisterEffectBindings(lua_State* L);
