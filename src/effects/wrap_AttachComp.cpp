/*
 * Exposes AttachComp to Lua, with its fields bound directly and SetPosOffset bound through two
 * free functions.
 */
#include "src/effects/AttachComp.hpp"
#include "src/effects/EffectWraps.hpp"
#include "src/script/bind/Kit.hpp"

namespace effects_wraps {
namespace {
// For scripts that give no sub transform: a null one is passed on.
void SetPosOffset2(AttachComp& a, bool use, eng::Vector3 offset) {
    a.SetPosOffset(use, offset, nullptr);
}
void SetPosOffset3(AttachComp& a, bool use, eng::Vector3 offset, eng::Transform* sub) {
    a.SetPosOffset(use, offset, sub);
}
}  // namespace

// Both adapters go under the one name SetPosOffset, so a script can call it with or without the
// third argument.
void RegisterAttachComp(lua_State* L) {
    script::bind::Class<AttachComp, eng::Behaviour>(L, "AttachComp")
        .Method<&SetPosOffset2, &SetPosOffset3>("SetPosOffset")
        .Method<&AttachComp::ForceUpdate>("ForceUpdate")
        .Field<&AttachComp::attachTarget>("attachTarget")
        .Field<&AttachComp::usePosition>("usePosition")
        .Field<&AttachComp::useRotation>("useRotation")
        .Field<&AttachComp::useScale>("useScale")
        .Field<&AttachComp::useOffset>("useOffset")
        .Field<&AttachComp::posOffset>("posOffset");
}

}  // namespace effects_wraps
