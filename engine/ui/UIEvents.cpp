/*
 * Turns each frame's touches, mouse state and key presses into callbacks, messages and widget
 * actions on UI objects. ProcessTouches passes each pointer to Began, Moved, Ended or Hover, which
 * find the object under it with Raycast and share state held in function-local statics. Moved and
 * Ended ignore an id that Began has not recorded, so a press has to come first. A receiver may
 * destroy the object it is told about, so handlers hold it by Ref and look again between sends.
 * Install clears the state before it adds the frame step.
 */
#include "engine/ui/UIEvents.hpp"

#include <map>
#include <optional>

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/World.hpp"
#include "engine/device/Application.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/KeyCode.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/ui/UIScroll.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace eng {

namespace {

// Keyed by finger id, with -1 for the mouse. An entry lives from Began to Ended, and its pressed
// object is null when the press hit no widget.
std::map<int, MouseOrTouch>& Presses() {
    static std::map<int, MouseOrTouch> presses;
    return presses;
}

// Outlives the press: Ended sets it again and leaves it, so pressedObject still answers during the
// release and after it, as long as the object exists.
Ref<GameObject>& CurrentPressed() {
    static Ref<GameObject> pressed;
    return pressed;
}

Ref<GameObject>& Selected() {
    static Ref<GameObject> selected;
    return selected;
}

Ref<GameObject>& Hovered() {
    static Ref<GameObject> hovered;
    return hovered;
}

// A copy rather than a pointer into Presses, so currentTouch still answers after Ended has erased
// the entry.
MouseOrTouch& LastTouch() {
    static MouseOrTouch last;
    return last;
}

// A disabled collider does not count, but the search goes on, since another component may still
// qualify the object. The other kinds count whether enabled or not.
bool TakesTouches(const GameObject& go) {
    for (auto& c : go.Components()) {
        if (c->IsDestroyQueued()) continue;
        Component* p = c.get();
        if (auto* col = dynamic_cast<Collider*>(p)) {
            if (col->GetEnabled()) return true;
            continue;
        }
        if (dynamic_cast<UIEventListener*>(p) || dynamic_cast<UIButton*>(p) || dynamic_cast<UIToggle*>(p) ||
            dynamic_cast<UIInput*>(p) || dynamic_cast<UIDragScrollView*>(p) ||
            dynamic_cast<UIButtonColor*>(p) || dynamic_cast<UISlider*>(p))
            return true;
    }
    return false;
}

// Called before any receiver runs, so that callbacks reading the UICamera statics see the touch
// being handled.
void SetTouch(int id, Vector2 pos) {
    UICamera::currentTouchID = id;
    UICamera::lastTouchPosition = pos;
    UICamera::lastWorldPosition = UICamera::ScreenToWorld(pos);
}

UIEventListener* ListenerOf(GameObject* go) {
    return go ? go->GetComponent<UIEventListener>() : nullptr;
}

// Each receiver may destroy the object; `keep` turns false then and the rest is skipped.
void SendBool(GameObject* go, std::function<void(GameObject*, bool)> UIEventListener::*member,
              const char* message, bool on) {
    if (!go) return;
    Ref<GameObject> keep(go);
    // The second test asks whether a callback is set; calling an empty std::function would throw.
    if (auto* l = ListenerOf(go); l && l->*member) (l->*member)(go, on);
    if (keep.Get()) go->SendMessage(message, MessageArg(on), false);
}

void SendPlain(GameObject* go, std::function<void(GameObject*)> UIEventListener::*member,
               const char* message) {
    if (!go) return;
    Ref<GameObject> keep(go);
    if (auto* l = ListenerOf(go); l && l->*member) (l->*member)(go);
    if (keep.Get()) go->SendMessage(message, MessageArg{}, false);
}

// The new selection is stored before either message goes out, so a receiver that asks for it gets
// the new object. The old object is told first. Null clears the selection, as a press on empty
// space does, and pressing the selected object again sends nothing.
void Select(GameObject* go) {
    if (Selected().Get() == go) return;
    Ref<GameObject> old = Selected();
    Selected() = Ref<GameObject>(go);
    if (auto* input = old ? old->GetComponent<UIInput>() : nullptr) input->isSelected = false;
    SendBool(old.Get(), &UIEventListener::onSelect, "OnSelect", false);
    if (auto* input = go ? go->GetComponent<UIInput>() : nullptr) input->isSelected = true;
    SendBool(go, &UIEventListener::onSelect, "OnSelect", true);
}

// Runs the listener, the button, the toggle, the message and then the hook, in that order. Any of
// them may destroy the object, so each later step runs only while it still exists.
void SendClick(GameObject* go) {
    Ref<GameObject> keep(go);
    if (auto* l = ListenerOf(go); l && l->onClick) l->onClick(go);
    if (!keep.Get()) return;
    if (auto* b = go->GetComponent<UIButton>(); b && b->GetEnabled()) b->Click();
    if (!keep.Get()) return;
    if (auto* t = go->GetComponent<UIToggle>(); t && t->GetEnabled()) t->Set(!t->value());
    if (!keep.Get()) return;
    go->SendMessage("OnClick", MessageArg{}, false);
    if (keep.Get() && UICamera::clickHook) UICamera::clickHook(go);
}

// Records the press and moves the selection before sending OnPress, so the object hears OnSelect
// first when it was not selected already.
void Began(int id, Vector2 pos) {
    SetTouch(id, pos);
    UIWidget* hit = UICamera::Raycast(pos);
    GameObject* go = hit ? hit->gameObject() : nullptr;
    MouseOrTouch& touch = Presses()[id];
    // Overwrites the whole record, so an entry left under the same id cannot pass on its drag flag
    // or its total.
    touch = MouseOrTouch{pos, Vector2(0), Vector2(0), Ref<GameObject>(go), Ref<GameObject>(go), false};
    LastTouch() = touch;
    CurrentPressed() = Ref<GameObject>(go);
    Select(go);
    SendBool(go, &UIEventListener::onPress, "OnPress", true);
}

void Moved(int id, Vector2 pos) {
    auto it = Presses().find(id);
    if (it == Presses().end()) return;
    SetTouch(id, pos);
    MouseOrTouch& touch = it->second;
    // Measured from the last stored position. A press at x 100 that moves to 112 and then 115
    // gives deltas of 12 and 3, and a total of 15.
    const Vector2 delta = pos - touch.pos;
    touch.pos = pos;
    touch.delta = delta;
    touch.totalDelta += delta;
    LastTouch() = touch;
    GameObject* go = touch.pressed.Get();
    // A held mouse button comes here every frame, so a zero move must not start a drag. There is
    // no threshold: any other move does.
    if (!go || delta == Vector2(0)) return;
    CurrentPressed() = touch.pressed;
    Ref<GameObject> keep(go);
    if (!touch.dragStarted) {
        touch.dragStarted = true;
        SendPlain(go, &UIEventListener::onDragStart, "OnDragStart");
        if (!keep.Get()) return;
    }
    UIRoot* root = go->GetComponentInParent<UIRoot>();
    // Turns screen pixels into the root's units: with an adjustment of 2, a move of 10 pixels
    // drags by 20. Without a root, pixels are used as they are.
    const Vector2 virtualDelta = delta * (root ? root->pixelSizeAdjustment() : 1.f);
    if (auto* l = ListenerOf(go); l && l->onDrag) l->onDrag(go, virtualDelta);
    if (!keep.Get()) return;
    go->SendMessage("OnDrag", MessageArg{}, false);
    if (!keep.Get()) return;
    if (auto* d = go->GetComponent<UIDragScrollView>(); d && d->GetEnabled())
        if (UIScrollView* view = d->GetScrollView()) view->Drag(virtualDelta);
    // What the drag is over now.
    UIWidget* hit = UICamera::Raycast(pos);
    GameObject* over = hit ? hit->gameObject() : nullptr;
    if (over == touch.current.Get()) return;
    GameObject* left = touch.current.Get();
    touch.current = Ref<GameObject>(over);
    // The dragged object gets neither message for itself. Dragging from A over B to empty space
    // sends OnDragOver and then OnDragOut to B, and nothing of the kind to A.
    if (left && left != go) SendPlain(left, &UIEventListener::onDragOut, "OnDragOut");
    if (over && over != go) SendPlain(over, &UIEventListener::onDragOver, "OnDragOver");
}

// The last click of each finger and its object, for double clicks.
struct LastClick {
    Ref<GameObject> object;
    // Below zero means no click is waiting for a second one.
    float time = -1;
};
// Kept apart from Presses because a click must outlast its press record to be compared with the
// next one.
std::map<int, LastClick>& Clicks() {
    static std::map<int, LastClick> clicks;
    return clicks;
}

// Sends the release, then the drop, the drag end and the click. A canceled touch still gets the
// release and the drag end, so receivers can undo their pressed state, but no drop or click.
void Ended(int id, Vector2 pos, bool canceled) {
    auto it = Presses().find(id);
    if (it == Presses().end()) return;
    SetTouch(id, pos);
    // Copied and erased before any receiver runs, so touchCount and isDragging no longer include
    // this finger during the callbacks.
    MouseOrTouch touch = it->second;
    Presses().erase(it);
    Ref<GameObject> pressed = touch.pressed;
    GameObject* go = pressed.Get();
    CurrentPressed() = pressed;
    touch.pos = pos;
    LastTouch() = touch;
    if (!go) return;
    SendBool(go, &UIEventListener::onPress, "OnPress", false);
    if (!pressed.Get()) return;
    UIWidget* hit = UICamera::Raycast(pos);
    GameObject* under = hit ? hit->gameObject() : nullptr;
    if (touch.dragStarted) {
        if (!canceled && under && under != go) {
            Ref<GameObject> keepUnder(under);
            if (auto* l = ListenerOf(under); l && l->onDrop) l->onDrop(under, go);
            if (keepUnder.Get()) under->SendMessage("OnDrop", MessageArg(static_cast<Object*>(go)), false);
            if (!pressed.Get()) return;
        }
        SendPlain(go, &UIEventListener::onDragEnd, "OnDragEnd");
        if (!pressed.Get()) return;
    }
    // A drag does not rule out a click; what counts is that the release is over the pressed
    // object.
    if (canceled || under != go) return;
    SendClick(go);
    if (!pressed.Get()) return;
    LastClick& last = Clicks()[id];
    const auto now = static_cast<float>(Time::unscaledTime);
    // At the default 0.25 s, clicks at 10.0 and 10.2 make a double click. Clicks at 10.0 and 10.3
    // do not, and the second then becomes the first of a new pair.
    if (last.object.Get() == go && last.time >= 0 && now - last.time < UICamera::doubleClickTime) {
        // Forgets the pair, so a quick third click starts over instead of making another double
        // click.
        last = {};
        SendPlain(go, &UIEventListener::onDoubleClick, "OnDoubleClick");
    } else {
        last = {pressed, now};
    }
}

// A mouse without a button down hovers over what is under it (looked up when it moves).
std::optional<Vector2>& LastHover() {
    static std::optional<Vector2> last;
    return last;
}

// Real time the hover began, and whether its tooltip shows.
struct Tooltip {
    float since = 0;
    bool shown = false;
};
Tooltip& HoverTooltip() {
    static Tooltip tooltip;
    return tooltip;
}

// Looks up the widget only when the pointer has moved, but checks the tooltip delay on every call,
// because a tooltip is due while the mouse rests.
void Hover(Vector2 pos) {
    const auto now = static_cast<float>(Time::unscaledTime);
    Tooltip& tip = HoverTooltip();
    if (LastHover() != pos) {
        LastHover() = pos;
        UIWidget* hit = UICamera::Raycast(pos);
        GameObject* go = hit ? hit->gameObject() : nullptr;
        if (go != Hovered().Get()) {
            Ref<GameObject> old = Hovered();
            Hovered() = Ref<GameObject>(go);
            if (tip.shown) SendBool(old.Get(), &UIEventListener::onTooltip, "OnTooltip", false);
            // The delay counts from entering the object; moving about within it does not restart
            // it.
            tip = {now, false};
            SendBool(old.Get(), &UIEventListener::onHover, "OnHover", false);
            SendBool(go, &UIEventListener::onHover, "OnHover", true);
        }
    }
    if (GameObject* go = Hovered().Get(); go && !tip.shown && now - tip.since >= UICamera::tooltipDelay) {
        tip.shown = true;
        SendBool(go, &UIEventListener::onTooltip, "OnTooltip", true);
    }
}

// Keys go to the selected object; Enter also submits a selected input.
void SendKeys() {
    static constexpr KeyCode keys[] = {KeyCode::Return,    KeyCode::Escape,    KeyCode::Tab,
                                       KeyCode::Backspace, KeyCode::UpArrow,   KeyCode::DownArrow,
                                       KeyCode::LeftArrow, KeyCode::RightArrow};
    for (KeyCode key : keys) {
        // Read again for each key, because a receiver may change the selection or destroy the
        // object. A second key in the same frame then goes to the new selection.
        GameObject* go = Selected().Get();
        if (!go) return;
        if (!Input::GetKeyDown(key)) continue;
        Ref<GameObject> keep(go);
        if (auto* l = ListenerOf(go); l && l->onKey) l->onKey(go, static_cast<int>(key));
        if (keep.Get()) go->SendMessage("OnKey", MessageArg(static_cast<int>(key)), false);
        if (key != KeyCode::Return || !keep.Get()) continue;
        if (auto* input = go->GetComponent<UIInput>(); input && input->GetEnabled()) input->Submit();
    }
}

}  // namespace

