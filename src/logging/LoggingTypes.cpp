/*
 * Makes LogReporter creatable by name through the engine's type registry.
 */
#include "src/logging/LoggingTypes.hpp"

#include "engine/core/TypeRegistry.hpp"
#include "src/logging/LogReporter.hpp"

void RegisterLoggingTypes() {
    eng::TypeRegistry::Instance().Register<LogReporter>("LogReporter");
}
