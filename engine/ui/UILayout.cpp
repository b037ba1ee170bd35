/*
 * Places child objects in grids, tables and wrapping lists, and scrolls a panel to centre on one
 * child. Containers collect their children, sort them and hand them to their own Place, either on
 * a direct Reposition or at the next Update after repositionNow is set. The wrapping list sorts
 * once at Start and then moves children that have gone too far from the clip centre, each
 * LateUpdate.
 */
#include "engine/ui/UILayout.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.hpp"
#include "engine/ui/UIScroll.hpp"
#include "engine/ui/UIToolkitHelpers.hpp"

namespace eng {

// The sorts are stable, so equal children keep their order. Vertical puts the highest y first, top
// to bottom. A custom function returns a negative number when its first object goes first; without
// one the order stays.
void SortChildren(std::vector<Transform*>& list, UISorting sorting,
                  const std::function<int(GameObject*, GameObject*)>& custom) {
    switch (sorting) {
        case UISorting::None:
            return;
        case UISorting::Alphabetic:
            std::stable_sort(list.begin(), list.end(), [](Transform* a, Transform* b) {
                return a->gameObject()->GetName() < b->gameObject()->GetName();
            });
            return;
        case UISorting::Horizontal:
            std::stable_sort(list.begin(), list.end(), [](Transform* a, Transform* b) {
                return a->GetLocalPosition().x < b->GetLocalPosition().x;
            });
            return;
        case UISorting::Vertical:
            std::stable_sort(list.begin(), list.end(), [](Transform* a, Transform* b) {
                return a->GetLocalPosition().y > b->GetLocalPosition().y;
            });
            return;
        case UISorting::Custom:
            if (!custom) return;
            std::stable_sort(list.begin(), list.end(), [&custom](Transform* a, Transform* b) {
                return custom(a->gameObject(), b->gameObject()) < 0;
            });
            return;
    }
}

namespace {

std::vector<Transform*> Children(const Transform* t, bool hideInactive) {
    std::vector<Transform*> list;
    for (int i = 0; i < t->GetChildCount(); ++i) {
        Transform* c = t->GetChild(i);
        // A child about to be destroyed must not take up a cell.
        if (c->gameObject()->IsDestroyQueued()) continue;
        if (hideInactive && !c->gameObject()->activeSelf()) continue;
        list.push_back(c);
    }
    return list;
}

}  // namespace

std::vector<Transform*> UILayoutContainer::GetChildList() const {
    auto list = Children(transform(), hideInactive);
    SortChildren(list, sorting, onCustomSort);
    return list;
}

void UILayoutContainer::Reposition() {
    Place(GetChildList());
    if (onReposition) onReposition();
}

void UILayoutContainer::Update() {
    if (!repositionNow) return;
    // Cleared before the work, so a callback that sets it again gets another pass at the next
    // Update.
    repositionNow = false;
    Reposition();
}

void UIGrid::Place(const std::vector<Transform*>& list) {
    struct Cell {
        Transform* t;
        int column, row;
    };
    std::vector<Cell> cells;
    int lastColumn = 0, lastRow = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int n = static_cast<int>(i);
        // With maxPerLine 3, item 4 gets along 1 and across 1. At 0 or less all items form a
        // single line.
        const int along = maxPerLine > 0 ? n % maxPerLine : n;
        const int across = maxPerLine > 0 ? n / maxPerLine : 0;
        const int column = arrangement == Arrangement::Horizontal ? along : across;
        const int row = arrangement == Arrangement::Horizontal ? across : along;
        cells.push_back({list[i], column, row});
        lastColumn = std::max(lastColumn, column);
        lastRow = std::max(lastRow, row);
    }
    // The pivot's point of the block of cell origins sits at the grid's origin.
    const Vector2 po = PivotOffset(pivot);
    // Counts steps between cell origins, not cells. With an offset of 0.5, three columns of width
    // 100 shift by 100 and land at -100, 0 and 100.
    const float shiftX = po.x * static_cast<float>(lastColumn) * cellWidth;
    const float shiftY = -(1.f - po.y) * static_cast<float>(lastRow) * cellHeight;
    for (const Cell& c : cells) {
        const float z = c.t->GetLocalPosition().z;
        c.t->SetLocalPosition(Vector3(static_cast<float>(c.column) * cellWidth - shiftX,
                                      -static_cast<float>(c.row) * cellHeight - shiftY, z));
    }
}