GameObject* UICamera::pressedObject() {
    return CurrentPressed().Get();
}

MouseOrTouch UICamera::currentTouch() {
    return LastTouch();
}
int UICamera::touchCount() {
    return static_cast<int>(Presses().size());
}
MouseOrTouch UICamera::GetTouch(int id) {
    auto it = Presses().find(id);
    return it == Presses().end() ? MouseOrTouch{} : it->second;
}
GameObject* UICamera::selectedObject() {
    return Selected().Get();
}
GameObject* UICamera::hoveredObject() {
    return Hovered().Get();
}
bool UICamera::isDragging() {
    for (auto& [id, t] : Presses())
        if (t.dragStarted) return true;
    return false;
}

// Sends no messages: the selected and hovered objects are forgotten without being told. The delays
// and clickHook keep their values.
void UICamera::Reset() {
    Presses().clear();
    Clicks().clear();
    Selected() = nullptr;
    Hovered() = nullptr;
    LastHover().reset();
    HoverTooltip() = {};
    LastTouch() = MouseOrTouch{};
    CurrentPressed() = nullptr;
    lastTouchPosition = Vector2(0);
    lastWorldPosition = Vector3(0);
    currentTouchID = -1;
}

int UICamera::Install() {
    Reset();
    // A press on a widget belongs to the UI, not to the colliders behind it.
    Input::pointerTakenAt = [](Vector2 point) { return Raycast(point) != nullptr; };
    return Engine::Instance().AddSystem(FramePhase::Input, [] { ProcessTouches(); });
}

