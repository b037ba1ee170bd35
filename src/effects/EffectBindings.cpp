#include "src/effects/EffectTypes.hpp"
#include "src/effects/EffectWraps.hpp"

namespace effects_wraps {
void RegisterMaterial(lua_State* L);
void RegisterRenderer(lua_State* L);
void RegisterParticleSystem(lua_State* L);

void RegisterRenderKinds(lua_State* L) {
    RegisterMaterial(L);
    RegisterRenderer(L);
    RegisterParticleSystem(L);
}
}  // namespace effects_wraps

void RegisterEffectBindings(lua_State* L) {
    using namespace effects_wraps;
    // The engine kinds first: the controller's list of particle systems names them.
    RegisterRenderKinds(L);
    RegisterParticleSystemControler(L);
    RegisterFPS(L);
    RegisterFollowEffectComp(L);
    RegisterAttachComp(L);
    RegisterShaderColorChange(L);
    RegisterPickComp(L);
}
