/*
 * Gives action states their default behaviour and the pooled effects they share. Attack requests
 * pass to the manager only once Interrupted is set, while a move order goes to the navigation
 * agent first and changes state only if accepted. Effects are spawned from one of two pools,
 * placed on a bone or at the character, and remembered with the serial of their spawn so that a
 * reused object is not returned by mistake. Create must run first, since most operations go
 * through m_asm or gameObject.
 */
#include "src/actions/AvartarStateBase.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/pool/Pool.hpp"
#include "src/actions/ActionPartners.hpp"
#include "src/actions/AvartarStateManager.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/util/Helper.hpp"

namespace {

const char* const kSkillPool = "skillfx";
const char* const kEffectPool = "fx";

/// Depth first from `t` itself, children in order; the first object of that name.
eng::Transform* FindChild(eng::Transform* t, std::string_view name) {
    if (!t) return nullptr;
    if (t->gameObject()->GetName() == name) return t;
    for (eng::Transform* child : t->Children())
        if (eng::Transform* found = FindChild(child, name)) return found;
    return nullptr;
}

// Clears the reference whether or not anything was despawned, so a repeated call does nothing.
void ReturnToPool(SpawnedEffect& fx, const char* poolName) {
    eng::GameObject* go = fx.Get();
    // Only this spawn goes back: once the pool reused the object, it belongs to someone else.
    if (go && go->activeSelf())
        if (eng::Pool* pool = eng::PoolManager::Find(poolName); pool && pool->SpawnSerial(go) == fx.serial)
            pool->Despawn(go);
    fx = {};
}

}  // namespace

// ---- hooks of the other parts

std::shared_ptr<eng::PrefabAsset> ActionHooks::ReadFx(std::string_view name) {
    // A hook that is set replaces the resource manager entirely: its null result is not retried
    // there.
    return readFx ? readFx(name) : HotResManager::ReadFx(name);
}

std::shared_ptr<eng::AudioClip> ActionHooks::ReadSound(std::string_view name) {
    return readSound ? readSound(name) : HotResManager::ReadSound(name);
}

// ---- base behaviour

void AvartarStateBase::Create(AvartarStateManager* owner, std::int32_t) {
    m_asm = owner;
    gameObject = owner ? owner->Owner() : nullptr;
}

// Re-arms the interrupt gate before playing: until the flag is set again, the default attack
// requests below return false.
void AvartarStateBase::OnEnable() {
    Interrupted = false;
    PlayAnimation();
}

bool AvartarStateBase::OnApplyCombo() {
    return Interrupted ? m_asm->GotoState(eAS_Combo1) : false;
}

bool AvartarStateBase::OnApplyGeneralAttack(std::int32_t skillID) {
    return Interrupted ? m_asm->GotoGeneralState(skillID) : false;
}

bool AvartarStateBase::OnApplyVocationAttack(eAS e) {
    return Interrupted ? m_asm->GotoState(e) : false;
}

bool AvartarStateBase::OnSetNavDestination(eng::Vector3 dst) {
    // The agent is asked first, so a refused destination leaves the state untouched. GotoState's
    // answer is ignored because it is false when the character already runs, and the order still
    // counts as accepted.
    if (!SendToAgent(dst)) return false;
    m_asm->GotoState(eAS_Run);
    return true;
}

void AvartarStateBase::OnNavArrived() {
    m_asm->GotoState(eAS_Stand);
}

bool AvartarStateBase::SetStateAnimation(const std::string& strAnimation) {
    animation_ = strAnimation;
    return true;
}

bool AvartarStateBase::OnSetNavDestinaionSkill(eng::Vector3 dst) {
    if (!skill_item_) return false;
    // Being interrupted is enough to cancel into Run even when the skill itself does not allow it.
    // This object stays valid after the transition because the manager keeps its states, so m_asm
    // can still be used below.
    if (skill_item_->stopbyrun() || Interrupted) {
        m_asm->GotoState(eAS_Run);
    } else if (!skill_item_->canmove()) {
        return false;
    }
    m_asm->SetAgentDestination(dst);
    return true;
}

bool AvartarStateBase::IsKind(std::string_view tag) const {
    return gameObject && gameObject->CompareTag(tag);
}

bool AvartarStateBase::EffectsPaused() const {
    // The first flag silences all three kinds, the second only Dummy characters.
    if (Helper::tPauseEffect_ && (IsKind("Hero") || IsKind("Dummy") || IsKind("Monster"))) return true;
    return Helper::tPauseOtherEffect_ && IsKind("Dummy");
}

