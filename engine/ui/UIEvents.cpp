/*
 * Turns each frame's touches, or mouse button 0 when there are none, into presses, drags and
 * clicks on UI objects. ProcessTouches feeds Began, Moved and Ended. Began finds the target with
 * Raycast and stores it by finger id; the other two act on that stored object wherever the finger
 * goes, and Ended casts again to decide on a click. Receivers may destroy objects, so targets are
 * stored as Ref, and the press and click paths look them up again between calls.
 */
#include "engine/ui/UIEvents.hpp"

#include <map>

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/World.hpp"
#include "engine/device/Application.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/ui/UIScroll.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace eng {

namespace {

// An entry exists even when the touch hit nothing: its object is then null, and Moved still keeps
// the touch position current.
struct Press {
    Ref<GameObject> object;
    Vector2 last{0};
};

std::map<int, Press>& Presses() {
    static std::map<int, Press> presses;
    return presses;
}

Ref<GameObject>& CurrentPressed() {
    static Ref<GameObject> pressed;
    return pressed;
}

// A disabled collider does not count but lets the other components decide. The listed UI
// components count even when disabled, so a disabled button still covers what lies behind it,
// while SendClick skips its Click.
bool TakesTouches(const GameObject& go) {
    for (auto& c : go.Components()) {
        if (c->IsDestroyQueued()) continue;
        Component* p = c.get();
        if (auto* col = dynamic_cast<Collider*>(p)) {
            if (col->GetEnabled()) return true;
            continue;
        }
        if (dynamic_cast<UIEventListener*>(p) || dynamic_cast<UIButton*>(p) || dynamic_cast<UIToggle*>(p) ||
            dynamic_cast<UIInput*>(p) || dynamic_cast<UIDragScrollView*>(p))
            return true;
    }
    return false;
}

void SetTouch(int id, Vector2 pos) {
    UICamera::currentTouchID = id;
    UICamera::lastTouchPosition = pos;
    UICamera::lastWorldPosition = UICamera::ScreenToWorld(pos);
}

void SendPress(GameObject* go, bool pressed) {
    if (!go) return;
    Ref<GameObject> keep(go);
    if (auto* l = go->GetComponent<UIEventListener>(); l && l->onPress) l->onPress(go, pressed);
    // The callback above can destroy the object, so keep is asked before go is used again.
    if (keep.Get()) go->SendMessage("OnPress", MessageArg(pressed), false);
}

// Receivers run in a fixed order: listener, button, toggle, message, clickHook. The checks of keep
// between them end the chain once one of them has destroyed the object.
void SendClick(GameObject* go) {
    Ref<GameObject> keep(go);
    if (auto* l = go->GetComponent<UIEventListener>(); l && l->onClick) l->onClick(go);
    if (!keep.Get()) return;
    if (auto* b = go->GetComponent<UIButton>(); b && b->GetEnabled()) b->Click();
    if (!keep.Get()) return;
    if (auto* t = go->GetComponent<UIToggle>(); t && t->GetEnabled()) t->Set(!t->value());
    if (!keep.Get()) return;
    go->SendMessage("OnClick", MessageArg{}, false);
    if (keep.Get() && UICamera::clickHook) UICamera::clickHook(go);
}

void Began(int id, Vector2 pos) {
    SetTouch(id, pos);
    UIWidget* hit = UICamera::Raycast(pos);
    GameObject* go = hit ? hit->gameObject() : nullptr;
    Presses()[id] = Press{Ref<GameObject>(go), pos};
    CurrentPressed() = Ref<GameObject>(go);
    SendPress(go, true);
}

void Moved(int id, Vector2 pos) {
    auto it = Presses().find(id);
    if (it == Presses().end()) return;
    SetTouch(id, pos);
    const Vector2 delta = pos - it->second.last;
    // Stored before the zero test and the callbacks, so the next delta covers only the way since
    // this event.
    it->second.last = pos;
    GameObject* go = it->second.object.Get();
    if (!go || delta == Vector2(0)) return;
    CurrentPressed() = it->second.object;
    UIRoot* root = go->GetComponentInParent<UIRoot>();
    // Pixels become the root's virtual units: at an adjustment of 0.5, a drag of 10 pixels arrives
    // as 5.
    const Vector2 virtualDelta = delta * (root ? root->pixelSizeAdjustment() : 1.f);
    if (auto* l = go->GetComponent<UIEventListener>(); l && l->onDrag) l->onDrag(go, virtualDelta);
    if (auto* d = go->GetComponent<UIDragScrollView>(); d && d->GetEnabled())
        if (UIScrollView* view = d->GetScrollView()) view->Drag(virtualDelta);
}

void Ended(int id, Vector2 pos, bool canceled) {
    auto it = Presses().find(id);
    if (it == Presses().end()) return;
    SetTouch(id, pos);
    Ref<GameObject> pressed = it->second.object;
    // Erased before the receivers run, so one that calls Reset cannot invalidate an iterator still
    // in use; the local Ref carries the target on.
    Presses().erase(it);
    GameObject* go = pressed.Get();
    CurrentPressed() = pressed;
    if (!go) return;
    SendPress(go, false);
    if (canceled || !pressed.Get()) return;
    // A click needs the topmost widget under the release point to belong to the pressed object;
    // another widget of the same object will do.
    UIWidget* hit = UICamera::Raycast(pos);
    if (hit && hit->gameObject() == go) SendClick(go);
}

}  // namespace

