/*
 * Raises the depths in a new hierarchy by an amount taken from its surroundings, once, at start.
 * The amount is added to the existing depths, so the order inside the hierarchy is kept.
 */
#include "src/ui/UISmartPanel.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/ui/UIWidgets.hpp"

void UISmartPanel::Start() {
    int base = 0;
    if (is_top_) {
        base = eng::UIPanel::NextUnusedDepth();
    } else if (eng::Transform* parent = transform()->GetParent()) {
        // Starting at the parent keeps the object's own panel from being taken for its
        // surroundings.
        if (auto* p = parent->gameObject()->GetComponentInParent<eng::UIPanel>()) base = p->depth;
    }
    base += increase_depth_;
    if (base == 0) return;
    auto* own = gameObject()->GetComponent<eng::UIPanel>();
    if (!own) {
        eng::Debug::LogError("UISmartPanel should belong to the gamoObject contains UIPanel");
        return;
    }
    // With a parent panel at 10 and an increase of 2, a panel at 1 ends at 13.
    own->depth += base;
    if (!is_recursive_) return;
    for (eng::UIPanel* p : gameObject()->GetComponentsInChildren<eng::UIPanel>(true))
        if (p != own) p->depth += base;
}

void UISmartWidget::Start() {
    eng::Transform* parent = transform()->GetParent();
    auto* above = parent ? parent->gameObject()->GetComponentInParent<eng::UIWidget>() : nullptr;
    if (!above || above->depth == 0) return;
    const int d = above->depth;
    for (eng::UIWidget* w : gameObject()->GetComponentsInChildren<eng::UIWidget>(true)) w->depth += d;
}
