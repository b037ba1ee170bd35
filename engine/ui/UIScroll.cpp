/*
 * Scrolls a panel by moving its transform and shifting its clip offset by the opposite amount, so
 * that their sum stays constant. Drags, SetDragAmount and the spring each change both together;
 * changing one alone would make the clip region drift. UIDragScrollView finds the view that its
 * touches serve and forwards presses to it when page controlled.
 */
#include "engine/ui/UIScroll.hpp"

#include <cmath>

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace eng {

UIPanel* UIScrollView::panel() const { return gameObject()->GetComponent<UIPanel>(); }

void UIScrollView::MoveRelative(Vector3 delta) {
    transform()->SetLocalPosition(transform()->GetLocalPosition() + delta);
    if (UIPanel* p = panel()) p->clipOffset -= Vector2(delta);
}

void UIScrollView::Drag(Vector2 delta) {
    if (!canMoveHorizontally()) delta.x = 0;
    if (!canMoveVertically()) delta.y = 0;
    if (delta != Vector2(0)) MoveRelative(Vector3(delta, 0));
}

// Returns false and leaves min and max as they were when there are no widgets, so the caller must
// test the result first.
bool UIScrollView::ContentBounds(Vector2& min, Vector2& max) const {
    bool any = false;
    const Transform* self = transform();
    for (UIWidget* w : gameObject()->GetComponentsInChildren<UIWidget>()) {
        const float hw = static_cast<float>(w->width) * 0.5f, hh = static_cast<float>(w->height) * 0.5f;
        for (Vector3 corner : {Vector3(-hw, -hh, 0), Vector3(hw, hh, 0)}) {
            const Vector2 p(self->InverseTransformPoint(w->transform()->TransformPoint(corner)));
            min = any ? glm::min(min, p) : p;
            max = any ? glm::max(max, p) : p;
            any = true;
        }
    }
    return any;
}

void UIScrollView::SetDragAmount(float x, float y) {
    // Stored before the early return, so dragAmount reports the request even without a panel or
    // content.
    dragAmount_ = Vector2(x, y);
    UIPanel* p = panel();
    Vector2 min, max;
    if (!p || !ContentBounds(min, max)) return;
    // Panel space moves with the panel, so the content's bounds in it stay put; only the clip
    // region (base centre + clip offset) slides over them.
    const Vector2 clip = p->clipCenter + p->clipOffset;
    const Vector2 half = p->clipSize * 0.5f;
    // These are the clip centres at which an edge of the content meets the same edge of the clip.
    // Content from x 0 to 1000 under a clip 400 wide gives left 200 and right 800, so an amount of
    // 0.5 puts the centre at 500.
    const float left = min.x + half.x, right = max.x - half.x;
    const float bottom = min.y + half.y, top = max.y - half.y;
    float ox = left + (right - left) * x;
    float oy = top + (bottom - top) * y;
    if (!canMoveHorizontally()) ox = clip.x;
    if (!canMoveVertically()) oy = clip.y;
    Vector3 pos = transform()->GetLocalPosition();
    pos.x += clip.x - ox;
    pos.y += clip.y - oy;
    transform()->SetLocalPosition(pos);
    p->clipOffset = Vector2(ox, oy) - p->clipCenter;
}

UIScrollView* UIDragScrollView::GetScrollView() {
    if (!scrollView) scrollView = gameObject()->GetComponentInParent<UIScrollView>();
    return scrollView;
}

bool UIDragScrollView::OnMessage(std::string_view name, const MessageArg& arg) {
    if (name != "OnPress" || !pageControlled || !GetEnabled()) return false;
    UIScrollView* view = GetScrollView();
    const bool* pressed = std::get_if<bool>(&arg);
    if (!view || !pressed) return false;
    view->gameObject()->SendMessage("OnItemPressed", MessageArg(*pressed), false);
    return true;
}

SpringPanel* SpringPanel::Begin(GameObject* go, Vector3 pos, float strength) {
    if (!go) return nullptr;
    auto* sp = go->GetComponent<SpringPanel>();
    if (!sp) sp = go->AddComponent<SpringPanel>();
    sp->target = pos;
    sp->strength = strength;
    // Clears the callback of an earlier run, so callers must set theirs after Begin.
    sp->onFinished = nullptr;
    sp->SetEnabled(true);
    return sp;
}

void SpringPanel::Update() {
    const Vector3 before = transform()->GetLocalPosition();
    // The share of the way covered depends on elapsed time, not on frame count: strength 10 over
    // 0.1 s covers about 63 percent, in one frame or in two.
    const float t = 1.f - std::exp(-strength * static_cast<float>(Time::deltaTime));
    Vector3 after = before + (target - before) * t;
    bool done = glm::length(target - after) < 0.01f;
    if (done) after = target;
    transform()->SetLocalPosition(after);
    if (auto* p = gameObject()->GetComponent<UIPanel>()) p->clipOffset -= Vector2(after - before);
    if (done) {
        SetEnabled(false);
        if (onFinished) {
            // Called through a copy because the callback may call Begin, which clears onFinished.
            // The spring is disabled beforehand so that such a restart stays enabled.
            auto cb = onFinished;
            cb();
        }
    }
}

}  // namespace eng
