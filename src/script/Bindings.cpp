/*
 * Registers the script host's component types with the engine and its wrapped classes with a
 * script state.
 */
#include "src/script/Bindings.hpp"

#include "src/script/LuaMonoBehavior.hpp"
#include "src/script/ScriptHostWraps.hpp"

namespace script {

void RegisterScriptHostBindings(lua_State* L) {
    RegisterScriptComponentTypes();
    host_wraps::RegisterLuaMonoBehavior(L);
    host_wraps::RegisterLuaDataComp(L);
}

}  // namespace script
