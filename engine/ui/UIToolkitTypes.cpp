/*
 * Makes the UI components known to the type registry by name, with setters that fill their fields
 * from JSON. The basic widget types go in first through RegisterUITypes, which has its own guard
 * against a second run.
 */
#include <nlohmann/json.hpp>

#include "engine/core/JsonMath.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/ui/UIEvents.hpp"
#include "engine/ui/UIScroll.hpp"
#include "engine/ui/UITweens.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace eng {

void RegisterUIToolkitTypes() {
    RegisterUITypes();
    auto& registry = TypeRegistry::Instance();
    if (registry.Find("UIScrollView")) return;
    // The number follows the enum's order: 0 Horizontal, 1 Vertical, 2 Unrestricted, 3 Custom.
    // Reordering the enumerators would change what existing data means.
    registry.Register<UIScrollView>("UIScrollView").fields["movement"] = [](Component& c, const nlohmann::json& j) {
        static_cast<UIScrollView&>(c).movement = static_cast<UIScrollView::Movement>(j.get<int>());
    };
    registry.Register<UIDragScrollView>("UIDragScrollView").fields["pageControlled"] =
        FieldOf(&UIDragScrollView::pageControlled);
    auto& spring = registry.Register<SpringPanel>("SpringPanel");
    spring.fields["strength"] = FieldOf(&SpringPanel::strength);
    registry.Register<UIEventListener>("UIEventListener");
    registry.Register<UITweener>("UITweener").fields["duration"] = FieldOf(&UITweener::duration);
    auto& scale = registry.Register<TweenScale>("TweenScale", "UITweener");
    scale.fields["from"] = FieldOf(&TweenScale::from);
    scale.fields["to"] = FieldOf(&TweenScale::to);

}

}  // namespace eng
