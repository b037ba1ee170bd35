/*
 * Walks an agent to wherever a shared pointer source aims. Update turns the source's ray into a
 * ground point and asks PortalManager for a route, and Walk replaces the running walk with a
 * routine that follows it. The route is kept in path, which the routine reads as it goes.
 */
#include "src/navigation/AgentController.hpp"

#include <cmath>

#include "engine/core/Prefab.hpp"
#include "engine/core/Transform.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/physics/Physics.hpp"
#include "src/navigation/PortalManager.hpp"

namespace NavMeshExtension {

namespace {
AgentController::PointerSource& Source() {
    static AgentController::PointerSource source;
    return source;
}
}  // namespace

void AgentController::SetPointerSource(PointerSource source) {
    Source() = std::move(source);
}

void AgentController::Start() {
    agent = gameObject()->GetComponent<eng::NavMeshAgent>();
    if (!pointerObj && !pointer.is_null()) pointerObj = eng::Prefab::Instantiate(pointer);
}

void AgentController::Update() {
    // An empty source, or one returning no ray this frame, leaves the current walk alone.
    if (!Source()) return;
    std::optional<eng::Ray> ray = Source()();
    if (!ray) return;
    eng::RaycastHit hit;
    if (!eng::Physics::Raycast(*ray, hit)) return;
    eng::Vector3 goal = hit.point;
    if (pointerObj) {
        pointerObj->transform()->SetPosition(hit.point);
        goal = pointerObj->transform()->GetPosition();
    }
    Walk(PortalManager::GetPath(transform()->GetPosition(), goal));
}

void AgentController::Walk(std::vector<eng::Vector3> route) {
    path = std::move(route);
    // The old routine reads the same path and would compete for the agent.
    StopRoutine(walk_);
    walk_ = StartRoutine(WalkRoute());
}

eng::Routine AgentController::WalkRoute() {
    if (!agent) co_return;
    // A finished walk left the agent stopped; a new one sets it going again.
    agent->isStopped = false;
    // The route is read in pairs of start and end: for {a, b, c, d} the agent warps to a, walks to
    // b, warps to c and walks to d. An empty route does nothing.
    for (std::size_t i = 0; i + 1 < path.size(); i += 2) {
        if (!agent) co_return;
        agent->Warp(path[i]);
        agent->SetDestination(path[i + 1]);
        while (agent && agent->pathPending()) co_await eng::NextFrame();
        auto arrived = [this] {
            // A vanished agent ends the wait, and the checks after it end the walk.
            if (!agent) return true;
            // The distance can be infinite while unknown, which must not count as arrival.
            float left = agent->GetRemainingDistance();
            return std::isfinite(left) && left <= agent->stoppingDistance &&
                   agent->pathStatus() == eng::NavMeshPathStatus::PathComplete;
        };
        co_await eng::Until(arrived);
    }
    if (agent) agent->isStopped = true;
}

}  // namespace NavMeshExtension
