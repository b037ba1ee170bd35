#pragma once
// Scripted input: the file given with --input. A JSON list of events (or {"events": [...]}), each
// at a time in seconds of game time; the file need not be in time order (events of equal time keep
// their file order). Positions are screen pixels from the bottom left, as [x, y] or {"x", "y"}.
//
//   [
//     {"time": 0.5, "type": "touch", "phase": "began", "id": 0, "position": [640, 360]},
//     {"time": 0.6, "type": "touch", "phase": "moved", "id": 0, "position": [700, 360]},
//     {"time": 0.9, "type": "touch", "phase": "ended", "id": 0},
//     {"time": 1.0, "type": "touch", "phase": "tap", "position": [100, 100]},
//     {"time": 2.0, "type": "key", "key": "Escape", "action": "press"},
//     {"time": 3.0, "type": "mouse", "action": "click", "button": 0, "position": [10, 20]}
//   ]
//
// touch: "phase" is began, moved, stationary, ended, canceled, or tap (began and ended, one frame
//   apart); "id" is the finger (default 0); "position" is needed for began, moved and tap (ended
//   and canceled keep the last one).
// key: "key" is a key name (KeyCode names such as "Escape", "Space", "A", "Alpha1", "UpArrow";
//   "back" is Escape); "action" is down, up, or press (down, then up a frame later).
// mouse: "action" is down, up, click (down, then up a frame later) or move; "button" 0 left,
//   1 right, 2 middle (default 0); "position" is optional except for move.
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string_view>
#include <vector>

#include "engine/input/Input.hpp"

namespace eng {

class InputScript {
  public:
    /// Reads and checks the file; throws std::runtime_error naming the file and the first bad
    /// event (its index from 0 and the reason).
    static InputScript LoadFile(const std::filesystem::path& path);
    /// The same from JSON text; errors name `source`.
    static InputScript Parse(std::string_view text, std::string_view source = "input script");
    static InputScript FromJson(const nlohmann::json& document, std::string_view source = "input script");

    /// Primitive events in time order.
    const std::vector<InputEvent>& Events() const { return events_; }
    /// Game time of the last event (0 for none).
    double Duration() const { return events_.empty() ? 0 : events_.back().time; }

  private:
    std::vector<InputEvent> events_;
};

}  // namespace eng
