/*
 * Binds PickComp for Lua with eng::Behaviour as its base, offering two methods and no fields.
 */
#include "src/effects/EffectWraps.hpp"
#include "src/effects/PickComp.hpp"
#include "src/script/bind/Kit.hpp"

namespace effects_wraps {

void RegisterPickComp(lua_State* L) {
    script::bind::Class<PickComp, eng::Behaviour>(L, "PickComp")
        .Method<&PickComp::AddPick>("AddPick")
        .Method<&PickComp::Reset>("Reset");
}

}  // namespace effects_wraps
