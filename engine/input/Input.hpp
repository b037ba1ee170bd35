#pragma once
#include <functional>
// Touches, mouse buttons and keys as the frame sees them. Nothing reads a device: events come from
// an input script (the command line's --input file, see InputScript.hpp) or are queued by tests,
// and Update() turns them into this frame's state during the engine's input phase.
//
// Per frame: a key or button pressed this frame answers GetKeyDown/GetMouseButtonDown for exactly
// that frame, one released answers the ...Up query for that frame; a touch shows Began on its first
// frame, Moved on frames where it moved, Stationary otherwise, and Ended on its last frame. A key,
// button or touch changes at most once per frame: a second event for it that falls in the same
// frame waits for the next one, so a quick tap still shows a Began frame and an Ended frame.
#include <vector>

#include "engine/input/KeyCode.hpp"
#include "engine/math/Math.hpp"

namespace eng {

class InputScript;

/// The platform's numbers.
enum class TouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vector2 position{0};       ///< screen pixels, origin at the bottom left
    Vector2 deltaPosition{0};  ///< pixels moved since the last frame
    float deltaTime = 0;       ///< seconds since the touch last changed
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
};

/// One change of the input, at a time of game time.
struct InputEvent {
    enum class Kind { KeyDown, KeyUp, MouseDown, MouseUp, MouseMove, Touch };
    double time = 0;  ///< seconds of game time
    Kind kind = Kind::KeyDown;
    KeyCode key = KeyCode::None;           ///< KeyDown, KeyUp
    int button = 0;                        ///< MouseDown, MouseUp: 0 left, 1 right, 2 middle
    int fingerId = 0;                      ///< Touch
    TouchPhase phase = TouchPhase::Began;  ///< Touch
    bool hasPosition = false;              ///< position given (always for MouseMove and Began)
    Vector2 position{0};                   ///< screen pixels
};

class Input {
  public:
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    /// By name ("escape", "Escape", "a"); an unknown name is logged and answers false.
    static bool GetKey(std::string_view name);
    static bool GetKeyDown(std::string_view name);
    static bool GetKeyUp(std::string_view name);
    /// Some key or mouse button is held / went down this frame.
    static bool anyKey();
    static bool anyKeyDown();

    /// 0 left, 1 right, 2 middle.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    /// Screen pixels, z = 0.
    static Vector3 mousePosition();

    static int touchCount();
    /// Throws std::out_of_range for an index outside [0, touchCount()).
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();

    /// When false, a second finger is ignored while one is down.
    static inline bool multiTouchEnabled = true;
    /// The first finger down also drives mouse button 0 and the mouse position, as on phones.
    static inline bool simulateMouseWithTouches = true;
    /// Pressing and releasing mouse button 0 over a collider seen by the main camera sends
    /// "OnMouseDown", "OnMouseUp" and "OnMouseUpAsButton" to its object.
    static inline bool sendPointerEvents = true;
    /// True when a screen point belongs to an overlay that takes the pointer (the UI): a press
    /// there is not sent on to the world's colliders.
    static inline std::function<bool(Vector2 screenPoint)> pointerTakenAt;

    /// Applies the event at the first input phase whose game time reaches event.time (at the next
    /// one when that time has passed).
    static void Queue(InputEvent event);
    /// Schedules every event of the script at its time.
    static void Play(const InputScript& script);
    /// Events not yet applied.
    static std::size_t PendingCount();

    /// One input phase: ends last frame's transitions, then applies the events that are due.
    static void Update();
    /// Adds Update to the current engine's input phase (once per engine: call again after
    /// Engine::Reset); returns the system token.
    static int Install();
    /// Clears every state and pending event.
    static void Reset();
};

}  // namespace eng
