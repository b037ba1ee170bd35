#pragma once

/// Registers the logging components by name ("LogReporter"); safe to call more than once.
void RegisterLoggingTypes();
