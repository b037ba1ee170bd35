#pragma once
// The platform's Array and IEnumerator as scripts see them: fixed-length arrays of script values,
// indexed from 0.
#include <memory>
#include <vector>

#include "src/script/LuaValue.hpp"
#include "src/script/bind/Kit.hpp"

namespace script::stdlib {

/// A fixed-length array, indexed from 0 as the platform's arrays are.
struct Array {
    std::vector<LuaValue> items;
};
struct Enumerator {
    std::shared_ptr<Array> array;
    int index = -1;
};

namespace array {

Array CreateInstance(LuaValue, int length);
Array FromTable(lua_State* L, bind::LuaTable t);
int Length(const Array& a);
int Rank(const Array&);
LuaValue GetValue(const Array& a, int i);
void SetValue(Array& a, LuaValue v, int i);
std::vector<LuaValue> ToTable(const Array& a);
int IndexOf(const Array& a, LuaValue v);
void Reverse(Array& a);
void Clear(Array& a, int index, int length);
void CopyArray(const Array& from, Array& to, int length);
/// Numbers, or texts, in ascending order.
void Sort(Array& a);
Enumerator GetEnumerator(const Array& a);
bool MoveNext(Enumerator& e);
LuaValue Current(const Enumerator& e);
void ResetEnumerator(Enumerator& e);

}  // namespace array
}  // namespace script::stdlib
