#pragma once
// How touches reach the UI. Each frame, after the input phase, every touch (or mouse button 0 when
// no finger is down) is tested against the widgets that take touches: widgets whose object has a
// collider, an event listener, a button, a toggle, an input or a drag-scroll element. The one of
// highest depth (panel depth first, then widget depth) under the point is pressed; releasing over
// the same object is a click. Receivers: the event listener's callbacks, buttons, toggles, the
// object's components through the messages "OnPress" (bool) and "OnClick", and clickHook.
// A press that moves starts a drag ("OnDragStart", then "OnDrag" per move, "OnDragEnd" on release,
// and "OnDrop" on the object it is released over when that is another one); dragging over
// another object sends it "OnDragOver" and leaving it "OnDragOut". A press selects its object
// ("OnSelect"); two clicks on one object within doubleClickTime are a double click. A mouse
// moving with no button down hovers ("OnHover"), and after tooltipDelay shows a tooltip
// ("OnTooltip"). Keys go to the selected object ("OnKey" with the key code); Enter submits a
// selected input.
#include <functional>
#include <string>

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/math/Math.hpp"

namespace eng {

class GameObject;
class UIWidget;

/// The state of one finger (or the mouse) on the UI.
struct MouseOrTouch {
    Vector2 pos{0};         ///< screen pixels
    Vector2 delta{0};       ///< this frame's move
    Vector2 totalDelta{0};  ///< since the press
    Ref<GameObject> pressed;
    Ref<GameObject> current;  ///< under the touch now
    bool dragStarted = false;
};

class UICamera {
  public:
    /// What a UI camera's rays hit: the world or the UI, in 3D or 2D.
    enum class EventType { World_3D, UI_3D, World_2D, UI_2D };
    static inline EventType eventType = EventType::UI_3D;
    /// Seconds between two clicks that make a double click.
    static inline float doubleClickTime = 0.25f;
    /// Seconds of real time a mouse hovers before the object's tooltip shows.
    static inline float tooltipDelay = 1.f;
    /// The touch being handled (or the last one).
    static MouseOrTouch currentTouch();
    /// Fingers down on the UI.
    static int touchCount();
    static MouseOrTouch GetTouch(int id);
    static GameObject* selectedObject();
    static GameObject* hoveredObject();
    static bool isDragging();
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

/// Callbacks for UI events on one object (the event-listener callbacks); `parameter` is any value
/// a script keeps with it.
class UIEventListener : public Behaviour {
  public:
    std::function<void(GameObject*)> onSubmit;
    std::function<void(GameObject*)> onClick;
    std::function<void(GameObject*)> onDoubleClick;
    std::function<void(GameObject*, bool)> onHover;
    std::function<void(GameObject*, bool)> onPress;
    std::function<void(GameObject*, bool)> onSelect;
    std::function<void(GameObject*, float)> onScroll;
    std::function<void(GameObject*)> onDragStart;
    std::function<void(GameObject*, Vector2)> onDrag;
    std::function<void(GameObject*)> onDragOver;
    std::function<void(GameObject*)> onDragOut;
    std::function<void(GameObject*)> onDragEnd;
    std::function<void(GameObject*, GameObject*)> onDrop;
    std::function<void(GameObject*, int)> onKey;
    std::function<void(GameObject*, bool)> onTooltip;
    std::string parameter;
    /// The listener of the object, added when missing.
    static UIEventListener* Get(GameObject* go);
};

}  // namespace eng
