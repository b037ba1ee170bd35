/*
 * Adds the components a monster lacks and writes the agent settings that the hero and other
 * players use too. Those two set a speed on the returned agent; the monster does not.
 */
#include "src/navigation/MonsterComp.hpp"

#include "engine/audio/AudioSource.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "src/actions/AvartarStateManager.hpp"
#include "src/navigation/NavigationComp.hpp"

namespace character_setup {

eng::NavMeshAgent& SharedAgentSettings(eng::GameObject& go) {
    auto* agent = go.GetComponent<eng::NavMeshAgent>();
    if (!agent) agent = go.AddComponent<eng::NavMeshAgent>();
    agent->radius = 0;
    agent->stoppingDistance = 0.1f;
    agent->acceleration = 300;
    agent->angularSpeed = 1200;
    return *agent;
}

}  // namespace character_setup

void MonsterComp::OnEnable() {
    eng::GameObject& go = *gameObject();
    // Only a source added here is silenced; one that was already on the object keeps its own flag.
    if (!go.GetComponent<eng::AudioSource>()) go.AddComponent<eng::AudioSource>()->playOnAwake = false;
    if (!go.GetComponent<NavigationComp>()) go.AddComponent<NavigationComp>();
    character_setup::SharedAgentSettings(go);
    if (!go.GetComponent<AvartarStateManager>()) go.AddComponent<AvartarStateManager>();
}
