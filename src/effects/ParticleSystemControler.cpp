/*
 * Runs an effect instance from spawn to return. Awake collects the particle systems, OnSpawned
 * restarts the clock for pooled reuse, and LateUpdate follows the parent and decides when Finish
 * gives the object back. OnDespawned undoes the scale and drops the parent, so the next user gets
 * the instance in its original size.
 */
#include "src/effects/ParticleSystemControler.hpp"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/pool/Pool.hpp"
#include "engine/render/Renderer.hpp"

namespace {
float Now() {
    return static_cast<float>(eng::Time::time);
}
constexpr float kScaleEpsilon = 0.001f;
}  // namespace

void ParticleSystemControler::Awake() {
    m_fAwakeTime = Now();
    ps_.clear();
    for (eng::ParticleSystem* ps : gameObject()->GetComponentsInChildren<eng::ParticleSystem>(false))
        ps_.emplace_back(ps);
}

void ParticleSystemControler::OnSpawned() {
    keptLogged_ = false;
    // Awake runs once per instance, so a reused one needs a new start time or it would expire at
    // once.
    if (lifeTime > 0) m_fAwakeTime = Now();
    if (!inherit_rotation_) transform()->SetLocalRotation(eng::Math::Identity);
}

void ParticleSystemControler::OnDespawned() {
    // Sizes were multiplied in place, so the inverse restores them: a scale of 2 is undone by 0.5.
    if (std::fabs(m_fParticleScale - 1) >= kScaleEpsilon) ApplyScale(1 / m_fParticleScale);
    m_fParticleScale = 1;
    SetParent(nullptr);
}

void ParticleSystemControler::Pause() {
    for (auto& ps : ps_)
        if (ps) ps->Pause(true);
}

void ParticleSystemControler::Resume() {
    for (auto& ps : ps_)
        if (ps) ps->Play(true);
}

void ParticleSystemControler::InitLevelObject() {
    // Levels are looked for under the first child only, and without "FD_01" the effect has none.
    // Once found they are kept, so repeated calls are cheap.
    if (levelObject1 || transform()->GetChildCount() == 0) return;
    eng::Transform* first = transform()->GetChild(0);
    eng::Transform* fd1 = first->Find("FD_01");
    if (!fd1) return;
    levelObject1 = fd1->gameObject();
    if (eng::Transform* fd2 = first->Find("FD_02")) levelObject2 = fd2->gameObject();
    if (eng::Transform* fd3 = first->Find("FD_03")) levelObject3 = fd3->gameObject();
}

void ParticleSystemControler::OnFpsChanged(float curFPS) {
    if (!levelObject1) return;
    // At 20 frames per second level 2 shows and level 3 is hidden; exactly 15 or 25 already counts
    // as enough.
    const bool show2 = curFPS >= kSkillLevel2Fps;
    const bool show3 = curFPS >= kSkillLevel3Fps;
    if (levelObject2) levelObject2->SetActive(show2);
    if (levelObject3) levelObject3->SetActive(show3);
}

void ParticleSystemControler::SetParent(eng::Transform* parent) {
    parent_ = parent;
    bHasParent = parent != nullptr;
    if (parent && inherit_rotation_)
        transform()->SetRotation(parent->GetRotation() * transform()->GetRotation());
}

void ParticleSystemControler::SetScale(float fScale) {
    if (fScale < kScaleEpsilon || !gameObject()->activeInHierarchy() || std::fabs(fScale - 1) < kScaleEpsilon)
        return;
    // One scale per spawn: a second would multiply the sizes again, while OnDespawned undoes only
    // the factor remembered here.
    if (std::fabs(m_fParticleScale - 1) >= kScaleEpsilon) {
        eng::Debug::LogError("ParticleSystemControler::SetScale 重复设置缩放比例？");
        return;
    }
    m_fParticleScale = fScale;
    ApplyScale(fScale);
}

void ParticleSystemControler::ApplyScale(float factor) {
    // Inactive children are included, so a level hidden now has the right size when it is shown
    // later.
    for (eng::ParticleSystem* ps : gameObject()->GetComponentsInChildren<eng::ParticleSystem>(true)) {
        ps->startSize *= factor;
        if (ps->shape.enabled && ps->shape.shapeType == eng::ParticleSystemShapeType::Box)
            ps->shape.box *= factor;
    }
    for (eng::TrailRenderer* trail : gameObject()->GetComponentsInChildren<eng::TrailRenderer>(true)) {
        trail->startWidth *= factor;
        trail->endWidth *= factor;
    }
}

void ParticleSystemControler::LateUpdate() {
    // bHasParent tells an effect whose parent was destroyed, which must end, from one that never
    // had a parent.
    if (bHasParent && (!parent_ || !parent_->gameObject()->activeInHierarchy())) {
        Finish();
        return;
    }
    if (eng::Transform* parent = parent_.Get()) {
        transform()->SetPosition(parent->GetPosition() + eng::Vector3(0, offsetY_, 0));
        if (inherit_rotation_) transform()->SetRotation(parent->GetRotation());
    }
    // A lifeTime of -0.01 or less matches neither branch, so only the loss of its parent ends such
    // an effect. With no particle systems in ps_, a lifeTime of 0 ends it on the first LateUpdate.
    if (std::fabs(lifeTime) < 0.01f) {
        for (auto& ps : ps_)
            if (ps && ps->IsAlive(false)) return;
        Finish();
    } else if (lifeTime > 0 && Now() - m_fAwakeTime > lifeTime) {
        Finish();
    }
}

void ParticleSystemControler::Finish() {
    // With no pools at all the object is kept, and LateUpdate comes back here each frame;
    // keptLogged_ holds the log to one line.
    if (eng::PoolManager::Count() == 0) {
        if (!keptLogged_) eng::Debug::Log("测试场景不删除特效 " + gameObject()->GetName());
        keptLogged_ = true;
        return;
    }
    eng::GameObject* go = gameObject();
    for (const char* name : {"skillfx", "fx"}) {
        eng::Pool* pool = eng::PoolManager::Find(name);
        if (pool && pool->IsSpawned(go)) {
            pool->Despawn(go);
            return;
        }
    }
    eng::GameObject::Destroy(go);
}
