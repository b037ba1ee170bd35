#pragma once
// How touches reach the UI. Each frame, after the input phase, every touch (or mouse button 0 when
// no finger is down) is tested against the widgets that take touches: widgets whose object has a
// collider, an event listener, a button, a toggle, an input or a drag-scroll element. The one of
// highest depth (panel depth first, then widget depth) under the point is pressed; releasing over
// the same object is a click. Receivers: the event listener's callbacks, buttons, toggles, the
// object's components through the messages "OnPress" (bool) and "OnClick", and clickHook.
#include <functional>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"

namespace eng {

class GameObject;
class UIWidget;

class UICamera {
public:
    /// Screen position (pixels) of the last touch that began, moved or ended.
    static inline Vector2 lastTouchPosition{0};
    /// The same point in the UI's world space.
    static inline Vector3 lastWorldPosition{0};
    /// Finger id of the touch being handled (-1 for the mouse).
    static inline int currentTouchID = -1;
    /// The object under the current touch when it began, or null.
    static GameObject* pressedObject();
    /// Every click on a UI object after the object's own receivers (the script host hooks in).
    static inline std::function<void(GameObject*)> clickHook;

    /// Adds the touch step to the engine's input phase (after Input::Install); returns its token.
    static int Install();
    /// One step: handles this frame's touches.
    static void ProcessTouches();
    /// The widget that takes a touch at a screen point, or null.
    static UIWidget* Raycast(Vector2 screenPos);
    /// Screen pixels to the UI's world space, through the first UI root.
    static Vector3 ScreenToWorld(Vector2 screenPos);
    /// UI world space to screen pixels, through the root above `context` (or the first root).
    static Vector2 WorldToScreen(Vector3 world, const Component* context = nullptr);
    /// Forgets pressed objects and touch state.
    static void Reset();
};

/// Callbacks for UI events on one object.
class UIEventListener : public Behaviour {
public:
    std::function<void(GameObject*)> onClick;
    std::function<void(GameObject*, bool)> onPress;
    std::function<void(GameObject*, Vector2)> onDrag;
    /// The listener of the object, added when missing.
    static UIEventListener* Get(GameObject* go);
};

}  // namespace eng