// Keys go first, so they reach the object selected before this frame's presses. While there are
// touches the mouse is not read at all.
void UICamera::ProcessTouches() {
    SendKeys();
    if (Input::touchCount() > 0) {
        // Fingers do not hover: the mouse that follows them is not looked at where they were.
        LastHover() = Input::touches().back().position;
        for (const Touch& t : Input::touches()) {
            switch (t.phase) {
                case TouchPhase::Began:
                    Began(t.fingerId, t.position);
                    break;
                case TouchPhase::Moved:
                    Moved(t.fingerId, t.position);
                    break;
                case TouchPhase::Stationary:
                    break;
                case TouchPhase::Ended:
                    Ended(t.fingerId, t.position, false);
                    break;
                case TouchPhase::Canceled:
                    Ended(t.fingerId, t.position, true);
                    break;
            }
        }
        return;
    }
    const Vector2 mouse(Input::mousePosition());
    if (Input::GetMouseButtonDown(0))
        Began(-1, mouse);
    else if (Input::GetMouseButton(0))
        Moved(-1, mouse);
    // Not an else of the press above, so a button that goes down and up within one frame still
    // begins and ends its press, and can click.
    if (Input::GetMouseButtonUp(0))
        Ended(-1, mouse, false);
    else if (!Input::GetMouseButton(0))
        Hover(mouse);
}

