/*
 * Scrolls content by moving the panel's transform while shifting its clipOffset by the opposite
 * amount, so the visible window stays put as the widgets slide beneath it. Drags arrive through a
 * press, incremental moves and a release, while scroll bars feed amounts from 0 to 1 into
 * SetDragAmount. Both paths finish in UpdateScrollbars, which writes the resulting place back to
 * the bars under the updatingBars_ flag. A spring applies the same paired movement on each update
 * until it reaches its target.
 */
#include "engine/ui/UIScroll.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace eng {

UIPanel* UIScrollView::panel() const {
    return gameObject()->GetComponent<UIPanel>();
}

void UIScrollView::MoveRelative(Vector3 delta) {
    transform()->SetLocalPosition(transform()->GetLocalPosition() + delta);
    if (UIPanel* p = panel()) {
        p->clipOffset -= Vector2(delta);
        if (p->onClipMove) p->onClipMove();
    }
    UpdateScrollbars();
}

// The movement filter runs before the zero test, so a purely vertical drag on a horizontal view
// neither moves it nor counts as a drag start. onDragStarted fires on the first effective move
// after a press, not on the press itself.
void UIScrollView::Drag(Vector2 delta) {
    if (!canMoveHorizontally()) delta.x = 0;
    if (!canMoveVertically()) delta.y = 0;
    if (delta == Vector2(0)) return;
    if (pressed_ && !dragging_) {
        dragging_ = true;
        if (onDragStarted) onDragStarted();
    }
    MoveRelative(Vector3(delta, 0));
    if (onMomentumMove) onMomentumMove();
}

// A release reports onDragFinished only if Drag moved the content since the press; a plain tap
// ends silently.
void UIScrollView::Press(bool pressed) {
    pressed_ = pressed;
    if (pressed || !dragging_) return;
    dragging_ = false;
    if (onDragFinished) onDragFinished();
}

void UIScrollView::Start() {
    // Moving a bar moves the content.
    Ref<UIScrollView> self(this);
    for (UIProgressBar* bar : {horizontalScrollBar.Get(), verticalScrollBar.Get()}) {
        if (!bar) continue;
        const bool horizontal = bar == horizontalScrollBar.Get();
        // The handler holds a Ref and checks it on each call, since the bar may outlive the view.
        // It ignores changes made while UpdateScrollbars is writing to the bars; otherwise the two
        // would keep calling each other. The axis this bar doesn't control keeps the last amount
        // given to SetDragAmount.
        bar->onChange.Add([self, horizontal] {
            UIScrollView* view = self.Get();
            if (!view || view->updatingBars_) return;
            const Vector2 amount = view->dragAmount_;
            const float v = (horizontal ? view->horizontalScrollBar : view->verticalScrollBar)->value();
            view->SetDragAmount(horizontal ? v : amount.x, horizontal ? amount.y : v);
        });
    }
    UpdateScrollbars();
}

void UIScrollView::UpdateScrollbars() {
    UIPanel* p = panel();
    Vector2 min, max;
    if (updatingBars_ || !p || !ContentBounds(min, max)) return;
    updatingBars_ = true;
    const Vector2 clip = p->clipCenter + p->clipOffset, half = p->clipSize * 0.5f;
    const Vector2 content = max - min;
    // lo and hi are the clip centres at which the content's two edges meet the clip's edges. With
    // content from 0 to 1000 and a clip 400 wide centred at 350, lo is 200, hi is 800, the value
    // is 0.25 and barSize is 0.4. Content no larger than the clip gives 0, which also avoids
    // dividing by zero.
    auto place = [](UIProgressBar* bar, float lo, float hi, float at, float shown, float whole) {
        if (!bar) return;
        if (auto* sb = dynamic_cast<UIScrollBar*>(bar))
            sb->barSize = whole > 0 ? std::min(1.f, shown / whole) : 1.f;
        bar->Set(hi > lo ? (at - lo) / (hi - lo) : 0.f, true);
    };
    place(horizontalScrollBar.Get(), min.x + half.x, max.x - half.x, clip.x, p->clipSize.x, content.x);
    // Vertical amounts run from the top (0) down to the bottom (1).
    place(verticalScrollBar.Get(), -(max.y - half.y), -(min.y + half.y), -clip.y, p->clipSize.y, content.y);
    updatingBars_ = false;
}

