/*
 * Counts the values on the manager's Lua stack through lua_gettop.
 */
#include "tests/script/ScriptFixture.hpp"

#include <lua.hpp>

namespace test {

int ScriptTest::StackTop() {
    return lua_gettop(Lua().LuaState_);
}

}  // namespace test
