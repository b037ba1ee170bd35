/*
 * Exposes HeroComp to Lua. The two arrow objects go through small accessors that turn the
 * component's stored references into plain object pointers and back, while the other fields are
 * bound directly.
 */
#include "src/navigation/HeroComp.hpp"
#include "src/navigation/NavigationComponentTypes.hpp"
#include "src/script/bind/Kit.hpp"

namespace navigation_wraps {
namespace {

eng::GameObject* GetArrow(HeroComp& c) {
    return c.arrowObj.Get();
}
void SetArrow(HeroComp& c, eng::GameObject* go) {
    c.arrowObj = go;
}
eng::GameObject* GetArrowTarget(HeroComp& c) {
    return c.arrowTarget.Get();
}
void SetArrowTarget(HeroComp& c, eng::GameObject* go) {
    c.arrowTarget = go;
}

}  // namespace

// OnEnable and OnDestroy are bound as ordinary methods, so scripts can call them by name as well.
void RegisterHeroComp(lua_State* L) {
    script::bind::Class<HeroComp, eng::Behaviour>(L, "HeroComp")
        .Method<&HeroComp::OnEnable>("OnEnable")
        .Method<&HeroComp::OnDestroy>("OnDestroy")
        .Field<&HeroComp::arrowType>("arrowType")
        .Property<&GetArrow, &SetArrow>("arrowObj")
        .Property<&GetArrowTarget, &SetArrowTarget>("arrowTarget")
        .Field<&HeroComp::targetPos>("targetPos");
}

}  // namespace navigation_wraps
