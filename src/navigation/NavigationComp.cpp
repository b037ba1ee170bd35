/*
 * Moves a character over the nav mesh and runs its facing, dashes and size changes. A request is
 * snapped to the surface, offered to the action state machine and, once accepted, remembered until
 * the arrival test in Update or a stop ends it. Update advances arrival, facing, dash and scale in
 * a fixed order. All instances share the area mask m_navLayer, which stays 0 until a ground snap
 * first runs with the terrain set; before that no request gets through.
 */
#include "src/navigation/NavigationComp.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/nav/NavMesh.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "src/actions/AvartarStateManager.hpp"
#include "src/network/SynComp.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/LuaMonoBehavior.hpp"
#include "src/util/Helper.hpp"

namespace {

/// World units around a point within which the surface is searched.
constexpr float kSampleRadius = 10.f;
/// Degrees per frame of the own turning, whatever the frame time.
constexpr float kTurnStep = 10.f;
/// Degrees under which a non-kept facing counts as reached.
constexpr float kFacingReached = 3.f;

bool InStates(eAS state, std::initializer_list<eAS> states) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

// Without a script manager the call is dropped silently, so callers need no check of their own.
void RunScript(std::string_view name, std::initializer_list<script::LuaValue> args = {}) {
    if (!LuaManager::HasInstance()) return;
    LuaManager::Instance().RunLuaFunction(name, args);
}

}  // namespace

// ---- the notifications

int StopNotification::Add(Handler handler) {
    const int token = next_++;
    // Held by shared pointer so that the copy made in Invoke keeps a handler alive even if it
    // removes itself while it runs.
    handlers_.emplace_back(token, std::make_shared<const Handler>(std::move(handler)));
    return token;
}

void StopNotification::Remove(int token) {
    std::erase_if(handlers_, [token](const auto& h) { return h.first == token; });
}

// Replaces all handlers; an empty one just clears the list. The token counter runs on, so a token
// from before cannot remove the new handler.
void StopNotification::Set(Handler handler) {
    handlers_.clear();
    if (handler) Add(std::move(handler));
}

void StopNotification::Invoke() const {
    // Works on a copy because handlers may add or remove others. One removed during the round is
    // still called in it, and one added waits for the next.
    auto copy = handlers_;
    for (const auto& h : copy)
        if (*h.second) (*h.second)();
}

// ---- the component

int NavigationComp::m_navLayer = 0;

NavigationComp::NavigationComp() = default;
NavigationComp::~NavigationComp() = default;

bool NavigationComp::NavSetAgentDestination(eng::Vector3 dst) {
    eng::NavMeshAgent* agent = nav_mesh_agent_.Get();
    return agent && agent->SetDestination(dst);
}

void NavigationComp::Start() {
    InitNavMeshAgent();
    if (!m_fsm) m_fsm = gameObject()->GetComponent<AvartarStateManager>();
}

void NavigationComp::OnEnable() {
    // The snap comes before the agent is enabled, so that the agent starts out on the surface.
    AdjustPosition();
    if (eng::NavMeshAgent* agent = nav_mesh_agent_.Get()) agent->SetEnabled(true);
}

void NavigationComp::OnDisable() {
    if (eng::NavMeshAgent* agent = nav_mesh_agent_.Get()) agent->SetEnabled(false);
}

void NavigationComp::OnDespawned() {
    Stop();
}

void NavigationComp::InitNavMeshAgent() {
    // An agent that is already set is kept, which matters when SetNavAgent has chosen one on
    // another object.
    if (!nav_mesh_agent_) nav_mesh_agent_ = gameObject()->GetComponent<eng::NavMeshAgent>();
}

