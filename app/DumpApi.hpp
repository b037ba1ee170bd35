#pragma once
// --dump-api DIR: the script API of this build, written from its registrations.
#include "app/ClientApp.hpp"

namespace app {

/// Registers every subsystem's bindings as a run would, writes the reference into
/// options.dumpApi and returns the exit code (0, or 1 when it cannot be written).
int DumpApi(const ClientOptions& options);

}  // namespace app