bool AvartarStateBase::SendToAgent(eng::Vector3 dst) const {
    return m_asm->SetAgentDestination(dst);
}

// ---- presentation

void AvartarStateBase::PlayAnimation() {
    if (m_asm && m_asm->Owner()) m_asm->PlayAnimation(animation_);
}

SpawnedEffect AvartarStateBase::LoadEffect(std::string_view f, std::string_view bone, bool poolType) {
    if (f.empty() || f == "0" || !gameObject) return {};
    // The pool knows effects by bare file name, so both slash styles are accepted and folders are
    // cut off: "a\b\hit01" becomes "a/b/hit01" and then "hit01".
    std::string path(f);
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

    eng::Pool* pool = eng::PoolManager::Find(poolType ? kSkillPool : kEffectPool);
    if (!pool || !pool->isActiveAndEnabled()) return {};
    // The limit counts everything the pool has out, not this character's share: at a limit of 20
    // with 20 spawned, the next request from a non-Hero gets nothing.
    const int limit = poolType ? Helper::SkillEffectLimitNum : Helper::NormalEffectLimitNum;
    // The hero's own effects are never held back.
    if (!IsKind("Hero") && pool->SpawnedCount() >= limit) return {};

    eng::GameObject* fx = nullptr;
    if (pool->HasPrefab(name)) {
        fx = pool->Spawn(name);
    } else {
        // The asset is read only when the pool has no prefab of that name; its document then goes
        // to Spawn along with the name.
        auto prefab = ActionHooks::ReadFx(name);
        if (!prefab) {
            eng::Debug::LogError("LoadEffect 读取特效文件失败 " + std::string(f));
            return {};
        }
        fx = pool->Spawn(name, prefab->document());
    }
    if (!fx) return {};

    // Stays null for an empty bone, for "world" and for a bone name that is not found; all three
    // end up at the character's own position below.
    eng::Transform* attach = nullptr;
    if (bone == "root")
        attach = gameObject->transform();
    else if (!bone.empty() && bone != "world")
        attach = FindChild(gameObject->transform(), bone);

    auto* control = fx->GetComponent<ActionEffectControl>();
    if (!control && eng::TypeRegistry::Instance().Find(ActionHooks::effectControlType))
        control = dynamic_cast<ActionEffectControl*>(fx->AddComponent(ActionHooks::effectControlType));
    if (control) {
        control->InitLevelObject();
        control->OnFpsChanged(ActionHooks::CurrentFps());
        control->SetParent(attach);
    } else if (attach) {
        // Without a controller to follow the bone, the effect at least starts there.
        fx->transform()->SetPosition(attach->GetPosition());
        fx->transform()->SetRotation(attach->GetRotation());
    }
    if (!attach) {
        fx->transform()->SetPosition(gameObject->transform()->GetPosition());
        fx->transform()->SetRotation(gameObject->transform()->GetLocalRotation());
    }
    // The serial is taken from the live spawn; ReturnToPool compares it later to tell this use of
    // the object from a later one.
    return SpawnedEffect{fx, pool->SpawnSerial(fx)};
}

void AvartarStateBase::LoadAttackEffect() {
    if (!skill_item_) return;
    // The old pair goes back before the handles are overwritten, otherwise it could no longer be
    // returned. This also comes before the pause test, so pausing still removes effects already
    // showing.
    DestroyAttackEffect();
    if (EffectsPaused()) return;
    attack_effect_ = LoadEffect(skill_item_->attackeffect(), skill_item_->attackeffectbone(), true);
    attack_effect2_ = LoadEffect(skill_item_->attackeffect2(), skill_item_->attackeffectbone2(), true);
    for (SpawnedEffect* fx : {&attack_effect_, &attack_effect2_})
        if (*fx)
            if (auto* control = fx->Get()->GetComponent<ActionEffectControl>())
                control->SetScale(m_asm->attackEffectScale);
}

void AvartarStateBase::DestroyAttackEffect() {
    ReturnToPool(attack_effect_, kSkillPool);
    ReturnToPool(attack_effect2_, kSkillPool);
}

void AvartarStateBase::LoadBeHitEffect(const schemes::Skill::Item* row) {
    if (!row) return;
    // With cast effect type 1, only the effect named exactly "behit" is shown.
    if (row->casteffecttype() == 1 && row->behiteffect() != "behit") return;
    if (EffectsPaused()) return;
    // The handle is not kept, so DestroyAttackEffect does not touch hit effects.
    LoadEffect(row->behiteffect(), "Bip001 Spine1", false);
}
