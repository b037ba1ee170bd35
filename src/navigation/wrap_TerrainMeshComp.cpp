#include "src/navigation/NavigationComponentTypes.hpp"
#include "src/navigation/TerrainMeshComp.hpp"
#include "src/script/bind/Kit.hpp"

namespace navigation_wraps {
namespace {

eng::GameObject* GetEffect(TerrainMeshComp& c) {
    return c.effect_.Get();
}
void SetEffect(TerrainMeshComp& c, eng::GameObject* go) {
    c.effect_ = go;
}

}  // namespace

void RegisterTerrainMeshComp(lua_State* L) {
    script::bind::Class<TerrainMeshComp, eng::Behaviour>(L, "TerrainMeshComp")
        .Method<&TerrainMeshComp::ShowEffect>("ShowEffect")
        .Method<&TerrainMeshComp::OnClick>("OnClick")
        .Property<&GetEffect, &SetEffect>("effect_");
}

}  // namespace navigation_wraps
