// What scripts see of the navigation component. Its two notifications take a script function
// (or nil to clear): `nav.eStop = function() ... end`, or wrapped as `NavigationComp.DStop(f)`.
#include "src/navigation/NavigationComp.hpp"
#include "src/navigation/NavigationComponentTypes.hpp"
#include "src/script/bind/Kit.hpp"

namespace navigation_wraps {
namespace {

using script::LuaFunction;
using ScriptHandler = script::bind::LuaNotification<>;

/// The script function behind the latest subscriber, or nil when that one is C++'s own.
LuaFunction ScriptSide(const StopNotification& n) {
    const StopNotification::Handler* last = n.Last();
    if (!last) return {};
    // target returns null unless the stored callable is exactly a ScriptHandler, which is how a
    // function stored by Assign is told from a C++ subscriber.
    const ScriptHandler* handler = last->target<ScriptHandler>();
    return handler ? handler->function : LuaFunction();
}

// The function must be stored as a ScriptHandler: wrapped in a lambda it could still be called,
// but ScriptSide would no longer recognise it and the property would read back as nil. An empty f
// clears the notification instead of storing a handler with nothing to call.
void Assign(StopNotification& n, LuaFunction f) {
    if (f)
        n.Set(ScriptHandler{std::move(f)});
    else
        n.Clear();
}

LuaFunction GetEStop(NavigationComp& c) {
    return ScriptSide(c.eStop);
}
void SetEStop(NavigationComp& c, LuaFunction f) {
    Assign(c.eStop, std::move(f));
}
LuaFunction GetEStopRotation(NavigationComp& c) {
    return ScriptSide(c.eStopRotation);
}
void SetEStopRotation(NavigationComp& c, LuaFunction f) {
    Assign(c.eStopRotation, std::move(f));
}

/// The callback types: a script function stands for itself.
LuaFunction WrapDStop(LuaFunction f) {
    // Nil is refused here although assigning nil to eStop directly is allowed, where it means
    // clear. Any other function is handed back unchanged, so the wrapped and the bare form end in
    // the same assignment.
    if (!f) script::bind::ThrowMessage("NavigationComp.DStop: a function expected");
    return f;
}
LuaFunction WrapDStopRotation(LuaFunction f) {
    if (!f) script::bind::ThrowMessage("NavigationComp.DStopRotation: a function expected");
    return f;
}

eng::NavMeshAgent* GetAgent(NavigationComp& c) {
    return c.nav_mesh_agent_.Get();
}
void SetAgent(NavigationComp& c, eng::NavMeshAgent* a) {
    c.nav_mesh_agent_ = a;
}
eng::GameObject* GetEffect(NavigationComp& c) {
    return c.effect_.Get();
}
void SetEffect(NavigationComp& c, eng::GameObject* go) {
    c.effect_ = go;
}

}  // namespace

void RegisterNavigationComp(lua_State* L) {
    namespace bind = script::bind;
    bind::Class<NavigationComp, eng::Behaviour>(L, "NavigationComp")
        .Static<&WrapDStop>("DStop")
        .Static<&WrapDStopRotation>("DStopRotation")
        .Method<&NavigationComp::Stop>("Stop")
        .Method<&NavigationComp::HasArrived>("HasArrived")
        .Method<&NavigationComp::SetNavDestination>("SetNavDestination")
        .Method<&NavigationComp::AdjustPosition>("AdjustPosition")
        .Method<&NavigationComp::SetNavDirection>("SetNavDirection")
        .Method<&NavigationComp::InitNavMeshAgent>("InitNavMeshAgent")
        .Method<&NavigationComp::SetNavAgent>("SetNavAgent")
        .Method<&NavigationComp::SetRotationTarget>("SetRotationTarget")
        .Method<&NavigationComp::StopRotation>("StopRotation")
        .Method<&NavigationComp::StartDash>("StartDash")
        .Method<&NavigationComp::StopDash>("StopDash")
        .Method<&NavigationComp::IsDashing>("IsDashing")
        .Method<&NavigationComp::SetScale>("SetScale")
        .Method<&NavigationComp::Reset>("Reset")
        .Property<&GetAgent, &SetAgent>("nav_mesh_agent_")
        .Field<&NavigationComp::run_speed_>("run_speed_")
        .Property<&GetEStop, &SetEStop>("eStop")
        .Property<&GetEStopRotation, &SetEStopRotation>("eStopRotation")
        .Property<&GetEffect, &SetEffect>("effect_")
        .Field<&NavigationComp::rotate_speed>("rotate_speed")
        .Field<&NavigationComp::direction_moving_>("direction_moving_")
        .Field<&NavigationComp::destination_>("destination_")
        .Property<&NavigationComp::GetLuaCallbackOnStop, &NavigationComp::SetLuaCallbackOnStop>(
            "LuaCallbackOnStop")
        .Property<&NavigationComp::GetHasDestination, &NavigationComp::SetHasDestination>("HasDestination");
}

}  // namespace navigation_wraps
