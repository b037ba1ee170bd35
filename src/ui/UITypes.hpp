#pragma once
/// Registers the UI toolkit's and the UI helpers' types by name, their script bindings, and the
/// hooks that take clicks, toggle and input changes to script-driven behaviours. Idempotent.
void RegisterUITypes();
