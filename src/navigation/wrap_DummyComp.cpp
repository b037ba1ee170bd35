/*
 * Puts DummyComp on the script side as a kind of eng::Behaviour, with OnEnable its one bound
 * method.
 */
#include "src/navigation/DummyComp.hpp"
#include "src/navigation/NavigationComponentTypes.hpp"
#include "src/script/bind/Kit.hpp"

namespace navigation_wraps {

void RegisterDummyComp(lua_State* L) {
    script::bind::Class<DummyComp, eng::Behaviour>(L, "DummyComp").Method<&DummyComp::OnEnable>("OnEnable");
}

}  // namespace navigation_wraps
