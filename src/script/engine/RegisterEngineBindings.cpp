/*
 * Fills a script state with the engine's bindings, one registration call after another.
 * RegisterEngineKinds, called on the way, also drops the assets kept for the previous state, so
 * run this once per state.
 */
#include "src/script/Bindings.hpp"
#include "src/script/engine/EngineKinds.hpp"
#include "src/script/engine/EngineWraps.hpp"

namespace script {

void RegisterEngineBindings(lua_State* L) {
    using namespace engine_wraps;
    // Base classes before the classes that derive from them.
    RegisterObject(L);
    RegisterGameObject(L);
    RegisterComponent(L);
    RegisterTransform(L);
    RegisterTime(L);
    RegisterApplication(L);
    RegisterDebug(L);
    RegisterPrefs(L);
    RegisterWebRequest(L);
    RegisterResources(L);
    RegisterRay(L);
    RegisterEngineKinds(L);
    RegisterSceneRoots(L);
    RegisterScreenCapture(L);
}

}  // namespace script
