// File: its table as scripts see it.
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineKinds.hpp"
#include "src/script/engine/ScriptFile.hpp"

namespace script::engine_wraps {

void RegisterFile(lua_State* L) {
    using namespace stdlib::file;
    struct FileClass {};
    // ReadAllBytes and WriteAllBytes share the text functions: a Lua string holds arbitrary bytes,
    // so both forms cross as strings. Copy has two overloads. FileClass is an empty type that only
    // carries the table.
    bind::Class<FileClass>(L, "File")
        .Static<&Exists>("Exists")
        .Static<&ReadAllText>("ReadAllText")
        .Static<&ReadAllText>("ReadAllBytes")
        .Static<&WriteAllText>("WriteAllText")
        .Static<&WriteAllText>("WriteAllBytes")
        .Static<&AppendAllText>("AppendAllText")
        .Static<&Delete>("Delete")
        .Static<&Copy2, &Copy3>("Copy")
        .Static<&Move>("Move");
}

}  // namespace script::engine_wraps