bool NavigationComp::SetNavDestination(eng::Vector3 dst, bool syn) {
    if (Helper::GetIs2D()) dst.y = 0;
    if (!nav_mesh_agent_) InitNavMeshAgent();
    eng::NavMeshAgent* agent = nav_mesh_agent_.Get();
    if (!agent || !agent->GetEnabled()) return false;
    if (!m_fsm) m_fsm = gameObject()->GetComponent<AvartarStateManager>();
    if (!m_fsm) {
        eng::Debug::LogWarning("SetNavDestination 找不到AvartarStateManager");
        return false;
    }
    if (!agent->isOnNavMesh()) {
        eng::Debug::LogWarning(" SetNavDestination " + gameObject()->GetName() + "  " +
                               eng::Math::ToString(transform()->GetPosition()));
        // The snap is only an attempt: the request goes on whether or not it succeeds.
        AdjustPosition();
    }
    // Dropped before the checks below, so a refused request also loses the script callback of the
    // move before it. A caller has to set its callback after this call.
    m_luaCallbackOnStop.clear();

    if (m_navLayer == 0 && !told_no_area_mask_) {
        // Otherwise every request fails below without a word.
        told_no_area_mask_ = true;
        eng::Debug::LogWarning(
            "SetNavDestination " + gameObject()->GetName() +
            ": no area mask yet (no ground snap has run with Helper.tTerrainGeometry_ set), "
            "so every destination is refused");
    }
    eng::NavMeshHit hit;
    if (!eng::NavMesh::SamplePosition(dst, hit, kSampleRadius, m_navLayer)) return false;
    // From here on the snapped point counts, not the requested one; it can lie up to kSampleRadius
    // away.
    const eng::Vector3 point = hit.position;
    // The state machine has the last word. On refusal, the destination of an earlier move stays as
    // it was.
    if (!m_fsm->OnSetNavDestination(point)) return false;

    destination_ = point;
    has_destination_ = true;
    m_skipDestinationStop = true;
    if (syn && gameObject()->CompareTag("Hero"))
        if (auto* sync = gameObject()->GetComponent<SynComp>()) sync->SyncRun(point);
    return true;
}

void NavigationComp::SetNavDirection(eng::Vector3 dir, bool syn) {
    if (!nav_mesh_agent_) InitNavMeshAgent();
    const eng::Transform* from = nav_mesh_agent_ ? nav_mesh_agent_->transform() : transform();
    // Aims one frame of running ahead, so the call has to be repeated each frame to keep moving.
    // With the speed of 100 that Reset sets and a frame of 0.02 seconds, a unit direction gives a
    // target 2 units away.
    const eng::Vector3 target =
        from->GetPosition() + dir * static_cast<float>(eng::Time::deltaTime) * run_speed_;
    if (SetNavDestination(target, syn)) {
        direction_moving_ = true;
        HideEffect();
    }
}

bool NavigationComp::HasArrived() const {
    const eng::NavMeshAgent* agent = nav_mesh_agent_.Get();
    if (!agent) return false;
    // Measures the straight line to the agent's own destination, not the path left to walk. With a
    // stopping distance of 0.1, an agent 0.08 away has arrived.
    return eng::Math::Distance(agent->GetDestination(), agent->transform()->GetPosition()) <=
           agent->stoppingDistance;
}

void NavigationComp::HideEffect() {
    if (eng::GameObject* marker = effect_.Get()) marker->SetActive(false);
}

void NavigationComp::Stop() {
    // Cleared before the handlers run, so that they already find the move ended.
    has_destination_ = false;
    eStop.Invoke();
    if (eng::NavMeshAgent* agent = nav_mesh_agent_.Get()) agent->ResetPath();
    HideEffect();
}

void NavigationComp::SetHasDestination(bool value) {
    has_destination_ = value;
    // Unlike Stop, this leaves the agent's path and the marker alone. Passing false notifies the
    // handlers even if there was no destination.
    if (!value) eStop.Invoke();
}

// ---- the ground

bool NavigationComp::GetAdjustPosition(eng::Vector3 curPos, eng::Vector3& result) {
    eng::GameObject* terrain = Helper::tTerrainGeometry_.Get();
    if (!terrain) {
        result = eng::Vector3(0);
        return false;
    }
    // Worked out once and then kept for all instances. Area 0 gives the mask 1 and area 3 gives 8;
    // the & 31 keeps the shift within 32 bits even for a negative area.
    if (m_navLayer == 0) {
        const int area = eng::NavMesh::GetAreaFromName("Walkable");
        m_navLayer = static_cast<int>(1u << (static_cast<unsigned>(area) & 31u));
    }
    if (auto* ground = terrain->GetComponent<eng::MeshCollider>()) {
        eng::RaycastHit hit;
        // The ray starts 1000 units above the point, so it also finds ground that lies higher than
        // the character. If it misses, the search below uses the point as given.
        if (ground->Raycast(eng::Ray({curPos.x, curPos.y + 1000.f, curPos.z}, {0, -1, 0}), hit))
            curPos = hit.point;
    }
    eng::NavMeshHit sample;
    if (eng::NavMesh::SamplePosition(curPos, sample, kSampleRadius, m_navLayer)) {
        result = sample.position;
        return true;
    }
    eng::Debug::LogError("AdjustPosition failed " + eng::Math::ToString(curPos));
    result = eng::Vector3(0);
    return false;
}

