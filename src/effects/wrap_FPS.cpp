/*
 * Binds FPS for Lua with eng::Behaviour as its base: the pause and resume methods, and four fields
 * bound straight to the members with no wrapper in between.
 */
#include "src/effects/EffectWraps.hpp"
#include "src/effects/FPS.hpp"
#include "src/script/bind/Kit.hpp"

namespace effects_wraps {

void RegisterFPS(lua_State* L) {
    script::bind::Class<FPS, eng::Behaviour>(L, "FPS")
        .Method<&FPS::PauseFpsCount>("PauseFpsCount")
        .Method<&FPS::ResumeFpsCount>("ResumeFpsCount")
        .Field<&FPS::x_>("x_")
        .Field<&FPS::y_>("y_")
        .Field<&FPS::curFPS>("curFPS")
        .Field<&FPS::hideFPS>("hideFPS");
}

}  // namespace effects_wraps
