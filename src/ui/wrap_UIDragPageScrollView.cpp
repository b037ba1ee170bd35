/*
 * Gives Lua scripts the page range, current page, page width, trigger distance and change callback
 * of a UIDragPageScrollView. Each is bound as the member itself, so no setter here brings
 * mCurrentPage between mMinPage and mMaxPage.
 */
#include "src/script/bind/Kit.hpp"
#include "src/ui/UIBindings.hpp"
#include "src/ui/UIDragPageScrollView.hpp"

namespace ui_wraps {

void RegisterUIDragPageScrollView(lua_State* L) {
    script::bind::Class<UIDragPageScrollView, eng::Behaviour>(L, "UIDragPageScrollView")
        .Method<&UIDragPageScrollView::OnItemPressed>("OnItemPressed")
        .Field<&UIDragPageScrollView::mMinPage>("mMinPage")
        .Field<&UIDragPageScrollView::mMaxPage>("mMaxPage")
        .Field<&UIDragPageScrollView::mCurrentPage>("mCurrentPage")
        .Field<&UIDragPageScrollView::mPageWidth>("mPageWidth")
        .Field<&UIDragPageScrollView::onPageChange>("onPageChange")
        .Field<&UIDragPageScrollView::mTriggerDistance>("mTriggerDistance");
}

}  // namespace ui_wraps