// Ranks by panel depth, then widget depth: depth 0 in a panel at 1 beats depth 50 in a panel at 0.
// Ties are settled by instance ids, so the result does not depend on the order of the widget list.
UIWidget* UICamera::Raycast(Vector2 screenPos) {
    // Only the widgets, not every object of the scene; the costlier checks only for those under
    // the point.
    UIWidget* best = nullptr;
    int bestPanel = 0, bestDepth = 0;
    for (UIWidget* w : UIWidget::All()) {
        GameObject* go = w->gameObject();
        if (!go || w->IsDestroyQueued() || !w->GetEnabled() || !go->activeInHierarchy() ||
            go->IsDestroyQueued())
            continue;
        if (!w->ScreenRect().Contains(screenPos)) continue;
        UIPanel* p = w->panel();
        const int pd = p ? p->depth : 0;
        if (best) {
            if (pd < bestPanel || (pd == bestPanel && w->depth < bestDepth)) continue;
            // A tie goes to the older object, then to the object's first widget, as a walk of the
            // scene in creation order would find them.
            if (pd == bestPanel && w->depth == bestDepth) {
                const int a = go->GetInstanceID(), b = best->gameObject()->GetInstanceID();
                if (a > b || (a == b && w->GetInstanceID() > best->GetInstanceID())) continue;
            }
        }
        // A widget that takes no touches is passed over without becoming the best, so it does not
        // block the ones beneath it.
        if (!TakesTouches(*go)) continue;
        best = w;
        bestPanel = pd;
        bestDepth = w->depth;
    }
    return best;
}

