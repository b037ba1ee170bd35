#pragma once

/// Registers the game core's components by name ("TimerManagerComp"); safe to call more than once.
void RegisterCoreTypes();