// Measures all children before placing any, since a column's width and a row's height depend on
// every child in them. With no column count, everything goes in one row; the minimum of 1 keeps
// the divisions valid for an empty list.
void UITable::Place(const std::vector<Transform*>& list) {
    const std::size_t perRow =
        columns > 0 ? static_cast<std::size_t>(columns) : std::max<std::size_t>(1, list.size());
    std::vector<Bounds> bounds;
    // The row count rounds up: 7 children in 3 columns make 3 rows.
    std::vector<float> widths(perRow, 0.f), heights((list.size() + perRow - 1) / perRow, 0.f);
    for (std::size_t i = 0; i < list.size(); ++i) {
        bounds.push_back(NGUIMath::CalculateRelativeWidgetBounds(list[i], list[i]));
        const Vector3 size = bounds.back().size();
        widths[i % perRow] = std::max(widths[i % perRow], size.x);
        heights[i / perRow] = std::max(heights[i / perRow], size.y);
    }
    float y = padding.y;
    for (std::size_t row = 0; row < heights.size(); ++row) {
        float x = padding.x;
        for (std::size_t column = 0; column < perRow; ++column) {
            const std::size_t i = row * perRow + column;
            if (i >= list.size()) break;
            const Bounds& b = bounds[i];
            // The box's left edge at x; its top edge at -y going down, its bottom edge at y going up.
            const float px = x - b.min().x;
            // A child's box need not start at its origin, so its own edge is subtracted. In the
            // same way, a box from -20 to 20 placed at x 5 puts the child at 25.
            const float py = direction == Direction::Down ? -y - b.max().y : y - b.min().y;
            list[i]->SetLocalPosition(Vector3(px, py, list[i]->GetLocalPosition().z));
            // Padding lies on both sides of a cell: with padding 5 and a column 40 wide, the next
            // one starts at 55.
            x += widths[column] + padding.x * 2;
        }
        y += heights[row] + padding.y * 2;
    }
}

UIScrollView* UIWrapContent::View() const {
    return gameObject()->GetComponentInParent<UIScrollView>();
}

// The direction is read before sorting, which depends on it. It is read only here, so a later
// change of the view's movement is not picked up.
void UIWrapContent::Start() {
    if (UIScrollView* view = View()) horizontal_ = view->movement == UIScrollView::Movement::Horizontal;
    SortBasedOnScrollMovement();
    WrapContent();
}

void UIWrapContent::LateUpdate() {
    WrapContent();
}

void UIWrapContent::SortAlphabetically() {
    auto list = Children(transform(), false);
    SortChildren(list, UISorting::Alphabetic, nullptr);
    Arrange(std::move(list));
}

void UIWrapContent::SortBasedOnScrollMovement() {
    auto list = Children(transform(), false);
    SortChildren(list, horizontal_ ? UISorting::Horizontal : UISorting::Vertical, nullptr);
    Arrange(std::move(list));
}

// Child i becomes item i, so both numbers passed on are equal. The other two coordinates are reset
// to zero.
void UIWrapContent::Arrange(std::vector<Transform*> list) {
    const float size = static_cast<float>(itemSize);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const float at = static_cast<float>(i) * size;
        list[i]->SetLocalPosition(horizontal_ ? Vector3(at, 0, 0) : Vector3(0, -at, 0));
        if (onInitializeItem)
            onInitializeItem(list[i]->gameObject(), static_cast<int>(i), static_cast<int>(i));
    }
}

