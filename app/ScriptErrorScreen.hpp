#pragma once
// What the client does with a script error besides logging it: shows it over the game while
// anything is drawn, and under --strict ends the run with exit code 3.
#include <string>

#include "engine/device/ErrorOverlay.hpp"

namespace script {
class ScriptError;
}

namespace app {

/// The overlay's view of an error: what raised it, the file and line it points at, the message
/// and one entry per traceback level.
eng::ErrorOverlay::Shown DescribeScriptError(const script::ScriptError& error);

/// Watches the script errors that are logged while it lives.
class ScriptErrorWatch {
  public:
    ScriptErrorWatch(bool strict, bool showOnScreen);
    ~ScriptErrorWatch();
    ScriptErrorWatch(const ScriptErrorWatch&) = delete;
    ScriptErrorWatch& operator=(const ScriptErrorWatch&) = delete;
};

}  // namespace app
