/*
 * Moves enabled agents along the active navigation surface, one step per frame, through a system
 * that exists only while at least one agent is enabled. Placing an agent finds the polygon under
 * it and resets its Detour corridor there; setting a destination then plans a polygon path into
 * that corridor, so an agent has to be placed before it can plan. Each step reads the next corners
 * from the corridor, derives a speed and a travel distance, moves the corridor and writes the
 * result to the transform. The surface position in the state is the reference; a transform that
 * was moved from outside causes a new placement and a new plan.
 */
#include "engine/nav/NavMeshAgent.hpp"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"

namespace eng {

namespace {

// Size of the polygon buffers for planning. A longer route is cut off at this many polygons, so it
// ends short of the target polygon and counts as partial.
constexpr int kMaxPathPolys = 256;
// Corners looked at per step. The end of the path is known to the steering only when it lies among
// them.
constexpr int kSteerCorners = 4;
// Where an agent may be found when it is placed or warped, and how far a destination may lie
// from the surface.
constexpr float kPlaceExtents[3] = {1.f, 2.f, 1.f};
// Detour takes these as half extents: a destination may lie up to 2 units off along x and z, and 4
// along y.
constexpr float kTargetExtents[3] = {2.f, 4.f, 2.f};
// The stopping point is passed by this much, so that the distance to the destination really
// ends at or inside the stopping distance.
constexpr float kArriveSlack = 1e-3f;
// A transform that moved further than this since the agent wrote it was moved by someone else.
constexpr float kMovedSqr = 1e-6f;

// Detour takes points as three consecutive floats, so this relies on x, y and z lying next to each
// other in Vector3.
const float* Ptr(const Vector3& v) {
    return &v.x;
}
Vector3 Vec(const float* p) {
    return {p[0], p[1], p[2]};
}

struct Registry {
    std::vector<NavMeshAgent*> agents;
    int systemToken = 0;
};
Registry& Agents() {
    // Never destroyed: agents may still leave it while the process ends.
    static Registry* registry = new Registry();
    return *registry;
}

// Removes in constant time by moving the last agent into the gap and telling it its new index.
// With A, B, C, removing A leaves C, B and C gets index 0. The check that the slot really holds
// this agent makes a repeated call harmless.
void Unlist(NavMeshAgent* agent, int& index) {
    Registry& r = Agents();
    if (index >= 0 && index < int(r.agents.size()) && r.agents[index] == agent) {
        r.agents[index] = r.agents.back();
        r.agents.pop_back();
        // Not true when the removed agent was itself the last one; there is then nobody to
        // renumber.
        if (index < int(r.agents.size())) r.agents[index]->SetListIndex(index);
    }
    index = -1;
}

}  // namespace

// Lives behind a pointer so that the header needs no Detour includes.
struct NavMeshAgent::State {
    dtPathCorridor corridor;
    dtQueryFilter filter;
    int filterMask = 0;
    std::uint32_t filterCostVersion = 0;
    bool placed = false;
    bool hasPath = false;
    // The path is still held but has been walked to its stopping point; steps halt until a new
    // plan clears this.
    bool arrived = false;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    Vector3 destination{0};
    Vector3 position{0};     // on the surface
    Vector3 lastWritten{0};  // surface position last written to the transform
    float currentSpeed = 0;

    State() { corridor.init(kMaxPathPolys); }

