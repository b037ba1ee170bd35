#pragma once
// The composition root: registers every subsystem's component types and script bindings, and
// connects the subsystems that meet through narrow hooks.
#include "app/ClientApp.hpp"

namespace app {

/// Opens the settings store and installs types, bindings and hooks. False on a fatal error.
bool StartServices(const ClientOptions& options);
/// Closes what StartServices opened.
void StopServices();
/// Registers every component type that templates, scenes and scripts name (StartServices does it;
/// vorpack publish does it to check a game's files against the same types and fields).
void RegisterTypes();

}  // namespace app
