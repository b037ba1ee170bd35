#pragma once
// One registration function per class the scripts see (wrap_<Class>.cpp beside this).
struct lua_State;

namespace effects_wraps {

void RegisterRenderKinds(lua_State* L);
void RegisterParticleSystemControler(lua_State* L);
void RegisterFPS(lua_State* L);
void RegisterFollowEffectComp(lua_State* L);
void RegisterAttachComp(lua_State* L);
void RegisterShaderColorChange(lua_State* L);
void RegisterPickComp(lua_State* L);

}  // namespace effects_wraps