    // Refills the cached filter only when the mask or the area costs have changed, so areaMask may
    // be edited at any time and the next query picks it up.
    const dtQueryFilter& Filter(int mask) {
        if (filterCostVersion != NavMesh::AreaCostVersion() || filterMask != mask) {
            NavMesh::FillFilter(filter, mask);
            filterMask = mask;
            filterCostVersion = NavMesh::AreaCostVersion();
        }
        return filter;
    }
};

NavMeshAgent::NavMeshAgent() : state_(std::make_unique<State>()) {}
NavMeshAgent::~NavMeshAgent() {
    // Normally OnDisable has run; an agent destroyed without it (process end) still leaves the
    // list, without touching the engine, which may be gone.
    if (listIndex_ >= 0) Unlist(this, listIndex_);
}

std::size_t NavMeshAgent::ActiveAgentCount() {
    return Agents().agents.size();
}

void NavMeshAgent::OnEnable() {
    Registry& r = Agents();
    listIndex_ = static_cast<int>(r.agents.size());
    r.agents.push_back(this);
    // Token 0 means that no system is registered. The first agent adds it and the last one to be
    // disabled removes it.
    if (r.systemToken == 0)
        r.systemToken = Engine::Instance().AddSystem(
            FramePhase::AfterRoutines, [] { UpdateAgents(static_cast<float>(Time::deltaTime)); });
    velocity_ = desiredVelocity_ = Vector3(0);
    state_->currentSpeed = 0;
    Vector3 at = transform()->GetPosition() - Vector3(0, baseOffset, 0);
    // Having no surface at all is not worth a warning, since the agent is placed when one becomes
    // active.
    if (!Place(at, false) && NavMesh::GetActive())
        Debug::LogWarning(
            fmt::format("Failed to create agent because it is not close enough to the NavMesh ({0} at {1})",
                        GetName(), Math::ToString(at)));
}

void NavMeshAgent::OnDisable() {
    Registry& r = Agents();
    Unlist(this, listIndex_);
    if (r.agents.empty() && r.systemToken != 0) {
        Engine::Instance().RemoveSystem(r.systemToken);
        r.systemToken = 0;
    }
    DropPath();
    state_->placed = false;
    velocity_ = desiredVelocity_ = Vector3(0);
}

void NavMeshAgent::OnSurfaceChanged() {
    for (NavMeshAgent* agent : Agents().agents) {
        Vector3 at = agent->transform()->GetPosition() - Vector3(0, agent->baseOffset, 0);
        // The corridor's polygon references belong to the previous surface, so paths are not
        // carried over; the agent has to be given its destination again.
        agent->DropPath();
        agent->Place(at, false);
    }
}

bool NavMeshAgent::isOnNavMesh() const {
    return state_->placed && isActiveAndEnabled() && NavMesh::GetActive();
}
bool NavMeshAgent::hasPath() const {
    return state_->hasPath;
}
NavMeshPathStatus NavMeshAgent::pathStatus() const {
    return state_->status;
}

Vector3 NavMeshAgent::GetNextPosition() const {
    return state_->placed ? state_->position : transform()->GetPosition() - Vector3(0, baseOffset, 0);
}

Vector3 NavMeshAgent::GetDestination() const {
    return state_->hasPath ? state_->destination : GetNextPosition();
}

// Shrinks the corridor to the polygon the agent stands on, which keeps it placed and able to plan
// again. Speed is left alone; ResetPath also stops the agent.
void NavMeshAgent::DropPath() {
    State& s = *state_;
    s.hasPath = false;
    s.arrived = false;
    s.status = NavMeshPathStatus::PathInvalid;
    if (s.placed) s.corridor.reset(s.corridor.getFirstPoly(), Ptr(s.position));
}

void NavMeshAgent::ResetPath() {
    DropPath();
    state_->currentSpeed = 0;
    velocity_ = desiredVelocity_ = Vector3(0);
}

// Snaps the agent to the nearest surface point around position and starts a fresh corridor there.
// Without a surface or a polygon in reach, it becomes unplaced and loses its path.
bool NavMeshAgent::Place(Vector3 position, bool keepPath) {
    State& s = *state_;
    const auto& surface = NavMesh::GetActive();
    bool hadPath = s.hasPath;
    Vector3 destination = s.destination;
    if (!surface) {
        s.placed = false;
        s.hasPath = false;
        return false;
    }
    const dtQueryFilter& filter = s.Filter(areaMask);
    dtPolyRef ref = 0;
    float nearest[3];
    if (NavMesh::InQueryRange(position))
        surface->GetQuery()->findNearestPoly(Ptr(position), kPlaceExtents, &filter, &ref, nearest);
    if (!ref) {
        s.placed = false;
        s.hasPath = false;
        return false;
    }
    s.placed = true;
    s.position = Vec(nearest);
    s.corridor.reset(ref, nearest);
    s.hasPath = false;
    s.arrived = false;
    // Replans from the new spot. This has to come after the placed flag and the corridor are set,
    // because SetDestination checks the one and starts from the other.
    if (keepPath && hadPath) SetDestination(destination);
    WriteTransform();
    return true;
}

bool NavMeshAgent::Warp(Vector3 position) {
    if (!isActiveAndEnabled() || !NavMesh::GetActive()) return false;
    State& s = *state_;
    // A failed warp leaves the agent where it was.
    bool wasPlaced = s.placed;
    Vector3 oldPosition = s.position;
    dtPolyRef oldRef = s.corridor.getFirstPoly();
    if (!Place(position, false)) {
        if (wasPlaced) {
            s.placed = true;
            s.position = oldPosition;
            s.corridor.reset(oldRef, Ptr(oldPosition));
        }
        return false;
    }
    s.currentSpeed = 0;
    velocity_ = desiredVelocity_ = Vector3(0);
    return true;
}

bool NavMeshAgent::SetDestination(Vector3 target) {
    if (!isOnNavMesh()) {
        Debug::LogWarning(fmt::format(
            "SetDestination can only be called on an active agent that has been placed on a NavMesh ({0})",
            GetName()));
        return false;
    }
    State& s = *state_;
    dtNavMeshQuery* query = NavMesh::GetActive()->GetQuery();
    const dtQueryFilter& filter = s.Filter(areaMask);
    dtPolyRef endRef = 0;
    float end[3];
    if (NavMesh::InQueryRange(target))
        query->findNearestPoly(Ptr(target), kTargetExtents, &filter, &endRef, end);
    // Up to setCorridor, a failure returns without touching the corridor or the path state.
    if (!endRef) return false;
    dtPolyRef polys[kMaxPathPolys];
    int count = 0;
    dtStatus status = query->findPath(s.corridor.getFirstPoly(), endRef, s.corridor.getPos(), end, &filter,
                                      polys, &count, kMaxPathPolys);
    if (dtStatusFailed(status) || count == 0) return false;
    // Detour also succeeds when it only gets near the target, so the last polygon tells whether
    // the target was reached. If not, the end is pulled onto that last polygon, and this becomes
    // the destination.
    bool partial = polys[count - 1] != endRef;
    if (partial) {
        float clamped[3];
        if (dtStatusSucceed(query->closestPointOnPoly(polys[count - 1], end, clamped, nullptr)))
            dtVcopy(end, clamped);
    }
    s.corridor.setCorridor(end, polys, count);
    s.hasPath = true;
    s.arrived = false;
    s.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    s.destination = Vec(end);
    return true;
}

NavMeshPath NavMeshAgent::GetPath() const {
    NavMeshPath path;
    State& s = *state_;
    if (!s.hasPath || !NavMesh::GetActive()) return path;
    path.status = s.status;
    path.corners.push_back(s.position);
    // An arrived agent may still stand up to the stopping distance away, so the rest is reported
    // as one straight segment.
    if (s.arrived) {
        if (!Math::Approximately(s.position, s.destination)) path.corners.push_back(s.destination);
        return path;
    }
    float verts[kMaxPathPolys * 3];
    unsigned char flags[kMaxPathPolys];
    dtPolyRef refs[kMaxPathPolys];
    int n = s.corridor.findCorners(verts, flags, refs, kMaxPathPolys, NavMesh::GetActive()->GetQuery(),
                                   &s.Filter(areaMask));
    for (int i = 0; i < n; ++i) path.corners.push_back(Vec(verts + 3 * i));
    return path;
}

float NavMeshAgent::GetRemainingDistance() const {
    State& s = *state_;
    if (!s.hasPath) return 0;
    NavMeshPath path = GetPath();
    if (path.corners.size() < 2) return glm::distance(s.position, s.destination);
    return path.Length();
}

Vector3 NavMeshAgent::GetSteeringTarget() const {
    NavMeshPath path = GetPath();
    // Corner 0 is the agent's own position, so the one it heads for is corner 1.
    return path.corners.size() >= 2 ? path.corners[1] : GetNextPosition();
}

void NavMeshAgent::SetVelocity(Vector3 velocity) {
    velocity_ = velocity;
    state_->currentSpeed = glm::length(velocity);
}

bool NavMeshAgent::CalculatePath(Vector3 target, NavMeshPath& path) const {
    path.ClearCorners();
    if (!isOnNavMesh()) return false;
    return NavMesh::GetActive()->FindPath(state_->position, target, areaMask, path);
}

void NavMeshAgent::WriteTransform() {
    State& s = *state_;
    // With updatePosition off, the agent still advances internally and GetNextPosition reports
    // where it is.
    if (!updatePosition) return;
    transform()->SetPosition(s.position + Vector3(0, baseOffset, 0));
    s.lastWritten = s.position;
}

void NavMeshAgent::UpdateAgents(float deltaTime) {
    // Written this way, the test also rejects NaN; Step divides by the time step, so it must be
    // above zero.
    if (!NavMesh::GetActive() || !(deltaTime > 0)) return;
    auto& agents = Agents().agents;
    for (std::size_t i = 0; i < agents.size(); ++i) agents[i]->Step(deltaTime);
}

void NavMeshAgent::Step(float dt) {
    State& s = *state_;
    if (!s.placed) return;
    Transform* t = transform();
    if (updatePosition) {
        Vector3 at = t->GetPosition() - Vector3(0, baseOffset, 0);
        Vector3 d = at - s.lastWritten;
        // Something else moved the object: place it there and plan again to the same destination.
        // An agent that had arrived therefore walks back.
        if (glm::dot(d, d) > kMovedSqr && !Place(at, true)) {
            velocity_ = desiredVelocity_ = Vector3(0);
            return;
        }
    }
    auto halt = [&] {
        s.currentSpeed = 0;
        velocity_ = desiredVelocity_ = Vector3(0);
    };
    if (!s.hasPath || s.arrived || isStopped) return halt();

    dtNavMeshQuery* query = NavMesh::GetActive()->GetQuery();
    const dtQueryFilter& filter = s.Filter(areaMask);
    float corners[kSteerCorners * 3];
    unsigned char flags[kSteerCorners];
    dtPolyRef refs[kSteerCorners];
    int n = s.corridor.findCorners(corners, flags, refs, kSteerCorners, query, &filter);
    const Vector3 from = s.position;
    // Detour drops leading corners that practically coincide with the position, so no corners
    // means the agent is at the end.
    bool endKnown = n == 0 || (flags[n - 1] & DT_STRAIGHTPATH_END);
    float toEnd = 0;
    if (n == 0) {
        toEnd = glm::distance(from, s.destination);
    } else {
        Vector3 p = from;
        for (int i = 0; i < n; ++i) {
            Vector3 c = Vec(corners + 3 * i);
            toEnd += glm::distance(p, c);
            p = c;
        }
    }
    // With 5 units to go and a stopping distance of 2 this gives 3.001, so the agent halts 1.999
    // from the end. While the end is out of view it is infinite, which rules out both braking and
    // arrival.
    float toStop = endKnown ? toEnd - stoppingDistance + kArriveSlack : INFINITY;
    if (n == 0 || toStop <= kArriveSlack) {
        // Within the stopping distance (or on the end point itself).
        s.arrived = true;
        if (stoppingDistance <= 0) {
            s.position = s.destination;
            WriteTransform();
        }
        return halt();
    }

    float desired = speed;
    // The highest speed from which the agent can still brake in the distance left, v = sqrt(2ad).
    // At acceleration 8 and 0.25 units to go, that is 2 units per second.
    if (autoBraking && endKnown) desired = std::min(desired, std::sqrt(2.f * acceleration * toStop));
    // Speeding up is limited by the acceleration, while slowing down to the desired speed takes
    // effect at once.
    s.currentSpeed =
        s.currentSpeed > desired ? desired : std::min(desired, s.currentSpeed + acceleration * dt);
    float travel = std::min(s.currentSpeed * dt, toStop);
    bool reachesStop = endKnown && travel >= toStop;

    Vector3 first = Vec(corners);
    Vector3 heading = first - from;
    float headingLength = glm::length(heading);
    // Points straight at the next corner with the speed aimed for, not the one reached so far.
    desiredVelocity_ = headingLength > 1e-6f ? heading * (desired / headingLength) : Vector3(0);

    // Advance along the corner polyline; the corridor keeps the move on the surface.
    Vector3 goal = from;
    float left = travel;
    for (int i = 0; i < n && left > 0; ++i) {
        Vector3 c = Vec(corners + 3 * i);
        float d = glm::distance(goal, c);
        // Since left is above zero here, d is too, and the division is sound. With 1.5 to travel
        // and corners 1 and then 2 units apart, the goal passes the first corner and ends a
        // quarter of the way along the second segment.
        if (d >= left) {
            goal += (c - goal) * (left / d);
            left = 0;
        } else {
            goal = c;
            left -= d;
        }
    }
    if (s.corridor.movePosition(Ptr(goal), query, &filter)) s.position = Vec(s.corridor.getPos());
    if (reachesStop) {
        s.arrived = true;
        if (stoppingDistance <= 0) s.position = s.destination;
    }
    // Taken from the distance really covered, so it shows when the surface held the move back.
    velocity_ = (s.position - from) / dt;
    if (reachesStop) s.currentSpeed = 0;

    if (updateRotation) {
        // Height is ignored, so slopes do not tilt the agent.
        Vector3 flat(velocity_.x, 0, velocity_.z);
        if (glm::dot(flat, flat) > 1e-8f) {
            Quaternion facing = t->GetRotation();
            Quaternion wanted = Math::LookRotation(flat);
            // Walking straight on: already facing the way, nothing to turn.
            if (std::fabs(glm::dot(facing, wanted)) < 1.f - 1e-7f)
                t->SetRotation(Math::RotateTowards(facing, wanted, angularSpeed * dt));
        }
    }
    WriteTransform();
}

}  // namespace eng
