/*
 * Binds FollowEffectComp for Lua with eng::Behaviour as its base. Init and InitEx keep separate
 * script names instead of sharing one as overloads, and the tuning fields bind straight to the
 * members.
 */
#include "src/effects/EffectWraps.hpp"
#include "src/effects/FollowEffectComp.hpp"
#include "src/script/bind/Kit.hpp"

namespace effects_wraps {

void RegisterFollowEffectComp(lua_State* L) {
    using F = FollowEffectComp;
    script::bind::Class<F, eng::Behaviour>(L, "FollowEffectComp")
        .Method<&F::Init>("Init")
        .Method<&F::InitEx>("InitEx")
        .Field<&F::speed>("speed")
        .Field<&F::minDistance>("minDistance")
        .Field<&F::maxLifeTime>("maxLifeTime")
        .Field<&F::autoRotate>("autoRotate")
        .Field<&F::isHighPriority>("isHighPriority")
        .Field<&F::explodeEffectName>("explodeEffectName");
}

}  // namespace effects_wraps
