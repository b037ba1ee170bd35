/*
 * Binds ShaderColorChange for Lua with eng::Behaviour as its base. OnEnable and OnDisable are
 * bound as ordinary methods, so scripts can also call them directly.
 */
#include "src/effects/EffectWraps.hpp"
#include "src/effects/ShaderColorChange.hpp"
#include "src/script/bind/Kit.hpp"

namespace effects_wraps {

void RegisterShaderColorChange(lua_State* L) {
    using S = ShaderColorChange;
    script::bind::Class<S, eng::Behaviour>(L, "ShaderColorChange")
        .Method<&S::OnEnable>("OnEnable")
        .Method<&S::OnDisable>("OnDisable")
        .Field<&S::mMaxLife>("mMaxLife")
        .Field<&S::mColor>("mColor");
}

}  // namespace effects_wraps
