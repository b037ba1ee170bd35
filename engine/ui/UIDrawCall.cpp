/*
 * Works out which widgets could be drawn together, by grouping the active ones by panel, sorting
 * each group by depth and cutting it wherever the material name changes. The list is built anew
 * from the world on each call, so it is a snapshot.
 */
#include "engine/ui/UIDrawCall.hpp"

#include <algorithm>
#include <map>
#include <tuple>

#include "engine/core/GameObject.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace eng {

// Widgets count as sharing a material when these names are equal. A sprite without an atlas and a
// widget of another kind both give the empty name.
std::string UIDrawCall::MaterialOf(const UIWidget& w) {
    if (auto* s = dynamic_cast<const UISprite*>(&w)) return s->atlas ? s->atlas->GetName() : std::string();
    if (auto* t = dynamic_cast<const UITexture*>(&w))
        return t->mainTexture ? t->mainTexture->GetName() : std::string();
    if (auto* l = dynamic_cast<const UILabel*>(&w))
        return l->bitmapFont ? l->bitmapFont->GetName() : std::string("font");
    return {};
}

std::vector<UIDrawCall> UIDrawCall::activeList() {
    // Widgets grouped by panel; the panel key orders by depth, then by the panel's id so that
    // panels of equal depth stay apart.
    using Key = std::tuple<int, int>;
    std::map<Key, std::pair<UIPanel*, std::vector<UIWidget*>>> panels;
    for (auto& go : World::Instance().Objects()) {
        if (!go->activeInHierarchy() || go->IsDestroyQueued()) continue;
        for (UIWidget* w : go->GetComponents<UIWidget>()) {
            if (!w->GetEnabled()) continue;
            UIPanel* p = w->panel();
            // Widgets without a panel share the key (0, 0), so they come before panels of positive
            // depth.
            const Key key{p ? p->depth : 0, p ? p->GetInstanceID() : 0};
            auto& entry = panels[key];
            entry.first = p;
            entry.second.push_back(w);
        }
    }
    std::vector<UIDrawCall> out;
    for (auto& [key, entry] : panels) {
        auto& widgets = entry.second;
        // The stable sort keeps widgets of equal depth in the order they were found.
        std::stable_sort(widgets.begin(), widgets.end(),
                         [](UIWidget* a, UIWidget* b) { return a->depth < b->depth; });
        UIDrawCall* current = nullptr;
        for (UIWidget* w : widgets) {
            const std::string material = MaterialOf(*w);
            // Only neighbours merge: materials A, B, A make three draw calls, because joining the
            // two A's would change the drawing order.
            if (!current || current->material != material) {
                out.push_back({});
                // Growing the vector may move its elements, so the pointer is taken again after
                // each push.
                current = &out.back();
                current->panelName = entry.first ? entry.first->gameObject()->GetName() : std::string();
                current->panelDepth = std::get<0>(key);
                current->depthStart = w->depth;
                current->material = material;
            }
            current->depthEnd = w->depth;
            current->widgets.emplace_back(w);
        }
    }
    return out;
}

}  // namespace eng
