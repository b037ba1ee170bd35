/*
 * Turns a time-ordered queue of input events into the state that the queries report for one frame.
 * Queue and Play feed the queue; Update, run in the engine's input phase, first ends the previous
 * frame's transitions and then applies the events that are due, holding back a second change of
 * the same key, button or finger. The state sits in one InputState reached through S(), which the
 * queries read and do not change. A touch can also drive mouse button 0, so one touch event may
 * change both touch and mouse state.
 */
#include "engine/input/Input.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/core/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/input/PointerEvents.hpp"

namespace eng {

namespace {

constexpr int kButtons = 3;
// Finger 0 is an ordinary id and the default in scripts, so "no finger" needs a value far away
// from it.
constexpr int kNoTouch = -0x7fffffff;
// Game times are sums of frame steps; an event at 0.3 s must not miss the frame whose time is
// 0.30000000000000004.
constexpr double kTimeSlack = 1e-9;

struct TrackedTouch {
    Touch touch;
    // Game time of the last event applied to this touch; the next event's deltaTime is measured
    // from it.
    double changedAt = 0;
};

struct InputState {
    // An ended touch stays here until the next EndFrame, so the frame in which it ends can still
    // see it.
    std::vector<TrackedTouch> tracked;
    std::vector<Touch> touches;  // the public view of `tracked`
    std::set<int> keysHeld, keysDown, keysUp;
    std::array<bool, kButtons> mouseHeld{}, mouseDown{}, mouseUp{};
    Vector2 mouse{0};
    int mouseTouch = kNoTouch;       // the finger that drives the mouse
    std::deque<InputEvent> pending;  // in time order; equal times in arrival order
    std::set<std::int64_t> changed;  // subjects that changed this frame
    // Number of the latest Install; the callback of an earlier one compares unequal and does
    // nothing.
    int generation = 0;
};

InputState& S() {
    static InputState state;
    return state;
}

enum SubjectKind : std::int64_t { kKey = 1, kButton = 2, kTouch = 3 };
// Packs the kind above bit 32 and the value below it, so key 1, button 1 and finger 1 stay
// distinct: button 1 gives (2 << 32) | 1. The cast to uint32_t keeps a negative finger id from
// sign-extending over the kind.
std::int64_t Subject(SubjectKind kind, int value) {
    return (static_cast<std::int64_t>(kind) << 32) | static_cast<std::uint32_t>(value);
}

std::int64_t SubjectOf(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::KeyDown:
        case InputEvent::Kind::KeyUp:
            return Subject(kKey, static_cast<int>(e.key));
        case InputEvent::Kind::MouseDown:
        case InputEvent::Kind::MouseUp:
        case InputEvent::Kind::MouseMove:
            return Subject(kButton, e.button);
        case InputEvent::Kind::Touch:
            return Subject(kTouch, e.fingerId);
    }
    return 0;
}

bool IsMouse(const InputEvent& e) {
    return e.kind == InputEvent::Kind::MouseDown || e.kind == InputEvent::Kind::MouseUp ||
           e.kind == InputEvent::Kind::MouseMove;
}

bool ValidButton(int button) {
    return button >= 0 && button < kButtons;
}

void RefreshTouches() {
    auto& s = S();
    s.touches.clear();
    for (auto& t : s.tracked) s.touches.push_back(t.touch);
}

// Records real transitions only: pressing a held button or releasing a free one changes nothing
// and does not use up the button's one change for the frame. The button indexes the arrays
// directly, so callers must pass a valid one.
void PressButton(int button, bool down) {
    auto& s = S();
    if (down) {
        if (s.mouseHeld[button]) return;
        s.mouseHeld[button] = true;
        s.mouseDown[button] = true;
    } else {
        if (!s.mouseHeld[button]) return;
        s.mouseHeld[button] = false;
        s.mouseUp[button] = true;
    }
    s.changed.insert(Subject(kButton, button));
}

void ApplyTouch(const InputEvent& e) {
    auto& s = S();
    const double now = Time::time;
    auto it = std::find_if(s.tracked.begin(), s.tracked.end(),
                           [&](auto& t) { return t.touch.fingerId == e.fingerId; });
    if (e.phase == TouchPhase::Began) {
        if (it != s.tracked.end()) {
            Debug::LogWarning("input: touch " + std::to_string(e.fingerId) +
                              " began while it is down; ignored");
            return;
        }
        // With multi-touch off the extra finger is never tracked, so its later events end in the
        // "is not down" warning below.
        if (!Input::multiTouchEnabled && !s.tracked.empty()) return;
        TrackedTouch t;
        t.touch.fingerId = e.fingerId;
        t.touch.position = e.position;
        t.touch.phase = TouchPhase::Began;
        t.changedAt = now;
        s.tracked.push_back(t);
        // A beginning finger takes the mouse whenever no finger drives it, even if others are
        // down: if finger 0 lifts while 1 stays, a new finger 2 takes over, not 1.
        if (Input::simulateMouseWithTouches && s.mouseTouch == kNoTouch) {
            s.mouseTouch = e.fingerId;
            s.mouse = e.position;
            PressButton(0, true);
        }
    } else {
        if (it == s.tracked.end()) {
            Debug::LogWarning("input: touch " + std::to_string(e.fingerId) + " is not down; event ignored");
            return;
        }
        Touch& t = it->touch;
        // An end or cancel may come without a position; the touch then keeps its last one and its
        // delta is zero.
        Vector2 position = e.hasPosition ? e.position : t.position;
        // The delta needs the old position, so it is taken before the overwrite: from (640, 360)
        // to (700, 360) gives (60, 0).
        t.deltaPosition = position - t.position;
        t.position = position;
        t.deltaTime = static_cast<float>(now - it->changedAt);
        t.phase = e.phase;
        it->changedAt = now;
        if (Input::simulateMouseWithTouches && s.mouseTouch == e.fingerId) {
            s.mouse = position;
            if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled) {
                PressButton(0, false);
                s.mouseTouch = kNoTouch;
            }
        }
    }
    // Ignored events have returned before this point, so they do not make the finger's next event
    // wait a frame.
    s.changed.insert(Subject(kTouch, e.fingerId));
    RefreshTouches();
}

