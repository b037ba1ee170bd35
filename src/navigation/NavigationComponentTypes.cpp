#include "src/navigation/NavigationComponentTypes.hpp"

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/nav/NavigationTypes.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "src/navigation/DummyComp.hpp"
#include "src/navigation/HeroComp.hpp"
#include "src/navigation/MonsterComp.hpp"
#include "src/navigation/NavigationComp.hpp"
#include "src/navigation/TerrainMeshComp.hpp"
#include "src/network/SynComp.hpp"

void RegisterNavigationComponentTypes() {
    eng::RegisterNavigationTypes();
    eng::RegisterPhysicsTypes();
    eng::RegisterAudioTypes();
    SynComp::Register();
    auto& registry = eng::TypeRegistry::Instance();
    using eng::FieldOf;

    eng::TypeInfo& nav = registry.Register<NavigationComp>("NavigationComp");
    nav.fields["run_speed_"] = FieldOf(&NavigationComp::run_speed_);
    nav.fields["rotate_speed"] = FieldOf(&NavigationComp::rotate_speed);
    // The helper library sets pooled characters up again through the type's "Reset".
    nav.messages["Reset"] = eng::MessageOf(&NavigationComp::Reset);

    eng::TypeInfo& terrain = registry.Register<TerrainMeshComp>("TerrainMeshComp");
    // The engine's pointer events: button up over the same collider it went down on.
    terrain.messages["OnMouseUpAsButton"] = eng::MessageOf(&TerrainMeshComp::OnClick);

    eng::TypeInfo& hero = registry.Register<HeroComp>("HeroComp");
    hero.fields["arrowType"] = FieldOf(&HeroComp::arrowType);
    hero.fields["targetPos"] = FieldOf(&HeroComp::targetPos);

    registry.Register<MonsterComp>("MonsterComp");
    registry.Register<DummyComp>("DummyComp");
}

void RegisterNavigationBindings(lua_State* L) {
    using namespace navigation_wraps;
    // The engine's kinds first: the client's classes hand them out.
    RegisterNavMesh(L);
    RegisterPhysics(L);
    RegisterNavigationComp(L);
    RegisterTerrainMeshComp(L);
    RegisterHeroComp(L);
    RegisterMonsterComp(L);
    RegisterDummyComp(L);
}
