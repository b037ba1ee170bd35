#pragma once
// The last error of the game's scripts, shown over the running game until the player dismisses
// it with a key or a tap. The client fills it; whatever draws the frame shows it; a later error
// replaces the one shown.
#include <optional>
#include <string>
#include <vector>

namespace eng {

class ErrorOverlay {
  public:
    struct Shown {
        std::string title;    ///< what raised it ("behaviour SceneManager on 'Host', event Update")
        std::string message;  ///< "Main.lua:5: attempt to index a nil value"
        std::string file;     ///< the script file and line the error points at ("Main.lua:5")
        std::vector<std::string> traceback;  ///< one entry per level, outermost last
        int count = 1;                       ///< errors since the overlay was last dismissed
    };

    static void Show(Shown shown);
    /// True when something was shown.
    static bool Dismiss();
    static std::optional<Shown> Current();
    /// Forgets what is shown (a new run).
    static void Reset();
};

}  // namespace eng