void NavigationComp::AdjustPosition() {
    eng::NavMeshAgent* agent = nav_mesh_agent_.Get();
    if (agent && agent->isOnNavMesh()) return;
    eng::Vector3 result;
    if (!GetAdjustPosition(transform()->GetPosition(), result)) return;
    // A disabled agent cannot warp; it places itself where the object stands once enabled.
    if (!agent || !agent->Warp(result)) transform()->SetPosition(result);
}

void NavigationComp::DoWarp(eng::Vector3 targetPos) {
    // Off the mesh, the object is placed first and then snapped. On it, the agent warps, and a
    // move in progress gets its destination back afterwards, so the character walks on from the
    // new place.
    eng::NavMeshAgent* agent = nav_mesh_agent_.Get();
    if (!agent || !agent->isOnNavMesh()) {
        transform()->SetPosition(targetPos);
        AdjustPosition();
    } else if (!has_destination_) {
        agent->Warp(targetPos);
    } else {
        const eng::Vector3 keep = agent->GetDestination();
        agent->Warp(targetPos);
        if (agent->isOnNavMesh()) agent->SetDestination(keep);
    }
}

// ---- agents and facing

void NavigationComp::SetNavAgent(eng::GameObject* go) {
    if (!go) return;
    auto* agent = go->GetComponent<eng::NavMeshAgent>();
    if (!agent) return;
    // During a turn this component does the rotating, so the old agent gets its own turning back
    // and the new one gives it up. Otherwise both would turn the object.
    if (m_isRotating) {
        if (eng::NavMeshAgent* old = nav_mesh_agent_.Get()) old->updateRotation = true;
        agent->updateRotation = false;
    }
    nav_mesh_agent_ = agent;
}

void NavigationComp::SetRotationTarget(eng::GameObject* go, bool keepRotate) {
    m_keepRotate = keepRotate;
    // A null target is accepted here; the next Update finds no target and ends the turn.
    m_isRotating = true;
    m_rotate_target = go;
    if (!nav_mesh_agent_) InitNavMeshAgent();
    if (eng::NavMeshAgent* agent = nav_mesh_agent_.Get()) agent->updateRotation = false;
}

void NavigationComp::StopRotation() {
    m_isRotating = false;
    m_keepRotate = false;
    m_rotate_target.Reset();
    eStopRotation.Invoke();
    if (eng::NavMeshAgent* agent = nav_mesh_agent_.Get()) agent->updateRotation = true;
}

// ---- dash and size

void NavigationComp::StartDash(eng::Vector3 targetPos, float durationTime) {
    eng::Vector3 snapped;
    // When no surface is found near the target, nothing changes, and a dash already under way goes
    // on.
    if (!GetAdjustPosition(targetPos, snapped)) return;
    // Very short dashes become a single warp, which also keeps StepDash from dividing by a
    // duration of almost zero.
    if (durationTime < 0.001f) {
        DoWarp(snapped);
        return;
    }
    m_isDashing = true;
    m_dashStartPos = (nav_mesh_agent_ ? nav_mesh_agent_->transform() : transform())->GetPosition();
    m_dashTarget = snapped;
    m_dashBeginTime = static_cast<float>(eng::Time::time);
    m_dashDurationTime = durationTime;
}

void NavigationComp::StopDash() {
    // Ending a dash early still puts the character on its target, not at the point reached so far.
    if (m_isDashing) DoWarp(m_dashTarget);
    m_dashBeginTime = 0;
    m_dashDurationTime = 0;
    m_isDashing = false;
}

