/*
 * Exposes MonsterComp to Lua as a kind of Behaviour, adding OnEnable as its one method here.
 */
#include "src/navigation/MonsterComp.hpp"
#include "src/navigation/NavigationComponentTypes.hpp"
#include "src/script/bind/Kit.hpp"

namespace navigation_wraps {

void RegisterMonsterComp(lua_State* L) {
    script::bind::Class<MonsterComp, eng::Behaviour>(L, "MonsterComp")
        .Method<&MonsterComp::OnEnable>("OnEnable");
}

}  // namespace navigation_wraps
