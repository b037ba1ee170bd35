#pragma once
// Registration of the character navigation and set-up components: their type names (templates,
// scenes, AddComponent by name) and what scripts see of them and of the engine's navigation and
// physics kinds. The script host runs the bindings for every new state:
//   LuaManager::AddRegistrar(&RegisterNavigationBindings);
struct lua_State;

/// "NavigationComp", "TerrainMeshComp", "HeroComp", "MonsterComp", "DummyComp", with the
/// engine's agents, colliders and sound components and "SynComp" that they add. Safe to call
/// more than once.
void RegisterNavigationComponentTypes();

/// NavMeshAgent, NavMesh, NavMeshHit, NavMeshPath, the colliders, Physics and RaycastHit, then
/// NavigationComp, TerrainMeshComp, HeroComp, MonsterComp and DummyComp.
void RegisterNavigationBindings(lua_State* L);

namespace navigation_wraps {
void RegisterNavMesh(lua_State* L);
void RegisterPhysics(lua_State* L);
void RegisterNavigationComp(lua_State* L);
void RegisterTerrainMeshComp(lua_State* L);
void RegisterHeroComp(lua_State* L);
void RegisterMonsterComp(lua_State* L);
void RegisterDummyComp(lua_State* L);
}  // namespace navigation_wraps
