#include "src/ui/SmoothPage.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/ui/UIScroll.hpp"
#include "engine/ui/UIWidgets.hpp"

bool SmoothPage::Horizontal() const {
    return scroll_view_ && scroll_view_->movement == eng::UIScrollView::Movement::Horizontal;
}

void SmoothPage::Collect() {
    transform_ = transform();
    scroll_view_ = gameObject()->GetComponentInParent<eng::UIScrollView>();
    pages_.clear();
    for (eng::Transform* child : transform_->Children()) {
        auto* w = child->gameObject()->GetComponent<eng::UIWidget>();
        // A child without a widget counts as 0 long, so it adds nothing to the offset of the pages
        // after it.
        const float length = !w ? 0.f : Horizontal() ? w->drawnWidth() : w->drawnHeight();
        pages_.emplace_back(child, static_cast<int>(length));
    }
    content_length_ = 468;
    current_page_ = 0;
    Move();
}

void SmoothPage::PageDown() {
    ++current_page_;
    Move();
}

void SmoothPage::PageUp() {
    --current_page_;
    Move();
}

void SmoothPage::FirstPage() {
    current_page_ = 0;
    Move();
}

void SmoothPage::Move() {
    const int last = static_cast<int>(pages_.size()) - 1;
    const int k = last < 0 ? 0 : std::clamp(current_page_, 0, last);
    int before = 0;
    // The target is the length of the pages in front, as a fraction of content_length_: with pages
    // 117 long, index 2 gives 234 / 468 = 0.5.
    for (int i = 0; i < k; ++i) before += pages_[static_cast<std::size_t>(i)].second;
    to_amount_ = static_cast<float>(before) / static_cast<float>(content_length_);
    moving_ = true;
}

void SmoothPage::Update() {
    if (!moving_ || !scroll_view_) return;
    eng::UIPanel* panel = scroll_view_->panel();
    if (!panel) return;
    const bool horizontal = Horizontal();
    const float offset = horizontal ? panel->clipOffset.x : panel->clipOffset.y;
    float a = std::abs(offset) / static_cast<float>(content_length_);
    a += (to_amount_ - a) * static_cast<float>(eng::Time::deltaTime) / 0.1f;
    if (std::abs(to_amount_ - a) < 0.01f) {
        a = to_amount_;
        moving_ = false;
    }
    if (horizontal)
        scroll_view_->SetDragAmount(a, 0.5f);
    else
        scroll_view_->SetDragAmount(0.5f, a);
}
