// The presentation side of the state machine: animations on every controller and on the event
// simulator, fight sounds near the hero, the shake and sound events, effects for scripts.
#include <nlohmann/json.hpp>

#include "engine/anim/Animator.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/pool/Pool.hpp"
#include "engine/render/Camera.hpp"
#include "src/actions/ActionPartners.hpp"
#include "src/actions/AnimationEventSimulator.hpp"
#include "src/actions/AvartarStateManager.hpp"
#include "src/util/Helper.hpp"

namespace {

// Fallback for when no shakeCamera hook is installed. The component is found by its registered
// name and its fields are written through the type registry, so this code needs no header of the
// shake class. A hero without the component gets no shake, and a field name the registry doesn't
// know is skipped silently.
void DefaultShake(eng::GameObject& hero, float range, float seconds) {
    auto* shake = dynamic_cast<eng::Behaviour*>(hero.GetComponent("ShakeCameraSphereComp"));
    if (!shake) return;
    const eng::TypeInfo* type = shake->GetTypeInfo();
    if (type)
        for (auto [field, value] : {std::pair{"range_", range}, std::pair{"time_", seconds}})
            if (const auto* set = type->FindField(field)) (*set)(*shake, nlohmann::json(value));
    // Off and on again restarts the shake.
    shake->SetEnabled(false);
    shake->SetEnabled(true);
}

}  // namespace

// Rebuilds the list from scratch. Call it again after controllers are added below this object:
// PlayAnimation drops destroyed entries but does not look for new ones while the list has entries.
void AvartarStateManager::UpdateAnimator() {
    animators.clear();
    for (eng::Animator* a : gameObject()->GetComponentsInChildren<eng::Animator>(true))
        animators.emplace_back(a);
    animatorsCollected_ = true;
}

void AvartarStateManager::PlayAnimation() {
    if (AvartarStateBase* s = CurrentState()) PlayAnimation(s->animation_);
}

void AvartarStateManager::PlayAnimation(std::string_view animation_name) {
    // An empty collection is treated like a missing one, so both cases use the single-controller
    // lookup below.
    if (animatorsCollected_ && !animators.empty()) {
        // Controllers destroyed since the last collection drop out as they are met.
        std::erase_if(animators, [](const eng::Ref<eng::Animator>& a) { return !a; });
        for (const auto& ref : animators) {
            eng::Animator* a = ref.Get();
            // A controller that is inactive, has no controller asset or lacks this state on layer
            // 0 is passed over, so one name can be sent to all parts of a character.
            if (a->gameObject()->activeInHierarchy() && a->GetController() && a->HasState(0, animation_name))
                a->Play(animation_name, 0, 0);
        }
    } else if (auto* a = gameObject()->GetComponentInChildren<eng::Animator>()) {
        a->Play(animation_name, 0, 0);
    }
    // The simulator is looked up on first use and then remembered. It gets the name even when no
    // controller accepted it.
    if (!m_aes) m_aes = gameObject()->GetComponent<AnimationEventSimulator>();
    if (AnimationEventSimulator* aes = m_aes.Get()) aes->Play(animation_name);
}

void AvartarStateManager::PlaySound(std::string_view strSoundFile) {
    if (Helper::bPauseFightSound) return;
    if (eng::GameObject* hero = Helper::GetHero()) {
        // A configured range of 0 means the default of 15. Without a hero the distance test is
        // skipped altogether.
        const float range = Helper::fFightSoundRange == 0 ? 15.f : Helper::fFightSoundRange;
        const eng::Vector3 d = hero->transform()->GetPosition() - transform()->GetPosition();
        // Squares are compared to avoid a root: with range 15, an offset of (9, 0, 12) gives 225,
        // which is not above 225, so the sound still plays.
        if (glm::dot(d, d) > range * range) return;
    }
    auto* source = gameObject()->GetComponent<eng::AudioSource>();
    if (!source) return;
    // Read only after the cheap checks, so muted or distant sounds never reach the loader.
    auto clip = ActionHooks::ReadSound(strSoundFile);
    if (!clip) return;
    source->clip = std::move(clip);
    source->volume = 1;
    source->rolloffMode = eng::AudioRolloffMode::Linear;
    source->spread = 360;
    source->loop = false;
    source->Play();
}

// The current state does the loading; without one the result is null.
eng::GameObject* AvartarStateManager::LoadEffect(std::string_view f, std::string_view bone) {
    AvartarStateBase* s = CurrentState();
    return s ? s->LoadEffect(f, bone, false).Get() : nullptr;
}

// Only an object that the "fx" pool reports as spawned is given back; anything else is left as it
// is.
void AvartarStateManager::DestoryEffect(eng::GameObject* fx) {
    if (eng::Pool* pool = eng::PoolManager::Find("fx"); pool && pool->IsSpawned(fx)) pool->Despawn(fx);
}

// Only heroes and monsters shake the camera, and it is the hero's shake component that runs,
// whoever raised the event. An absent followCameraHasTarget hook counts as permission. An int
// parameter of 5000 gives 0.5 s, and the float parameter is the range.
void AvartarStateManager::OnAnimationShake(eng::AnimationEvent* e) {
    if (!e || !(IsKind("Hero") || IsKind("Monster"))) return;
    eng::GameObject* hero = Helper::GetHero();
    if (!hero || !eng::Camera::main()) return;
    if (ActionHooks::followCameraHasTarget && !ActionHooks::followCameraHasTarget()) return;
    // The int parameter counts units of 0.0001 s.
    const float seconds = static_cast<float>(e->intParameter) * 0.0001f;
    if (ActionHooks::shakeCamera)
        ActionHooks::shakeCamera(*hero, e->floatParameter, seconds);
    else
        DefaultShake(*hero, e->floatParameter, seconds);
}

// The string "0" means no sound, just as an empty one does.
void AvartarStateManager::OnAnimationSound(eng::AnimationEvent* e) {
    if (e && !e->stringParameter.empty() && e->stringParameter != "0") PlaySound(e->stringParameter);
}

void AvartarStateManager::OnAnimationDie(eng::AnimationEvent* e) {
    if (e && !e->stringParameter.empty()) PlaySound(e->stringParameter);
}

void AvartarStateManager::OnAnimationDash(eng::AnimationEvent*) {}
