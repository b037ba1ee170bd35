/*
 * Completes the object with whatever it lacks each time it is enabled, then writes the agent
 * settings again with a speed of 5.5.
 */
#include "src/navigation/DummyComp.hpp"

#include "engine/audio/AudioSource.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "src/actions/AvartarStateManager.hpp"
#include "src/navigation/MonsterComp.hpp"
#include "src/navigation/NavigationComp.hpp"

void DummyComp::OnEnable() {
    eng::GameObject& go = *gameObject();
    auto* sound = go.GetComponent<eng::AudioSource>();
    // The pointer is kept because the flag below is also cleared on a source that was already
    // there.
    if (!sound) sound = go.AddComponent<eng::AudioSource>();
    if (!go.GetComponent<NavigationComp>()) go.AddComponent<NavigationComp>();
    character_setup::SharedAgentSettings(go).speed = 5.5f;
    if (!go.GetComponent<AvartarStateManager>()) go.AddComponent<AvartarStateManager>();
    // Other players' footsteps are played by their states, never on activation.
    sound->playOnAwake = false;
}
