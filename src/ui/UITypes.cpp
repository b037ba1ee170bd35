#include "src/ui/UITypes.hpp"

#include "engine/core/TypeRegistry.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/UIEvents.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/LuaMonoBehavior.hpp"
#include "src/ui/SmoothPage.hpp"
#include "src/ui/StrecthFuntions.hpp"
#include "src/ui/UIBindings.hpp"
#include "src/ui/UIDragPageScrollView.hpp"
#include "src/ui/UILabelRich.hpp"
#include "src/ui/UINotice.hpp"
#include "src/ui/UISmartPanel.hpp"
#include "src/ui/UISpringBack.hpp"

namespace {

// Clicks are rare, so every behaviour is asked; those that did not register the object decline.
template <class F>
void ForEachBehaviour(F&& f) {
    // References are gathered first and called afterwards, because a handler may create or destroy
    // objects, which would disturb a loop over the live list. A behaviour that has gone by its
    // turn yields null and is skipped.
    std::vector<eng::Ref<LuaMonoBehavior>> all;
    for (auto& go : eng::World::Instance().Objects())
        if (!go->IsDestroyQueued())
            for (LuaMonoBehavior* b : go->GetComponents<LuaMonoBehavior>()) all.emplace_back(b);
    for (auto& ref : all)
        if (LuaMonoBehavior* b = ref.Get()) f(*b);
}

}  // namespace

void RegisterUIBindings(lua_State* L) {
    // The toolkit first: the helpers derive from its classes.
    ui_wraps::RegisterUIToolkit(L);
    ui_wraps::RegisterUIToolkitLayout(L);
    ui_wraps::RegisterUITweens(L);
    ui_wraps::RegisterUIEvents(L);
    ui_wraps::RegisterUILabelRich(L);
    ui_wraps::RegisterSmoothPage(L);
    ui_wraps::RegisterUIDragPageScrollView(L);
}

void RegisterUITypes() {
    eng::RegisterUIToolkitTypes();
    eng::UICamera::clickHook = [](eng::GameObject* go) {
        eng::Ref<eng::GameObject> keep(go);
        ForEachBehaviour([&](LuaMonoBehavior& b) {
            if (keep.Get()) b.HandleClick(go);
        });
    };
    eng::UIToggle::anyChange = [](eng::UIToggle& t) {
        eng::Ref<eng::GameObject> keep(t.gameObject());
        ForEachBehaviour([&](LuaMonoBehavior& b) {
            if (keep.Get()) b.HandleToggleChange(keep.Get());
        });
    };
    eng::UIInput::anyChange = [](eng::UIInput& i) {
        eng::Ref<eng::GameObject> keep(i.gameObject());
        ForEachBehaviour([&](LuaMonoBehavior& b) {
            if (keep.Get()) b.HandleInputChange(keep.Get());
        });
    };

    auto& registry = eng::TypeRegistry::Instance();
    if (registry.Find("UILabelRich")) return;
    using eng::FieldOf;
    registry.Register<UILabelRich>("UILabelRich", "UILabel");
    registry.Register<UINotice>("UINotice");
    auto& sf = registry.Register<StrecthFuntions>("StrecthFuntions");
    sf.fields["right_side_"] = FieldOf(&StrecthFuntions::right_side_);
    sf.fields["strecth_in_"] = FieldOf(&StrecthFuntions::strecth_in_);
    registry.Register<SmoothPage>("SmoothPage");
    auto& drag = registry.Register<UIDragPageScrollView>("UIDragPageScrollView");
    drag.fields["mMinPage"] = FieldOf(&UIDragPageScrollView::mMinPage);
    drag.fields["mMaxPage"] = FieldOf(&UIDragPageScrollView::mMaxPage);
    drag.fields["mCurrentPage"] = FieldOf(&UIDragPageScrollView::mCurrentPage);
    drag.fields["mPageWidth"] = FieldOf(&UIDragPageScrollView::mPageWidth);
    drag.fields["mTriggerDistance"] = FieldOf(&UIDragPageScrollView::mTriggerDistance);
    registry.Register<UISpringBack>("UISpringBack").fields["back_times_"] =
        FieldOf(&UISpringBack::back_times_);
    auto& sp = registry.Register<UISmartPanel>("UISmartPanel");
    sp.fields["is_top_"] = FieldOf(&UISmartPanel::is_top_);
    sp.fields["is_recursive_"] = FieldOf(&UISmartPanel::is_recursive_);
    sp.fields["increase_depth_"] = FieldOf(&UISmartPanel::increase_depth_);
    registry.Register<UISmartWidget>("UISmartWidget");
}