void NavigationComp::SetScale(float fScaleRate, float fTime) {
    eng::Transform* t = transform();
    const float current = t->GetLocalScale().x;
    // While a change is running, the new rate applies to its target and not to the size reached.
    // From size 1, a rate of 2 over one second aims at 2; halfway, at 1.5, a rate of 0.5 over one
    // second aims at 2 * 0.5 = 1 with a speed of 0.5.
    const float base = m_isScaling ? m_scaleValue : current;
    m_scaleValue = base * fScaleRate;
    if (fTime < 0.01f) {
        t->SetLocalScale(eng::Vector3(m_scaleValue));
        m_isScaling = false;
        NotifyScale();
        return;
    }
    m_isScaling = true;
    // The lower limit on the speed makes even a tiny change finish instead of creeping.
    m_scaleSpeed = std::max(std::abs(m_scaleValue - current) / fTime, 0.1f);
}

void NavigationComp::NotifyScale() {
    if (auto* lua = gameObject()->GetComponent<LuaDataComp>())
        RunScript("ModelUILC_OnModelUpdateScale", {lua->UID});
}

// Returns the component to a fresh state for reuse. The state machine reference, the shared area
// mask and the object's actual scale are left as they are.
void NavigationComp::Reset() {
    // A pooled object keeps its agent; give it its own turning back before forgetting it.
    if (m_isRotating)
        if (eng::NavMeshAgent* agent = nav_mesh_agent_.Get()) agent->updateRotation = true;
    nav_mesh_agent_.Reset();
    eStop.Clear();
    eStopRotation.Clear();
    effect_.Reset();
    m_isRotating = false;
    m_rotate_target.Reset();
    m_keepRotate = false;
    m_isDashing = false;
    m_dashStartPos = eng::Vector3(0);
    m_dashTarget = eng::Vector3(0);
    m_dashBeginTime = 0;
    m_dashDurationTime = 0;
    m_skipDestinationStop = false;
    m_isScaling = false;
    m_scaleValue = 1;
    m_scaleSpeed = 1;
    direction_moving_ = false;
    has_destination_ = false;
    destination_ = eng::Vector3(0);
    m_luaCallbackOnStop.clear();
    rotate_speed = 10;
    run_speed_ = 100;
}

// ---- the frame

void NavigationComp::Update() {
    StepArrival();
    StepFacingRules();
    // Holds for this frame only: attack facing has to ask again each frame, and it must run before
    // the turning step that reads the flag.
    bool smoothRequested = false;
    StepAttackFacing(smoothRequested);
    StepSmoothTurning(smoothRequested);
    StepDash();
    StepScale();
}

void NavigationComp::StepArrival() {
    if (!has_destination_) return;
    // The agent has not moved since the request: the first frame is never tested.
    if (m_skipDestinationStop) {
        m_skipDestinationStop = false;
        return;
    }
    if (!HasArrived()) return;
    Stop();
    // Runs after Stop, so the state machine may start a new move from here. Such a request clears
    // the callback, and the script call below is then skipped.
    if (AvartarStateManager* fsm = m_fsm.Get()) fsm->OnNavArrived();
    if (!m_luaCallbackOnStop.empty()) RunScript(m_luaCallbackOnStop);
}

void NavigationComp::StepFacingRules() {
    if (!m_isRotating) return;
    if (!m_rotate_target) StopRotation();
    AvartarStateManager* fsm = m_fsm.Get();
    if (!fsm) return;
    const eAS state = fsm->current_state_;
    // A kept facing lasts only while the character runs, a one-time facing only while it stands or
    // idles. Any other state ends the turn.
    if (m_keepRotate) {
        if (!InStates(state, {eAS_Run, eAS_HorseRun, eAS_EscortRun})) StopRotation();
    } else if (!InStates(state, {eAS_Stand, eAS_HorseStand, eAS_EscortStand, eAS_Idle})) {
        StopRotation();
    }
}

