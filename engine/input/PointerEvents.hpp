#pragma once
// Mouse-button messages for colliders under the pointer, as the platform sends them:
// "OnMouseDown" when button 0 goes down over a collider, "OnMouseUp" to that collider's object when
// it comes up, and "OnMouseUpAsButton" when it comes up over the same collider.

namespace eng::detail {

/// Called by Input::Update on frames where mouse button 0 went down or up.
void DispatchPointerEvents();
void ResetPointerEvents();

}  // namespace eng::detail
