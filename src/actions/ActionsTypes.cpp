/*
 * Fills the engine's type registry so that action components, their animation event handlers and
 * some of their fields can be looked up by string. The engine's own groups are registered at each
 * call, before a lookup decides whether the rest still has to be done.
 */
#include "src/actions/ActionsTypes.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/pool/Pool.hpp"
#include "engine/render/ImageEffects.hpp"
#include "src/actions/AnimationEventSimulator.hpp"
#include "src/actions/AvartarStateManager.hpp"

void RegisterActionsTypes() {
    eng::RegisterAnimationTypes();
    eng::RegisterAudioTypes();
    eng::RegisterPoolTypes();
    eng::RegisterImageEffectTypes();
    auto& registry = eng::TypeRegistry::Instance();
    // This name is the first one registered below, so finding it means that an earlier call
    // already got past this point, and the block is not repeated.
    if (registry.Find("AvartarStateManager")) return;
    eng::TypeInfo& manager = registry.Register<AvartarStateManager>("AvartarStateManager");
    // The keys are plain strings: renaming a handler leaves its key unchanged, and both must be
    // kept in step by hand.
    manager.messages["OnAnimationEnd"] = eng::MessageOf(&AvartarStateManager::OnAnimationEnd);
    manager.messages["OnAnimationHit"] = eng::MessageOf(&AvartarStateManager::OnAnimationHit);
    manager.messages["OnAnimationInterrupted"] = eng::MessageOf(&AvartarStateManager::OnAnimationInterrupted);
    manager.messages["OnAnimationShake"] = eng::MessageOf(&AvartarStateManager::OnAnimationShake);
    manager.messages["OnAnimationSound"] = eng::MessageOf(&AvartarStateManager::OnAnimationSound);
    manager.messages["OnAnimationDie"] = eng::MessageOf(&AvartarStateManager::OnAnimationDie);
    manager.messages["OnAnimationDash"] = eng::MessageOf(&AvartarStateManager::OnAnimationDash);
    manager.fields["attackEffectScale"] = eng::FieldOf(&AvartarStateManager::attackEffectScale);
    manager.fields["useEquipSkill"] = eng::FieldOf(&AvartarStateManager::useEquipSkill);
    registry.Register<AnimationEventSimulator>("AnimationEventSimulator");
    eng::TypeInfo& debug = registry.Register<SkillDebug>("SkillDebug");
    debug.fields["type"] = eng::FieldOf(&SkillDebug::type);
    debug.fields["skill_radius_"] = eng::FieldOf(&SkillDebug::skill_radius_);
}