void Apply(const InputEvent& e) {
    auto& s = S();
    switch (e.kind) {
        case InputEvent::Kind::KeyDown:
            // A repeated KeyDown for a held key inserts nothing, so it gives no second GetKeyDown
            // and does not delay the KeyUp that follows.
            if (s.keysHeld.insert(static_cast<int>(e.key)).second) {
                s.keysDown.insert(static_cast<int>(e.key));
                s.changed.insert(SubjectOf(e));
            }
            break;
        case InputEvent::Kind::KeyUp:
            if (s.keysHeld.erase(static_cast<int>(e.key))) {
                s.keysUp.insert(static_cast<int>(e.key));
                s.changed.insert(SubjectOf(e));
            }
            break;
        case InputEvent::Kind::MouseDown:
        case InputEvent::Kind::MouseUp:
            // The range is checked here because PressButton does not check it.
            if (!ValidButton(e.button)) {
                Debug::LogWarning("input: mouse button " + std::to_string(e.button) +
                                  " does not exist; event ignored");
                break;
            }
            if (e.hasPosition) s.mouse = e.position;
            PressButton(e.button, e.kind == InputEvent::Kind::MouseDown);
            break;
        // A move is not entered in `changed`, so several moves can apply in one frame and the last
        // one wins.
        case InputEvent::Kind::MouseMove:
            s.mouse = e.position;
            break;
        case InputEvent::Kind::Touch:
            ApplyTouch(e);
            break;
    }
}

// Last frame's transitions end: pressed keys become held, ended touches go.
void EndFrame() {
    auto& s = S();
    s.keysDown.clear();
    s.keysUp.clear();
    s.mouseDown.fill(false);
    s.mouseUp.fill(false);
    s.changed.clear();
    // This has to run before new events are applied: a finger id used again would otherwise find
    // its ended touch still tracked, and its Began would be ignored.
    std::erase_if(s.tracked, [](auto& t) {
        return t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled;
    });
    // Surviving touches count as Stationary until an event this frame says otherwise; changedAt
    // stays, so deltaTime spans the idle frames too.
    for (auto& t : s.tracked) {
        t.touch.phase = TouchPhase::Stationary;
        t.touch.deltaPosition = Vector2(0);
    }
    RefreshTouches();
}

// upper_bound puts the event behind those of equal time: a new 1.0 going into 1.0, 1.0, 2.0 lands
// third. Update relies on this order to stop at the first event that is not yet due.
void Insert(InputEvent e) {
    auto& pending = S().pending;
    auto at = std::upper_bound(pending.begin(), pending.end(), e.time,
                               [](double t, const InputEvent& other) { return t < other.time; });
    pending.insert(at, e);
}

// Logs on each call, so a query by an unknown name made every frame also logs every frame.
std::optional<KeyCode> Named(std::string_view name) {
    auto key = KeyCodeFromName(name);
    if (!key) Debug::LogError("Input Key named: " + std::string(name) + " is unknown");
    return key;
}

}  // namespace

