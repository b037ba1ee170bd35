// What scripts see of the navigation surface: NavMesh queries, NavMeshHit, NavMeshPath and
// NavMeshAgent. Out parameters come back as extra results: `local ok, hit = NavMesh.SamplePosition(p, 10,
// -1)`.
#include <fmt/format.h>

#include "engine/assets/AssetBundle.hpp"
#include "engine/assets/Resources.hpp"
#include "engine/assets/SceneLoader.hpp"
#include "engine/core/Log.hpp"
#include "engine/nav/NavMesh.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "src/navigation/NavigationComponentTypes.hpp"
#include "src/script/bind/Kit.hpp"

namespace navigation_wraps {
namespace {

using eng::NavMesh;
using eng::NavMeshAgent;
using eng::NavMeshHit;
using eng::NavMeshPath;
using eng::Vector3;
using script::bind::Pushed;
using script::bind::Stack;

// Shared ending of the two hit queries. The boolean goes on the stack first and the hit second,
// and the 2 is the number of results. The hit is pushed even when ok is false, so scripts must
// test the first result before they use the second.
Pushed PushHit(lua_State* L, bool ok, NavMeshHit hit) {
    lua_pushboolean(L, ok);
    Stack<NavMeshHit>::Push(L, std::move(hit));
    return {2};
}

// The engine fills the hit through a reference in the middle of its parameters; scripts pass only
// the point, the distance and the mask.
Pushed SamplePosition(lua_State* L, Vector3 source, float maxDistance, int areaMask) {
    NavMeshHit hit;
    const bool ok = NavMesh::SamplePosition(source, hit, maxDistance, areaMask);
    return PushHit(L, ok, hit);
}
// The boolean is the engine's own answer, passed on unchanged beside the hit.
Pushed Raycast(lua_State* L, Vector3 source, Vector3 target, int areaMask) {
    NavMeshHit hit;
    const bool ok = NavMesh::Raycast(source, target, hit, areaMask);
    return PushHit(L, ok, hit);
}
// Unlike the hit queries, this one fills a path that the caller supplies and returns just the
// boolean. A script can make the path with NavMeshPath.New and use it again for later queries.
bool CalculatePath(Vector3 source, Vector3 target, int areaMask, NavMeshPath& path) {
    return NavMesh::CalculatePath(source, target, areaMask, path);
}
int GetAreaFromName(std::string_view name) {
    return NavMesh::GetAreaFromName(name);
}
std::string GetAreaName(int area) {
    return NavMesh::GetAreaName(area);
}
float GetAreaCost(int area) {
    return NavMesh::GetAreaCost(area);
}
void SetAreaCost(int area, float cost) {
    NavMesh::SetAreaCost(area, cost);
}
// Wraps the constant in a function because the binding below takes a getter.
int AllAreas() {
    return NavMesh::AllAreas;
}

// A scene's surface: the ".navmesh" asset of a loaded bundle (else a built-in resource) becomes
// the active one. False, logged, when there is no such asset or its data is bad.
bool LoadActive(std::string_view name) {
    return eng::SceneLoader::ActivateNavMesh(name, "NavMesh.LoadActive");
}

NavMeshHit NewHit() {
    return {};
}
// This getter and the ones after it are bound as read-only properties. The vectors are returned by
// value, so changing a returned one leaves the hit as it was.
Vector3 HitPosition(const NavMeshHit& h) {
    return h.position;
}
Vector3 HitNormal(const NavMeshHit& h) {
    return h.normal;
}
float HitDistance(const NavMeshHit& h) {
    return h.distance;
}
int HitMask(const NavMeshHit& h) {
    return h.mask;
}
bool HitHit(const NavMeshHit& h) {
    return h.hit;
}

NavMeshPath NewPath() {
    return {};
}
// Copies the whole corner list on each read, so a script that loops over the corners should read
// the property once and keep the result.
std::vector<Vector3> Corners(const NavMeshPath& p) {
    return p.corners;
}
// The plain number is meant to be compared with the NavMeshPathStatus table registered below.
int Status(const NavMeshPath& p) {
    return static_cast<int>(p.status);
}
float PathLength(const NavMeshPath& p) {
    return p.Length();
}

// A property assignment has no result, so anything SetDestination returns is dropped here; scripts
// that need the outcome should call the SetDestination method instead.
void SetDestinationProperty(NavMeshAgent& a, Vector3 target) {
    a.SetDestination(target);
}
// Takes no area mask, unlike the static NavMesh.CalculatePath, and writes into the caller's path
// object.
bool AgentCalculatePath(const NavMeshAgent& a, Vector3 target, NavMeshPath& path) {
    return a.CalculatePath(target, path);
}
int AgentPathStatus(const NavMeshAgent& a) {
    return static_cast<int>(a.pathStatus());
}

}  // namespace

void RegisterNavMesh(lua_State* L) {
    namespace bind = script::bind;
    // These numbers are written by hand, while Status and AgentPathStatus cast the engine's enum,
    // so the two must be kept in step or scripts will misread a path's state.
    bind::Enum(L, "NavMeshPathStatus", {{"PathComplete", 0}, {"PathPartial", 1}, {"PathInvalid", 2}});

    bind::Class<NavMeshHit>(L, "NavMeshHit")
        .Static<&NewHit>("New")
        .ReadOnly<&HitPosition>("position")
        .ReadOnly<&HitNormal>("normal")
        .ReadOnly<&HitDistance>("distance")
        .ReadOnly<&HitMask>("mask")
        .ReadOnly<&HitHit>("hit");

    // Corners and status are read as properties, but Length is a method and needs a call:
    // path.corners, yet path:Length().
    bind::Class<NavMeshPath>(L, "NavMeshPath")
        .Static<&NewPath>("New")
        .ReadOnly<&Corners>("corners")
        .ReadOnly<&Status>("status")
        .Method<&PathLength>("Length")
        .Method<&NavMeshPath::ClearCorners>("ClearCorners");

    // Everything here is static, so scripts use the NavMesh table itself and need no object;
    // AllAreas is read as a value, without a call.
    bind::Class<NavMesh>(L, "NavMesh")
        .StaticReadOnly<&AllAreas>("AllAreas")
        .Static<&SamplePosition>("SamplePosition")
        .Static<&Raycast>("Raycast")
        .Static<&CalculatePath>("CalculatePath")
        .Static<&GetAreaFromName>("GetAreaFromName")
        .Static<&GetAreaName>("GetAreaName")
        .Static<&GetAreaCost>("GetAreaCost")
        .Static<&SetAreaCost>("SetAreaCost")
        .Static<&LoadActive>("LoadActive");

    // Entries bound with Field give scripts direct access to the agent's members, with no accessor
    // in between. Those bound with Property pass through a getter and a setter, and the ReadOnly
    // ones offer a getter alone. The destination can be set in two ways, by assigning the property
    // or by calling SetDestination, and both reach the same engine function.
    bind::Class<NavMeshAgent, eng::Behaviour>(L, "NavMeshAgent")
        .Field<&NavMeshAgent::speed>("speed")
        .Field<&NavMeshAgent::acceleration>("acceleration")
        .Field<&NavMeshAgent::angularSpeed>("angularSpeed")
        .Field<&NavMeshAgent::stoppingDistance>("stoppingDistance")
        .Field<&NavMeshAgent::autoBraking>("autoBraking")
        .Field<&NavMeshAgent::updatePosition>("updatePosition")
        .Field<&NavMeshAgent::updateRotation>("updateRotation")
        .Field<&NavMeshAgent::isStopped>("isStopped")
        .Field<&NavMeshAgent::radius>("radius")
        .Field<&NavMeshAgent::height>("height")
        .Field<&NavMeshAgent::baseOffset>("baseOffset")
        .Field<&NavMeshAgent::areaMask>("areaMask")
        .ReadOnly<&NavMeshAgent::isOnNavMesh>("isOnNavMesh")
        .ReadOnly<&NavMeshAgent::hasPath>("hasPath")
        .ReadOnly<&NavMeshAgent::pathPending>("pathPending")
        .ReadOnly<&AgentPathStatus>("pathStatus")
        .Property<&NavMeshAgent::GetDestination, &SetDestinationProperty>("destination")
        .ReadOnly<&NavMeshAgent::GetRemainingDistance>("remainingDistance")
        .Property<&NavMeshAgent::GetVelocity, &NavMeshAgent::SetVelocity>("velocity")
        .ReadOnly<&NavMeshAgent::GetDesiredVelocity>("desiredVelocity")
        .ReadOnly<&NavMeshAgent::GetNextPosition>("nextPosition")
        .ReadOnly<&NavMeshAgent::GetSteeringTarget>("steeringTarget")
        .ReadOnly<&NavMeshAgent::GetPath>("path")
        .Method<&NavMeshAgent::SetDestination>("SetDestination")
        .Method<&NavMeshAgent::ResetPath>("ResetPath")
        .Method<&NavMeshAgent::Warp>("Warp")
        .Method<&AgentCalculatePath>("CalculatePath");
}

}  // namespace navigation_wraps
