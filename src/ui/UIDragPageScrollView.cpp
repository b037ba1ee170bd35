#include "src/ui/UIDragPageScrollView.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/ui/UIEvents.hpp"
#include "engine/ui/UIScroll.hpp"
#include "engine/ui/UIWidgets.hpp"

void UIDragPageScrollView::Awake() {
    scroll_view_ = gameObject()->GetComponent<eng::UIScrollView>();
    panel_ = gameObject()->GetComponent<eng::UIPanel>();
    panel_start_ = transform()->GetLocalPosition();
    MarkElements();
}

void UIDragPageScrollView::MarkElements() {
    eng::Transform* parent = transform()->GetParent();
    eng::GameObject* top = parent ? parent->gameObject() : gameObject();
    for (eng::UIDragScrollView* d : top->GetComponentsInChildren<eng::UIDragScrollView>(true))
        d->pageControlled = true;
}

bool UIDragPageScrollView::OnMessage(std::string_view name, const eng::MessageArg& arg) {
    if (name != "OnItemPressed") return false;
    if (const bool* pressed = std::get_if<bool>(&arg)) OnItemPressed(*pressed);
    return true;
}

void UIDragPageScrollView::OnItemPressed(bool pressed) {
    if (pressed) {
        press_id_ = eng::UICamera::currentTouchID;
        start_pos_ = eng::UICamera::lastTouchPosition;
        return;
    }
    release_id_ = eng::UICamera::currentTouchID;
    end_pos_ = eng::UICamera::lastTouchPosition;
    // A release by a different touch than the last press is dropped, without a page callback.
    if (release_id_ != press_id_) return;
    const float dx = end_pos_.x - start_pos_.x;
    int page = mCurrentPage;
    // A swipe to the left goes forward: with a trigger distance of 50, dx = -60 turns page 1 into
    // page 2, while -50 does nothing.
    if (dx < static_cast<float>(-mTriggerDistance) && mCurrentPage < mMaxPage) page = mCurrentPage + 1;
    if (dx > static_cast<float>(mTriggerDistance) && mCurrentPage > mMinPage) page = mCurrentPage - 1;
    if (page != mCurrentPage) {
        const eng::Vector3 now = transform()->GetLocalPosition();
        // Page 1 is the resting position; at a width of 432, page 3 lies 864 to the left of it.
        const eng::Vector3 to(panel_start_.x - static_cast<float>((page - 1) * mPageWidth), now.y, 0);
        eng::SpringPanel::Begin(gameObject(), to, 8);
        mCurrentPage = page;
    }
    // Also called when the page stayed the same, so a listener must accept a repeated number.
    if (onPageChange) onPageChange(mCurrentPage);
}
