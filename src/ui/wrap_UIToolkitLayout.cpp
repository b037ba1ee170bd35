/*
 * Exposes scrolling and layout components to Lua: scroll views, springs, grids, tables, wrapped
 * content and centring. Most members are bound straight to the engine's fields and methods, and a
 * few free functions convert or guard values first. UILayoutContainer carries the shared sorting
 * and repositioning members for UIGrid and UITable. Its own base, UIWidgetContainer, is bound by
 * RegisterUIToolkit.
 */
#include "engine/core/GameObject.hpp"
#include "engine/ui/UILayout.hpp"
#include "engine/ui/UIScroll.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/ui/UIBindings.hpp"

namespace ui_wraps {
namespace {

using namespace script;

// Scripts see the movement as a plain integer that matches the Movement table, for instance 2 for
// Unrestricted.
int GetMovement(const eng::UIScrollView& s) {
    return static_cast<int>(s.movement);
}
// Accepts 0 to 3, the span of the Movement table. A 3 sets Custom; a 4 is ignored and the old
// movement stays. Extend the limit together with the enum.
void SetMovement(eng::UIScrollView& s, int m) {
    if (m >= 0 && m <= 3) s.movement = static_cast<eng::UIScrollView::Movement>(m);
}
eng::Vector2 GetDragAmount(const eng::UIScrollView& s) {
    return s.dragAmount();
}
bool ScrollDragging(const eng::UIScrollView& s) {
    return s.isDragging();
}
eng::GameObject* Centered(const eng::UICenterOnChild& c) {
    return c.centeredObject();
}

// Shared by three classes so that their Sorting tables cannot drift apart. At namespace scope the
// list's backing array lives as long as the program, so it is still there whenever registration
// runs.
constexpr std::initializer_list<std::pair<const char*, lua_Integer>> kSorting = {
    {"None", 0}, {"Alphabetic", 1}, {"Horizontal", 2}, {"Vertical", 3}, {"Custom", 4}};

}  // namespace

void RegisterUIToolkitLayout(lua_State* L) {
    // movement is a property because its setter checks the range. dragAmount is read-only, and a
    // script changes it by calling SetDragAmount.
    bind::Class<eng::UIScrollView, eng::Behaviour>(L, "UIScrollView")
        .Enum("Movement", {{"Horizontal", 0}, {"Vertical", 1}, {"Unrestricted", 2}, {"Custom", 3}})
        .Property<&GetMovement, &SetMovement>("movement")
        .ReadOnly<&GetDragAmount>("dragAmount")
        .ReadOnly<&ScrollDragging>("isDragging")
        .Field<&eng::UIScrollView::horizontalScrollBar>("horizontalScrollBar")
        .Field<&eng::UIScrollView::verticalScrollBar>("verticalScrollBar")
        .Field<&eng::UIScrollView::onDragStarted>("onDragStarted")
        .Field<&eng::UIScrollView::onDragFinished>("onDragFinished")
        .Field<&eng::UIScrollView::onMomentumMove>("onMomentumMove")
        .Method<&eng::UIScrollView::SetDragAmount>("SetDragAmount")
        .Method<&eng::UIScrollView::UpdateScrollbars>("UpdateScrollbars")
        .Method<&eng::UIScrollView::MoveRelative>("MoveRelative");
    bind::Class<eng::UIDragScrollView, eng::Behaviour>(L, "UIDragScrollView")
        .Field<&eng::UIDragScrollView::scrollView>("scrollView")
        .Field<&eng::UIDragScrollView::pageControlled>("pageControlled");
    // Begin is static, so a script calls it on the class and needs no existing spring.
    bind::Class<eng::SpringPanel, eng::Behaviour>(L, "SpringPanel")
        .Static<&eng::SpringPanel::Begin>("Begin")
        .Field<&eng::SpringPanel::target>("target")
        .Field<&eng::SpringPanel::strength>("strength")
        .Field<&eng::SpringPanel::onFinished>("onFinished");
    // onCustomSort is a plain field that scripts can fill, and Custom is entry 4 of the sorting
    // table. GetChildList and Reposition reach grids and tables through this base.
    bind::Class<eng::UILayoutContainer, eng::UIWidgetContainer>(L, "UILayoutContainer")
        .Enum("Sorting", kSorting)
        .Field<&eng::UILayoutContainer::sorting>("sorting")
        .Field<&eng::UILayoutContainer::hideInactive>("hideInactive")
        .Field<&eng::UILayoutContainer::repositionNow>("repositionNow")
        .Field<&eng::UILayoutContainer::onReposition>("onReposition")
        .Field<&eng::UILayoutContainer::onCustomSort>("onCustomSort")
        .Method<&eng::UILayoutContainer::GetChildList>("GetChildList")
        .Method<&eng::UILayoutContainer::Reposition>("Reposition");
    // Sorting is repeated here and on UITable, so scripts find the names on the concrete class as
    // well as on the container.
    bind::Class<eng::UIGrid, eng::UILayoutContainer>(L, "UIGrid")
        .Enum("Arrangement", {{"Horizontal", 0}, {"Vertical", 1}})
        .Enum("Sorting", kSorting)
        .Field<&eng::UIGrid::arrangement>("arrangement")
        .Field<&eng::UIGrid::pivot>("pivot")
        .Field<&eng::UIGrid::maxPerLine>("maxPerLine")
        .Field<&eng::UIGrid::cellWidth>("cellWidth")
        .Field<&eng::UIGrid::cellHeight>("cellHeight");
    bind::Class<eng::UITable, eng::UILayoutContainer>(L, "UITable")
        .Enum("Direction", {{"Down", 0}, {"Up", 1}})
        .Enum("Sorting", kSorting)
        .Field<&eng::UITable::columns>("columns")
        .Field<&eng::UITable::direction>("direction")
        .Field<&eng::UITable::padding>("padding");
    // onInitializeItem is a directly assignable field, not a list behind Delegates, so a new
    // assignment replaces the earlier handler.
    bind::Class<eng::UIWrapContent, eng::Behaviour>(L, "UIWrapContent")
        .Field<&eng::UIWrapContent::itemSize>("itemSize")
        .Field<&eng::UIWrapContent::minIndex>("minIndex")
        .Field<&eng::UIWrapContent::maxIndex>("maxIndex")
        .Field<&eng::UIWrapContent::onInitializeItem>("onInitializeItem")
        .Method<&eng::UIWrapContent::SortAlphabetically>("SortAlphabetically")
        .Method<&eng::UIWrapContent::SortBasedOnScrollMovement>("SortBasedOnScrollMovement")
        .Method<&eng::UIWrapContent::WrapContent>("WrapContent");
    // centeredObject cannot be assigned. Scripts change the centred child through CenterOn or
    // Recenter.
    bind::Class<eng::UICenterOnChild, eng::Behaviour>(L, "UICenterOnChild")
        .Field<&eng::UICenterOnChild::springStrength>("springStrength")
        .Field<&eng::UICenterOnChild::onCenter>("onCenter")
        .Field<&eng::UICenterOnChild::onFinished>("onFinished")
        .ReadOnly<&Centered>("centeredObject")
        .Method<&eng::UICenterOnChild::Recenter>("Recenter")
        .Method<&eng::UICenterOnChild::CenterOn>("CenterOn");
}

}  // namespace ui_wraps