bool Input::GetKey(KeyCode key) {
    return S().keysHeld.count(static_cast<int>(key)) > 0;
}
bool Input::GetKeyDown(KeyCode key) {
    return S().keysDown.count(static_cast<int>(key)) > 0;
}
bool Input::GetKeyUp(KeyCode key) {
    return S().keysUp.count(static_cast<int>(key)) > 0;
}

bool Input::GetKey(std::string_view name) {
    auto key = Named(name);
    return key && GetKey(*key);
}
bool Input::GetKeyDown(std::string_view name) {
    auto key = Named(name);
    return key && GetKeyDown(*key);
}
bool Input::GetKeyUp(std::string_view name) {
    auto key = Named(name);
    return key && GetKeyUp(*key);
}

bool Input::anyKey() {
    auto& s = S();
    return !s.keysHeld.empty() ||
           std::find(s.mouseHeld.begin(), s.mouseHeld.end(), true) != s.mouseHeld.end();
}

bool Input::anyKeyDown() {
    auto& s = S();
    return !s.keysDown.empty() ||
           std::find(s.mouseDown.begin(), s.mouseDown.end(), true) != s.mouseDown.end();
}

bool Input::GetMouseButton(int button) {
    // A button outside 0 to 2 answers false without a log entry, and the check keeps it from
    // indexing the array.
    return ValidButton(button) && S().mouseHeld[button];
}
bool Input::GetMouseButtonDown(int button) {
    return ValidButton(button) && S().mouseDown[button];
}
bool Input::GetMouseButtonUp(int button) {
    return ValidButton(button) && S().mouseUp[button];
}
Vector3 Input::mousePosition() {
    return {S().mouse.x, S().mouse.y, 0};
}

int Input::touchCount() {
    return static_cast<int>(S().touches.size());
}

Touch Input::GetTouch(int index) {
    auto& t = S().touches;
    if (index < 0 || index >= static_cast<int>(t.size()))
        throw std::out_of_range("Input.GetTouch: index " + std::to_string(index) + " out of bounds (" +
                                std::to_string(t.size()) + " touches)");
    return t[static_cast<std::size_t>(index)];
}

// The vector is cleared and refilled by Update and by each applied touch event, so references to
// its elements must not be kept across frames.
const std::vector<Touch>& Input::touches() {
    return S().touches;
}

void Input::Queue(InputEvent event) {
    Insert(event);
}

void Input::Play(const InputScript& script) {
    // Event times are absolute game times and are merged with what is already pending; those
    // already past apply at the next Update.
    for (const InputEvent& e : script.Events()) Insert(e);
}

std::size_t Input::PendingCount() {
    return S().pending.size();
}

void Input::Update() {
    auto& s = S();
    // Also clears `changed`, which lets events held back last frame go through now.
    EndFrame();
    std::set<std::int64_t> waiting;  // subjects with an event held back this frame
    bool mouseWaiting = false;
    // Eight steps of 0.1 sum to 0.7999999999999999; without the slack an event at 0.8 would miss
    // that frame.
    const double now = Time::time + kTimeSlack;
    for (auto it = s.pending.begin(); it != s.pending.end();) {
        if (it->time > now) break;
        const std::int64_t subject = SubjectOf(*it);
        // A second change of the same thing waits a frame; later events of it keep their order.
        bool hold = waiting.count(subject) > 0 || (IsMouse(*it) && mouseWaiting) ||
                    (it->kind != InputEvent::Kind::MouseMove && s.changed.count(subject) > 0);
        // For a tap at 1.0, Began applies and marks the finger, so Ended waits for the next frame.
        // Once one mouse event waits, all later ones do too: in a click followed by a move, the
        // move must not shift the pointer before the release has applied.
        if (hold) {
            waiting.insert(subject);
            if (IsMouse(*it)) mouseWaiting = true;
            ++it;
            continue;
        }
        // The event is copied first because erasing it from the deque ends the life of the
        // element.
        InputEvent e = *it;
        it = s.pending.erase(it);
        Apply(e);
    }
    // Sent after the loop, so the pointer events see the mouse position left by all of this
    // frame's events.
    if (sendPointerEvents && (s.mouseDown[0] || s.mouseUp[0])) detail::DispatchPointerEvents();
}

int Input::Install() {
    const int generation = ++S().generation;
    // Only the latest install runs, so installing twice does not step the input twice.
    return Engine::Instance().AddSystem(FramePhase::Input, [generation] {
        if (S().generation == generation) Update();
    });
}

void Input::Reset() {
    // The generation survives the reset: if it fell back to 0, the installed callback would no
    // longer match and input would stop updating.
    const int generation = S().generation;
    S() = InputState();
    S().generation = generation;
    pointerTakenAt = nullptr;
    detail::ResetPointerEvents();
}

}  // namespace eng