// The origin is the screen's centre. On an 800 by 600 screen with an adjustment of 2, the point
// (500, 300) becomes (200, 0) in the root's space. Without a root the offset in pixels is
// returned.
Vector3 UICamera::ScreenToWorld(Vector2 screenPos) {
    const Vector2 centre(static_cast<float>(Screen::width) * 0.5f, static_cast<float>(Screen::height) * 0.5f);
    UIRoot* root = UIRoot::First();
    if (!root) return Vector3(screenPos - centre, 0);
    const Vector2 local = (screenPos - centre) * root->pixelSizeAdjustment();
    return root->transform()->TransformPoint(Vector3(local, 0));
}

// Undoes ScreenToWorld when both use the same root; z is dropped.
Vector2 UICamera::WorldToScreen(Vector3 world, const Component* context) {
    const Vector2 centre(static_cast<float>(Screen::width) * 0.5f, static_cast<float>(Screen::height) * 0.5f);
    UIRoot* root = context ? context->gameObject()->GetComponentInParent<UIRoot>() : nullptr;
    if (!root) root = UIRoot::First();
    if (!root) return Vector2(world) + centre;
    const Vector3 local = root->transform()->InverseTransformPoint(world);
    return Vector2(local) / root->pixelSizeAdjustment() + centre;
}

// An added listener also makes the object take touches, so calling this can change what Raycast
// finds.
UIEventListener* UIEventListener::Get(GameObject* go) {
    if (!go) return nullptr;
    if (auto* l = go->GetComponent<UIEventListener>()) return l;
    return go->AddComponent<UIEventListener>();
}

}  // namespace eng