// Lets a few children stand for a long list. With five children of size 100, extents is 250: one
// at -260 from the clip centre moves by 500 to 240. Each call moves a child at most once, so after
// a long jump it may take several frames to catch up.
void UIWrapContent::WrapContent() {
    UIScrollView* view = View();
    UIPanel* panel = view ? view->panel() : gameObject()->GetComponentInParent<UIPanel>();
    if (!panel || itemSize <= 0) return;
    const auto list = Children(transform(), false);
    const float size = static_cast<float>(itemSize);
    const float extents = size * static_cast<float>(list.size()) * 0.5f;
    const Vector2 centre = panel->clipCenter + panel->clipOffset;
    const Transform* panelT = panel->transform();
    for (std::size_t i = 0; i < list.size(); ++i) {
        Transform* t = list[i];
        const Vector3 inPanel = panelT->InverseTransformPoint(t->GetPosition());
        const float distance = horizontal_ ? inPanel.x - centre.x : inPanel.y - centre.y;
        float move = 0;
        if (distance < -extents)
            move = extents * 2;
        else if (distance > extents)
            move = -extents * 2;
        if (move == 0) continue;
        Vector3 pos = t->GetLocalPosition();
        if (horizontal_)
            pos.x += move;
        else
            pos.y += move;
        // Items run downwards in a vertical list, hence the sign: y -500 at size 100 is item 5.
        const int item = static_cast<int>(std::lround(horizontal_ ? pos.x / size : -pos.y / size));
        // Equal limits mean no limit. Otherwise a child that would show an item out of range stays
        // where it is.
        if (minIndex != maxIndex && (item < minIndex || item > maxIndex)) continue;
        t->SetLocalPosition(pos);
        if (onInitializeItem) onInitializeItem(t->gameObject(), static_cast<int>(i), item);
    }
}

// Compares distances in world space and skips inactive children. The first child wins a tie, and
// without children nothing happens.
void UICenterOnChild::Recenter() {
    UIScrollView* view = gameObject()->GetComponentInParent<UIScrollView>();
    UIPanel* panel = view ? view->panel() : nullptr;
    if (!panel) return;
    const Vector2 c = panel->clipCenter + panel->clipOffset;
    const Vector3 centre = panel->transform()->TransformPoint(Vector3(c, 0));
    Transform* best = nullptr;
    float bestDistance = 0;
    for (Transform* t : Children(transform(), true)) {
        const float d = glm::length(t->GetPosition() - centre);
        if (!best || d < bestDistance) {
            best = t;
            bestDistance = d;
        }
    }
    if (best) CenterOn(best);
}

void UICenterOnChild::CenterOn(Transform* target) {
    UIScrollView* view = gameObject()->GetComponentInParent<UIScrollView>();
    UIPanel* panel = view ? view->panel() : nullptr;
    if (!panel || !target) return;
    Transform* panelT = panel->transform();
    const Vector2 c = panel->clipCenter + panel->clipOffset;
    // How far the target is from the clip centre, in panel space. The panel moves the opposite
    // way: a target 120 to the right lowers the panel's x by 120.
    Vector3 offset = panelT->InverseTransformPoint(target->GetPosition()) - Vector3(c, 0);
    // Axes the view cannot scroll are left alone, and so is z, so the panel keeps its place there.
    if (!view->canMoveHorizontally()) offset.x = 0;
    if (!view->canMoveVertically()) offset.y = 0;
    offset.z = 0;
    centered_ = Ref<GameObject>(target->gameObject());
    SpringPanel* spring =
        SpringPanel::Begin(panel->gameObject(), panelT->GetLocalPosition() - offset, springStrength);
    spring->onFinished = onFinished;
    // Runs as soon as the spring is set up, without waiting for the panel to arrive.
    if (onCenter) onCenter(target->gameObject());
}

}  // namespace eng