GameObject* UICamera::pressedObject() { return CurrentPressed().Get(); }

// Presses are dropped without a release being sent to their objects.
void UICamera::Reset() {
    Presses().clear();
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

void UICamera::ProcessTouches() {
    if (Input::touchCount() > 0) {
        for (const Touch& t : Input::touches()) {
            switch (t.phase) {
            case TouchPhase::Began: Began(t.fingerId, t.position); break;
            case TouchPhase::Moved: Moved(t.fingerId, t.position); break;
            case TouchPhase::Stationary: break;
            case TouchPhase::Ended: Ended(t.fingerId, t.position, false); break;
            case TouchPhase::Canceled: Ended(t.fingerId, t.position, true); break;
            }
        }
        return;
    }
    const Vector2 mouse(Input::mousePosition());
    if (Input::GetMouseButtonDown(0)) Began(-1, mouse);
    else if (Input::GetMouseButton(0)) Moved(-1, mouse);
    // Tested apart from the chain above, so a press and release within one frame still gives Began
    // and then Ended.
    if (Input::GetMouseButtonUp(0)) Ended(-1, mouse, false);
}

UIWidget* UICamera::Raycast(Vector2 screenPos) {
    UIWidget* best = nullptr;
    int bestPanel = 0, bestDepth = 0;
    for (auto& go : World::Instance().Objects()) {
        if (!go->activeInHierarchy() || go->IsDestroyQueued() || !TakesTouches(*go)) continue;
        for (UIWidget* w : go->GetComponents<UIWidget>()) {
            if (!w->GetEnabled() || !w->ScreenRect().Contains(screenPos)) continue;
            UIPanel* p = w->panel();
            const int pd = p ? p->depth : 0;
            // Depth 0 in a panel of depth 1 beats depth 50 in a panel of depth 0. The comparisons
            // are strict, so on a full tie the widget met first stays.
            if (!best || pd > bestPanel || (pd == bestPanel && w->depth > bestDepth)) {
                best = w;
                bestPanel = pd;
                bestDepth = w->depth;
            }
        }
    }
    return best;
}

Vector3 UICamera::ScreenToWorld(Vector2 screenPos) {
    const Vector2 centre(static_cast<float>(Screen::width) * 0.5f, static_cast<float>(Screen::height) * 0.5f);
    UIRoot* root = UIRoot::First();
    if (!root) return Vector3(screenPos - centre, 0);
    // With manualHeight 640 on a screen 1280 high the adjustment is 0.5, so a y offset of 640
    // pixels from the centre becomes 320.
    const Vector2 local = (screenPos - centre) * root->pixelSizeAdjustment();
    return root->transform()->TransformPoint(Vector3(local, 0));
}

Vector2 UICamera::WorldToScreen(Vector3 world, const Component* context) {
    const Vector2 centre(static_cast<float>(Screen::width) * 0.5f, static_cast<float>(Screen::height) * 0.5f);
    UIRoot* root = context ? context->gameObject()->GetComponentInParent<UIRoot>() : nullptr;
    if (!root) root = UIRoot::First();
    if (!root) return Vector2(world) + centre;
    const Vector3 local = root->transform()->InverseTransformPoint(world);
    return Vector2(local) / root->pixelSizeAdjustment() + centre;
}

UIEventListener* UIEventListener::Get(GameObject* go) {
    if (!go) return nullptr;
    if (auto* l = go->GetComponent<UIEventListener>()) return l;
    return go->AddComponent<UIEventListener>();
}

}  // namespace eng
