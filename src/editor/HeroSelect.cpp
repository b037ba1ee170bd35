/*
 * Turns animation events into sounds and Lua calls. OnMessage picks the handler by message name
 * and unpacks the event; one handler plays a clip on an audio source of the same object, the other
 * runs a Lua function named after the animation.
 */
#include "src/editor/HeroSelect.hpp"

#include <fmt/format.h>

#include "engine/anim/AnimationEvent.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/GameObject.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/script/LuaManager.hpp"

void HeroSelect::PlaySound(const std::string& name, bool loop) {
    eng::AudioSource* source = nullptr;
    // Sources that already hold a clip are left alone, so a new sound does not cut off another.
    // With several free ones the last is taken.
    for (eng::AudioSource* s : gameObject()->GetComponents<eng::AudioSource>())
        if (!s->clip) source = s;
    if (!source) source = gameObject()->AddComponent<eng::AudioSource>();
    source->clip = HotResManager::ReadSound(name);
    source->volume = 1;
    source->rolloffMode = eng::AudioRolloffMode::Linear;
    source->spread = 360;
    source->loop = loop;
    source->playOnAwake = false;
    source->Play();
}

std::string HeroSelect::EndFunctionName(const std::string& animation) {
    // For example, "Attack" gives UIActor.OnAnimationAttackEnd.
    return fmt::format("UIActor.OnAnimation{0}End", animation);
}

void HeroSelect::OnAnimationSound(eng::AnimationEvent* e) {
    if (e) PlaySound(e->stringParameter, e->intParameter > 0);
}

void HeroSelect::OnAnimationEnd(eng::AnimationEvent* e) {
    if (!e) return;
    LuaManager::Instance().RunLuaFunction(EndFunctionName(e->stringParameter));
}

bool HeroSelect::OnMessage(std::string_view name, const eng::MessageArg& arg) {
    if (name != "OnAnimationSound" && name != "OnAnimationEnd") return false;
    eng::Object* const* o = std::get_if<eng::Object*>(&arg);
    // Null when the argument holds no object or another type; the handlers then do nothing, yet
    // the message still counts as handled.
    auto* e = o ? dynamic_cast<eng::AnimationEvent*>(*o) : nullptr;
    if (name == "OnAnimationSound")
        OnAnimationSound(e);
    else
        OnAnimationEnd(e);
    return true;
}
