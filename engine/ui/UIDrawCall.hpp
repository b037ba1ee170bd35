#pragma once
// How the UI would be batched for drawing: the widgets of each panel in depth order, cut into a
// new batch wherever the picture source (atlas, texture or font) changes. Panels go in depth
// order. Plain data, read by whoever draws the UI and by scripts that count batches.
#include <string>
#include <vector>

#include "engine/core/Object.hpp"

namespace eng {

class UIWidget;

struct UIDrawCall {
    std::string panelName;
    int panelDepth = 0;
    int depthStart = 0;    ///< lowest widget depth in the batch
    int depthEnd = 0;      ///< highest
    std::string material;  ///< the picture source's name (empty for plain widgets)
    std::vector<Ref<UIWidget>> widgets;
    int widgetCount() const { return static_cast<int>(widgets.size()); }

    /// The batches of every active panel (widgets without a panel form one at depth 0).
    static std::vector<UIDrawCall> activeList();
    static int Count() { return static_cast<int>(activeList().size()); }
    /// The source a widget draws from.
    static std::string MaterialOf(const UIWidget& w);
};

}  // namespace eng
