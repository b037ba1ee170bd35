/*
 * Turns a press and release of mouse button 0 into messages for the collider under the pointer. A
 * press casts a ray from the main camera and keeps the collider it meets in one shared reference;
 * the release, perhaps many frames later, takes and clears that reference, so both up messages go
 * to the object that was pressed, wherever the pointer is by then.
 */
#include "engine/input/PointerEvents.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/Camera.hpp"

namespace eng::detail {

namespace {

Ref<Collider>& Pressed() {
    static Ref<Collider> pressed;
    return pressed;
}

Collider* ColliderUnderPointer() {
    Camera* camera = Camera::main();
    if (!camera) return nullptr;
    Ray ray = camera->ScreenPointToRay(Input::mousePosition());
    RaycastHit hit;
    const float reach = camera->farClipPlane - camera->nearClipPlane;
    if (!Physics::Raycast(ray, hit, reach, Physics::DefaultRaycastLayers)) return nullptr;
    return hit.collider;
}

}  // namespace

void DispatchPointerEvents() {
    if (Input::GetMouseButtonDown(0)) {
        const Vector3 at = Input::mousePosition();
        if (Input::pointerTakenAt && Input::pointerTakenAt(Vector2(at.x, at.y))) {
            Pressed().Reset();  // the UI has this press
            return;
        }
        Collider* hit = ColliderUnderPointer();
        Pressed() = hit;
        if (hit) hit->gameObject()->SendMessage("OnMouseDown", {}, false);
    }
    if (Input::GetMouseButtonUp(0)) {
        Ref<Collider> pressed = Pressed();
        Pressed().Reset();
        if (!pressed) return;
        Collider* hit = ColliderUnderPointer();
        pressed->gameObject()->SendMessage("OnMouseUp", {}, false);
        // The OnMouseUp handler has just run and may have destroyed the collider, so the reference
        // is tested again.
        if (pressed && hit == pressed.Get())
            pressed->gameObject()->SendMessage("OnMouseUpAsButton", {}, false);
    }
}

void ResetPointerEvents() {
    Pressed().Reset();
}

}  // namespace eng::detail
