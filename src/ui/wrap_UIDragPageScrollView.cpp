#include "src/script/bind/Kit.hpp"
#include "src/ui/UIBindings.hpp"
#include "src/ui/UIDragPageScrollView.hpp"

namespace ui_wraps {
namespace {

/// UIDragPageScrollView.OnPageChange(f): the callback type, made from a script function; what it
/// gives is assigned to onPageChange (a plain function may be assigned as well).
UIDragPageScrollView::OnPageChange WrapOnPageChange(script::LuaFunction f) {
    if (!f) script::bind::ThrowMessage("UIDragPageScrollView.OnPageChange: a function expected");
    return script::bind::LuaNotification<int>{std::move(f)};
}

}  // namespace

void RegisterUIDragPageScrollView(lua_State* L) {
    script::bind::Class<UIDragPageScrollView, eng::Behaviour>(L, "UIDragPageScrollView")
        .Method<&UIDragPageScrollView::OnItemPressed>("OnItemPressed")
        .Field<&UIDragPageScrollView::mMinPage>("mMinPage")
        .Field<&UIDragPageScrollView::mMaxPage>("mMaxPage")
        .Field<&UIDragPageScrollView::mCurrentPage>("mCurrentPage")
        .Field<&UIDragPageScrollView::mPageWidth>("mPageWidth")
        .Field<&UIDragPageScrollView::onPageChange>("onPageChange")
        .Field<&UIDragPageScrollView::mTriggerDistance>("mTriggerDistance")
        .Static<&WrapOnPageChange>("OnPageChange");
}

}  // namespace ui_wraps
