/*
 * Enters TimerManagerComp in the engine's type registry under its own name.
 */
#include "src/core/CoreTypes.hpp"

#include "engine/core/TypeRegistry.hpp"
#include "src/core/TimerManagerComp.hpp"

void RegisterCoreTypes() {
    eng::TypeRegistry::Instance().Register<TimerManagerComp>("TimerManagerComp");
}
