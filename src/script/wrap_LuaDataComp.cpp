/*
 * Exposes LuaDataComp to Lua as a subclass of eng::Component, with three fields bound directly to
 * the C++ members of the same names.
 */
#include "src/script/LuaMonoBehavior.hpp"
#include "src/script/ScriptHostWraps.hpp"
#include "src/script/bind/Kit.hpp"

namespace script::host_wraps {

void RegisterLuaDataComp(lua_State* L) {
    bind::Class<LuaDataComp, eng::Component>(L, "LuaDataComp")
        .Field<&LuaDataComp::UID>("UID")
        .Field<&LuaDataComp::InterruptAttack>("InterruptAttack")
        .Field<&LuaDataComp::horse>("horse");
}

}  // namespace script::host_wraps
