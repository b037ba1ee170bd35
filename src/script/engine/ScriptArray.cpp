/*
 * Gives scripts arrays counted from 0 whose length is set when they are made, and enumerators that
 * step through them. Single-element access goes through At, which turns a bad index into an error,
 * and searching goes through Same, which decides when two script values are equal. An enumerator
 * works on its own copy of the array.
 */
#include "src/script/engine/ScriptArray.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace script::stdlib::array {

namespace {
std::size_t At(const Array& a, int i) {
    if (i < 0 || i >= static_cast<int>(a.items.size()))
        throw std::out_of_range(
            fmt::format("Array: index {0} is outside 0 to {1}", i, static_cast<int>(a.items.size()) - 1));
    return static_cast<std::size_t>(i);
}
// Values of the same plain type compare by content, and nil equals only nil. Engine objects are
// then tried before Lua references, so two script values for one engine object match.
bool Same(const LuaValue& x, const LuaValue& y) {
    if (x.IsNumber() && y.IsNumber()) return x.ToNumber() == y.ToNumber();
    if (x.IsString() && y.IsString()) return x.ToString() == y.ToString();
    if (x.IsBool() && y.IsBool()) return x.ToBool() == y.ToBool();
    if (x.IsNil() || y.IsNil()) return x.IsNil() && y.IsNil();
    if (x.ToEngineObject() || y.ToEngineObject()) return x.ToEngineObject() == y.ToEngineObject();
    const LuaRef* a = x.AsRef();
    const LuaRef* b = y.AsRef();
    return a && b && *a == *b;
}
}  // namespace

// The first argument, the element type, is not used: elements can hold script values of different
// types.
Array CreateInstance(LuaValue, int length) {
    if (length < 0) throw std::out_of_range("Array.CreateInstance: the length is negative");
    return {std::vector<LuaValue>(static_cast<std::size_t>(length))};
}
Array FromTable(lua_State* L, bind::LuaTable t) {
    Array a;
    t.ref.Push(L);
    // Only entries 1 to n are taken, and they land at 0 to n - 1; named fields are left behind.
    const int n = static_cast<int>(lua_objlen(L, -1));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, -1, i);
        a.items.push_back(LuaValue::FromStack(L, -1));
        // Each value is popped so that the table is back at -1 for the next read.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return a;
}
int Length(const Array& a) {
    return static_cast<int>(a.items.size());
}
int Rank(const Array&) {
    return 1;
}
LuaValue GetValue(const Array& a, int i) {
    return a.items[At(a, i)];
}
void SetValue(Array& a, LuaValue v, int i) {
    a.items[At(a, i)] = std::move(v);
}
std::vector<LuaValue> ToTable(const Array& a) {
    return a.items;
}
int IndexOf(const Array& a, LuaValue v) {
    for (std::size_t i = 0; i < a.items.size(); ++i)
        if (Same(a.items[i], v)) return static_cast<int>(i);
    return -1;
}
void Reverse(Array& a) {
    std::reverse(a.items.begin(), a.items.end());
}
void Clear(Array& a, int index, int length) {
    // The range must fit as a whole, or nothing is cleared. The length of the array does not
    // change: cleared elements become default values.
    if (length < 0 || index < 0 || index + length > static_cast<int>(a.items.size()))
        throw std::out_of_range("Array.Clear: the range is outside the array");
    for (int i = index; i < index + length; ++i) a.items[static_cast<std::size_t>(i)] = LuaValue();
}
void CopyArray(const Array& from, Array& to, int length) {
    if (length < 0 || length > static_cast<int>(from.items.size()) ||
        length > static_cast<int>(to.items.size()))
        throw std::out_of_range("Array.Copy: the length is longer than an array");
    // Copies from the start of one array to the start of the other; elements of the target beyond
    // length stay as they were.
    std::copy(from.items.begin(), from.items.begin() + length, to.items.begin());
}
/// Numbers, or texts, in ascending order.
void Sort(Array& a) {
    // A mixed pair throws as soon as it is compared. Equal elements keep their order.
    std::stable_sort(a.items.begin(), a.items.end(), [](const LuaValue& x, const LuaValue& y) {
        if (x.IsNumber() && y.IsNumber()) return x.ToNumber() < y.ToNumber();
        if (x.IsString() && y.IsString()) return x.ToString() < y.ToString();
        throw std::runtime_error("Array.Sort: only numbers or texts can be compared");
    });
}
Enumerator GetEnumerator(const Array& a) {
    // The copy means that later changes to the array do not show in the enumeration. Index -1
    // stands before the first element, so MoveNext must come before Current.
    return {std::make_shared<Array>(a), -1};
}
bool MoveNext(Enumerator& e) {
    // Stops one past the end, so further calls keep giving false. With two elements the index goes
    // 0, 1, 2 and the results are true, true, false.
    if (e.index < static_cast<int>(e.array->items.size())) ++e.index;
    return e.index < static_cast<int>(e.array->items.size());
}
LuaValue Current(const Enumerator& e) {
    if (e.index < 0 || e.index >= static_cast<int>(e.array->items.size()))
        throw std::runtime_error("IEnumerator.Current: MoveNext has not given an element");
    return e.array->items[static_cast<std::size_t>(e.index)];
}
void ResetEnumerator(Enumerator& e) {
    e.index = -1;
}

}  // namespace script::stdlib::array
