#pragma once
// The engine's kinds as scripts see them beyond the scene basics: animation, sound, rendering
// data, bodies, scenes, matrices, waits, particles, and the standard library's kinds. One
// registration function per binding file (wrap_<Kind>.cpp beside this).
#include <memory>

struct lua_State;

namespace eng {
class Asset;
}

namespace script::engine_wraps {

void RegisterEngineKinds(lua_State* L);

void RegisterAnimator(lua_State* L);
void RegisterAnimation(lua_State* L);
void RegisterAudio(lua_State* L);
void RegisterRenderKinds(lua_State* L);
void RegisterBodies(lua_State* L);
void RegisterSceneManager(lua_State* L);
void RegisterInstantiate(lua_State* L);
void RegisterMatrix4x4(lua_State* L);
void RegisterWaits(lua_State* L);
void RegisterParticleKinds(lua_State* L);
void RegisterStdLib(lua_State* L);
void RegisterTimeSpan(lua_State* L);
void RegisterDateTime(lua_State* L);
void RegisterFile(lua_State* L);
void RegisterArray(lua_State* L);

/// Assets cross to scripts as weak handles. When a script hands one to something that keeps it
/// (a clip to a source), its owner is found again: a loaded bundle, the built-in resources, or
/// the assets scripts made. Anything else is held without being owned.
std::shared_ptr<eng::Asset> SharedAsset(eng::Asset* asset);
/// Keeps an asset made by a script until the next script state is made; returns it.
eng::Asset* KeepScriptAsset(std::shared_ptr<eng::Asset> asset);

}  // namespace script::engine_wraps