// Returns false and leaves min and max unwritten when there are no widgets, so callers must test
// the result before reading them. The first corner seeds both bounds, which keeps the panel's
// origin out of the box unless a widget covers it.
bool UIScrollView::ContentBounds(Vector2& min, Vector2& max) const {
    bool any = false;
    const Transform* self = transform();
    for (UIWidget* w : gameObject()->GetComponentsInChildren<UIWidget>()) {
        const auto corners = w->worldCorners();
        for (Vector3 corner : {corners[0], corners[2]}) {
            const Vector2 p(self->InverseTransformPoint(corner));
            min = any ? glm::min(min, p) : p;
            max = any ? glm::max(max, p) : p;
            any = true;
        }
    }
    return any;
}

void UIScrollView::SetDragAmount(float x, float y) {
    dragAmount_ = Vector2(x, y);
    UIPanel* p = panel();
    Vector2 min, max;
    if (!p || !ContentBounds(min, max)) return;
    // Panel space moves with the panel, so the content's bounds in it stay put; only the clip
    // region (base centre + clip offset) slides over them.
    const Vector2 clip = p->clipCenter + p->clipOffset;
    const Vector2 half = p->clipSize * 0.5f;
    const float left = min.x + half.x, right = max.x - half.x;
    const float bottom = min.y + half.y, top = max.y - half.y;
    // Amounts are not clamped. With left 200 and right 800, x = 0.25 puts the clip centre at 350;
    // if it was at 200, the transform moves by -150 and the clip by +150.
    float ox = left + (right - left) * x;
    float oy = top + (bottom - top) * y;
    // A locked axis keeps its current clip centre, so the position change below comes to zero on
    // it.
    if (!canMoveHorizontally()) ox = clip.x;
    if (!canMoveVertically()) oy = clip.y;
    Vector3 pos = transform()->GetLocalPosition();
    pos.x += clip.x - ox;
    pos.y += clip.y - oy;
    transform()->SetLocalPosition(pos);
    p->clipOffset = Vector2(ox, oy) - p->clipCenter;
    if (p->onClipMove) p->onClipMove();
    UpdateScrollbars();
}

UIScrollView* UIDragScrollView::GetScrollView() {
    if (!scrollView) scrollView = gameObject()->GetComponentInParent<UIScrollView>();
    return scrollView.Get();
}

// The view gets the press before its object gets OnItemPressed, so on a release onDragFinished has
// already run. Only page-controlled elements report the message as handled.
bool UIDragScrollView::OnMessage(std::string_view name, const MessageArg& arg) {
    if (name != "OnPress" || !GetEnabled()) return false;
    UIScrollView* view = GetScrollView();
    const bool* pressed = std::get_if<bool>(&arg);
    if (!view || !pressed) return false;
    view->Press(*pressed);
    if (!pageControlled) return false;
    view->gameObject()->SendMessage("OnItemPressed", MessageArg(*pressed), false);
    return true;
}

// Reuses an existing spring, so a second call redirects it. onFinished is cleared here, so set it
// on the returned spring after this call.
SpringPanel* SpringPanel::Begin(GameObject* go, Vector3 pos, float strength) {
    if (!go) return nullptr;
    auto* sp = go->GetComponent<SpringPanel>();
    if (!sp) sp = go->AddComponent<SpringPanel>();
    sp->target = pos;
    sp->strength = strength;
    sp->onFinished = nullptr;
    sp->SetEnabled(true);
    return sp;
}

void SpringPanel::Update() {
    const Vector3 before = transform()->GetLocalPosition();
    // Exponential easing makes the progress depend on elapsed time rather than on the number of
    // frames: strength 10 over 0.1 s covers about 63% of the remaining distance.
    const float t = 1.f - std::exp(-strength * static_cast<float>(Time::deltaTime));
    Vector3 after = before + (target - before) * t;
    bool done = glm::length(target - after) < 0.01f;
    if (done) after = target;
    transform()->SetLocalPosition(after);
    if (auto* p = gameObject()->GetComponent<UIPanel>()) {
        p->clipOffset -= Vector2(after - before);
        if (p->onClipMove) p->onClipMove();
    }
    // Disabling comes before the callback so that a callback may start a new spring with Begin.
    // The copy is needed because Begin clears onFinished, which would otherwise destroy the
    // function while it runs.
    if (done) {
        SetEnabled(false);
        if (onFinished) {
            auto cb = onFinished;
            cb();
        }
    }
}

}  // namespace eng
