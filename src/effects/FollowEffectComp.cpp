/*
 * Moves a projectile a step per Update and ends its flight in EndFlight, which shows the impact
 * and clears the state for the next use. Init and InitEx share Begin and differ only in m_nMode
 * and where the target comes from. m_active guards the cycle: Update idles without it, and Begin
 * refuses a new flight while it is set.
 */
#include "src/effects/FollowEffectComp.hpp"

#include <algorithm>

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/pool/Pool.hpp"
#include "src/effects/ParticleSystemControler.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/util/Helper.hpp"

namespace {
float Now() {
    return static_cast<float>(eng::Time::time);
}

// Pools know prefabs by bare name: "a\b/hit" gives "hit", and a path without a separator comes
// back whole.
std::string LastPathPart(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

bool FollowEffectComp::Begin(float fSpeed, float fMinDistance, float fMaxLifeTime) {
    if (m_active) {
        eng::Debug::LogWarning("FollowEffectComp 重复Init");
        return false;
    }
    speed = fSpeed;
    minDistance = fMinDistance;
    maxLifeTime = fMaxLifeTime;
    autoRotate = true;
    isHighPriority = false;
    // The impact is cleared here, so callers name it after Init or InitEx, not before.
    explodeEffectName.clear();
    m_beginTime = m_lastTime = Now();
    m_active = true;
    return true;
}

void FollowEffectComp::Init(eng::Transform* sTarget, float fSpeed, float fMinDistance, float fMaxLifeTime) {
    if (!Begin(fSpeed, fMinDistance, fMaxLifeTime)) return;
    m_nMode = 0;
    m_target = sTarget;
}

void FollowEffectComp::InitEx(float x, float y, float z, float fSpeed, float fMinDistance,
                              float fMaxLifeTime) {
    if (!Begin(fSpeed, fMinDistance, fMaxLifeTime)) return;
    m_nMode = 1;
    m_targetPos = eng::Vector3(x, y, z);
}

void FollowEffectComp::Update() {
    if (!m_active) return;
    const float now = Now();
    // Only mode 0 needs a living target. With a start at 10 s and a maxLifeTime of 3, the flight
    // ends on the first frame past 13 s.
    if ((m_nMode == 0 && !m_target) || now > m_beginTime + maxLifeTime) {
        EndFlight();
        return;
    }
    const eng::Vector3 from = transform()->GetPosition();
    const eng::Vector3 to = m_nMode == 0 ? m_target->GetPosition() : m_targetPos;
    transform()->SetPosition(eng::Math::MoveTowards(from, to, speed * (now - m_lastTime)));
    m_lastTime = now;
    if (autoRotate) {
        eng::Vector3 flat = to - from;
        // Dropping the height keeps the projectile level. Straight above or below the target
        // nothing is left to look along, and the old rotation stays.
        flat.y = 0;
        if (flat != eng::Vector3(0)) transform()->SetRotation(eng::Math::LookRotation(flat, eng::Math::Up));
    }
    // The distance before this frame's move decides.
    if (eng::Math::SqrMagnitude(to - from) <= minDistance * minDistance) EndFlight();
}

void FollowEffectComp::ShowImpact() {
    const std::string name = LastPathPart(explodeEffectName);
    eng::Pool* pool = eng::PoolManager::Find("skillfx");
    if (!pool || !pool->isActiveAndEnabled()) return;
    if (!isHighPriority && pool->SpawnedCount() >= Helper::SkillEffectLimitNum) return;
    eng::GameObject* fx = pool->Spawn(name);
    // The file is read only when the pool has no prefab of this name; if it has one and still
    // spawned nothing, the impact is left out.
    if (!fx && !pool->HasPrefab(name)) {
        auto prefab = HotResManager::ReadFx(explodeEffectName);
        if (!prefab) {
            eng::Debug::LogError("FollowEffectComp LoadEffect 读取特效文件失败 " + explodeEffectName);
            return;
        }
        fx = pool->Spawn(name, prefab->document());
    }
    if (!fx) return;
    auto* control = fx->GetComponent<ParticleSystemControler>();
    if (!control) control = fx->AddComponent<ParticleSystemControler>();
    // InitLevelObject goes first, since OnFpsChanged does nothing until levelObject1 is found.
    // Clearing the parent keeps LateUpdate from moving the effect away from the impact point.
    control->InitLevelObject();
    control->OnFpsChanged(Helper::GetCurFPS());
    control->SetParent(nullptr);
    fx->transform()->SetPosition(transform()->GetPosition());
}

void FollowEffectComp::EndFlight() {
    // The impact needs the name, priority and position, so it comes before the despawn and the
    // reset below.
    if (!explodeEffectName.empty()) ShowImpact();
    if (eng::Pool* fxPool = eng::PoolManager::Find("fx"); fxPool && fxPool->IsSpawned(gameObject()))
        fxPool->Despawn(gameObject());
    speed = minDistance = maxLifeTime = 0;
    autoRotate = isHighPriority = false;
    m_target.Reset();
    explodeEffectName.clear();
    m_active = false;
}
