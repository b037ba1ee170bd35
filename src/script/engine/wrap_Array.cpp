// Array and IEnumerator: their tables as scripts see them.
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineKinds.hpp"
#include "src/script/engine/ScriptArray.hpp"

namespace script::engine_wraps {

// The using lines stay inside the function so that common names such as Sort, Clear and Reverse
// don't spread through the namespace.
void RegisterArray(lua_State* L) {
    using namespace stdlib::array;
    using stdlib::Array;
    using stdlib::Enumerator;
    // Static entries are called on the table with the array as an argument; the others are reached
    // through an array object.
    bind::Class<Array>(L, "Array")
        .Static<&CreateInstance>("CreateInstance")
        .Static<&FromTable>("FromTable")
        .Static<&IndexOf>("IndexOf")
        .Static<&Reverse>("Reverse")
        .Static<&Clear>("Clear")
        .Static<&CopyArray>("Copy")
        .Static<&Sort>("Sort")
        .ReadOnly<&Length>("Length")
        .ReadOnly<&Rank>("Rank")
        .Method<&GetValue>("GetValue")
        .Method<&SetValue>("SetValue")
        .Method<&ToTable>("ToTable")
        .Method<&GetEnumerator>("GetEnumerator");
    // Current is read as a property, while MoveNext and Reset are calls.
    bind::Class<Enumerator>(L, "IEnumerator")
        .Method<&MoveNext>("MoveNext")
        .ReadOnly<&Current>("Current")
        .Method<&ResetEnumerator>("Reset");
}

}  // namespace script::engine_wraps