void NavigationComp::StepAttackFacing(bool& smoothRequested) {
    AvartarStateManager* fsm = m_fsm.Get();
    if (!fsm || !fsm->IsAttacking()) return;
    const schemes::Skill::Item* skill = fsm->GetSkillItem();
    // Only skills with 2 in the first parameter turn the attacker. The fourth one picks the way: 1
    // turns at once, 2 turns step by step.
    if (!skill || skill->damageparameter1() != 2 || skill->damageparameter4() <= 0) return;

    eng::Transform* target = nullptr;
    // The hero's target comes from a script function, which may return a transform or a game
    // object; other characters use the target of their state machine.
    if (gameObject()->CompareTag("Hero")) {
        if (script::LuaFunction f = Helper::GetLuaGetTargetTransformFunc()) {
            const script::LuaValue first = f.Call();
            if (auto* t = first.ToObject<eng::Transform>())
                target = t;
            else if (auto* go = first.ToObject<eng::GameObject>())
                target = go->transform();
        }
    } else {
        target = fsm->target_.Get();
    }
    if (!target) return;

    if (skill->damageparameter4() == 1) {
        eng::Transform* self = transform();
        const eng::Vector3 v = target->GetPosition() - self->GetPosition();
        const float a = eng::Math::Angle(v, self->GetForward());
        const float length = eng::Math::Magnitude(v);
        const float radians = a * eng::Math::Deg2Rad;
        // The skill's hit rectangle in front of the character, shrunk to 80 %.
        const bool outside = a > 90.f ||
                             length * std::abs(std::sin(radians)) > skill->damageparameter2() * 0.5f * 0.8f ||
                             length * std::cos(radians) > skill->damageparameter3() * 0.8f;
        // Height is dropped so that the character stays upright, and a target straight above or
        // below gives no direction to turn to.
        const eng::Vector3 flat(v.x, 0, v.z);
        if (outside && eng::Math::SqrMagnitude(flat) > 0) self->SetRotation(eng::Math::LookRotation(flat));
    } else if (skill->damageparameter4() == 2) {
        // m_isRotating is not set, so this turning lasts only as long as the attack keeps asking
        // for it.
        m_rotate_target = target->gameObject();
        smoothRequested = true;
    }
}

void NavigationComp::StepSmoothTurning(bool requested) {
    bool run = requested;
    if (!run && m_isRotating) {
        AvartarStateManager* fsm = m_fsm.Get();
        run = !fsm || InStates(fsm->current_state_, {eAS_Stand, eAS_Idle, eAS_Run, eAS_HorseStand,
                                                     eAS_HorseRun, eAS_EscortStand, eAS_EscortRun});
    }
    if (!run) return;
    eng::GameObject* target = m_rotate_target.Get();
    if (!target) return;
    eng::Transform* self = transform();
    eng::Vector3 d = target->transform()->GetPosition() - self->GetPosition();
    d.y = 0;
    const eng::Quaternion before = self->GetRotation();
    bool reached = true;  // a target too close to turn to counts as faced
    if (eng::Math::SqrMagnitude(d) > 0.0001f) {
        const eng::Quaternion look = eng::Math::LookRotation(d);
        self->SetRotation(eng::Math::RotateTowards(before, look, kTurnStep));
        // Tests the angle from before this frame's step. From 12 degrees off, the first frame
        // turns 10 and does not count as reached; the next starts at 2, turns the rest and ends
        // the turn.
        reached = eng::Math::Angle(before, look) < kFacingReached;
    }
    if (m_isRotating && !m_keepRotate && reached) StopRotation();
}

void NavigationComp::StepDash() {
    if (!m_isDashing) return;
    const float now = static_cast<float>(eng::Time::time);
    if (now > m_dashBeginTime + m_dashDurationTime) {
        StopDash();
        return;
    }
    const float t = (now - m_dashBeginTime) / m_dashDurationTime;
    // The position follows from the elapsed time, so the frame rate does not change the dash.
    // Begun at 10.0 with a duration of 0.4, it is a quarter of the way at 10.1. Each step goes
    // through DoWarp, which keeps a walk destination alive.
    DoWarp(m_dashStartPos + (m_dashTarget - m_dashStartPos) * t);
}

void NavigationComp::StepScale() {
    if (!m_isScaling) return;
    eng::Transform* t = transform();
    float current = t->GetLocalScale().x;
    const float step = m_scaleSpeed * static_cast<float>(eng::Time::deltaTime);
    if (current < m_scaleValue)
        current = std::min(current + step, m_scaleValue);
    else
        current = std::max(current - step, m_scaleValue);
    t->SetLocalScale(eng::Vector3(current));
    // The exact comparison works because min and max return the target itself once a step would
    // pass it.
    if (current == m_scaleValue) {
        m_scaleValue = 1;
        m_scaleSpeed = 1;
        m_isScaling = false;
    }
    // Scripts hear of every step, including the last one.
    NotifyScale();
}
