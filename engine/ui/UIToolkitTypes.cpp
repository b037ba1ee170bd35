/*
 * Enters the scroll, tween, layout and event components in the shared TypeRegistry, so that their
 * listed fields can be set by name from JSON. RegisterUITypes runs first, because it supplies base
 * entries such as UIWidgetContainer that are named here by string. Plain members get their setter
 * from FieldOf and enumerations from EnumField, while movement has one written by hand. Each base
 * named here is entered before the types that derive from it.
 */
#include <nlohmann/json.hpp>

#include "engine/core/JsonMath.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/ui/UIEvents.hpp"
#include "engine/ui/UILayout.hpp"
#include "engine/ui/UIRegistry.hpp"
#include "engine/ui/UIScroll.hpp"
#include "engine/ui/UITweens.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace eng {

void RegisterUIToolkitTypes() {
    // Has a guard of its own, so it adds nothing when the basic types are already entered.
    RegisterUITypes();
    auto& registry = TypeRegistry::Instance();
    // UIScrollView stands for the whole batch: it is the first type entered below, so finding it
    // means an earlier call has been here.
    if (registry.Find("UIScrollView")) return;
    TypeInfo& scroll = registry.Register<UIScrollView>("UIScrollView");
    // The JSON number is cast straight to the enumerator with that value, so reordering Movement
    // changes what stored numbers mean. A JSON string makes get<int>() throw.
    scroll.fields["movement"] = [](Component& c, const nlohmann::json& j) {
        static_cast<UIScrollView&>(c).movement = static_cast<UIScrollView::Movement>(j.get<int>());
    };
    scroll.fields["movement"].shape = "integer (enumeration)";
    registry.Register<UIDragScrollView>("UIDragScrollView").fields["pageControlled"] =
        FieldOf(&UIDragScrollView::pageControlled);
    auto& spring = registry.Register<SpringPanel>("SpringPanel");
    spring.fields["strength"] = FieldOf(&SpringPanel::strength);
    registry.Register<UIEventListener>("UIEventListener");
    auto& tweener = registry.Register<UITweener>("UITweener");
    tweener.fields["duration"] = FieldOf(&UITweener::duration);
    tweener.fields["delay"] = FieldOf(&UITweener::delay);
    tweener.fields["ignoreTimeScale"] = FieldOf(&UITweener::ignoreTimeScale);
    tweener.fields["method"] = EnumField(&UITweener::method);
    tweener.fields["style"] = EnumField(&UITweener::style);
    // The tween entries from here on list just what they add; duration, delay, method and style
    // sit on the UITweener entry they name as base.
    auto& scale = registry.Register<TweenScale>("TweenScale", "UITweener");
    scale.fields["from"] = FieldOf(&TweenScale::from);
    scale.fields["to"] = FieldOf(&TweenScale::to);
    auto& alpha = registry.Register<TweenAlpha>("TweenAlpha", "UITweener");
    alpha.fields["from"] = FieldOf(&TweenAlpha::from);
    alpha.fields["to"] = FieldOf(&TweenAlpha::to);
    auto& height = registry.Register<TweenHeight>("TweenHeight", "UITweener");
    height.fields["from"] = FieldOf(&TweenHeight::from);
    height.fields["to"] = FieldOf(&TweenHeight::to);
    auto& position = registry.Register<TweenPosition>("TweenPosition", "UITweener");
    position.fields["from"] = FieldOf(&TweenPosition::from);
    position.fields["to"] = FieldOf(&TweenPosition::to);
    position.fields["worldSpace"] = FieldOf(&TweenPosition::worldSpace);
    auto& rotation = registry.Register<TweenRotation>("TweenRotation", "UITweener");
    rotation.fields["from"] = FieldOf(&TweenRotation::from);
    rotation.fields["to"] = FieldOf(&TweenRotation::to);
    auto& layout = registry.Register<UILayoutContainer>("UILayoutContainer", "UIWidgetContainer");
    // Shared by the grid and the table, which name this entry as their base and add their own
    // settings.
    layout.fields["hideInactive"] = FieldOf(&UILayoutContainer::hideInactive);
    layout.fields["sorting"] = EnumField(&UILayoutContainer::sorting);
    auto& grid = registry.Register<UIGrid>("UIGrid", "UILayoutContainer");
    grid.fields["cellWidth"] = FieldOf(&UIGrid::cellWidth);
    grid.fields["cellHeight"] = FieldOf(&UIGrid::cellHeight);
    grid.fields["maxPerLine"] = FieldOf(&UIGrid::maxPerLine);
    grid.fields["arrangement"] = EnumField(&UIGrid::arrangement);
    grid.fields["pivot"] = EnumField(&UIGrid::pivot);
    auto& table = registry.Register<UITable>("UITable", "UILayoutContainer");
    table.fields["columns"] = FieldOf(&UITable::columns);
    table.fields["padding"] = FieldOf(&UITable::padding);
    table.fields["direction"] = EnumField(&UITable::direction);
    auto& wrap = registry.Register<UIWrapContent>("UIWrapContent");
    wrap.fields["itemSize"] = FieldOf(&UIWrapContent::itemSize);
    wrap.fields["minIndex"] = FieldOf(&UIWrapContent::minIndex);
    wrap.fields["maxIndex"] = FieldOf(&UIWrapContent::maxIndex);
    registry.Register<UICenterOnChild>("UICenterOnChild").fields["springStrength"] =
        FieldOf(&UICenterOnChild::springStrength);
}

}  // namespace eng
