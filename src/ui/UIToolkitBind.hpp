#pragma once
// Helpers shared by the toolkit's binding files (include only from wrap_*.cpp).
#include <optional>
#include <utility>
#include <vector>

#include "engine/ui/EventDelegate.hpp"
#include "src/script/bind/Kit.hpp"

namespace ui_wraps {

/// A control's notification list as scripts see it: shared, so EventDelegate.Add(x.onChange, f)
/// adds to the control's own list.
template <class T, eng::EventDelegateList T::*M>
eng::EventDelegateList::Handle Delegates(T& owner) {
    return eng::EventDelegateList::Handle(owner.*M);
}

/// Plain values cross as boxes that Lua owns (never as pointers into a temporary).
template <class T>
script::bind::Pushed PushOwned(lua_State* L, std::optional<T> v) {
    if (v)
        script::bind::Stack<T>::Push(L, std::move(*v));
    else
        lua_pushnil(L);
    return {1};
}

template <class T>
script::bind::Pushed PushOwnedList(lua_State* L, std::vector<T> list) {
    lua_createtable(L, static_cast<int>(list.size()), 0);
    for (std::size_t k = 0; k < list.size(); ++k) {
        script::bind::Stack<T>::Push(L, std::move(list[k]));
        lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
    return {1};
}

/// Corners as an array of four points: bottom left, top left, top right, bottom right.
template <class A>
std::vector<eng::Vector3> Corners(const A& corners) {
    return std::vector<eng::Vector3>(corners.begin(), corners.end());
}

}  // namespace ui_wraps
