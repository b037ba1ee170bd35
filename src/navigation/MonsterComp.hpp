#pragma once
// Turns a bare character object into a monster: a sound source, navigation, agent settings (its
// speed stays the template's) and the action state machine. Runs on every enable; only the agent
// settings are written again.
#include <string_view>

#include "engine/core/Component.hpp"

namespace eng {
class NavMeshAgent;
}

class MonsterComp : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "MonsterComp"; }
    /// Public: the scripts run the set-up directly.
    void OnEnable() override;
};

namespace character_setup {

/// The agent of the object, added when missing, with the settings every character kind shares
/// (radius 0, stopping distance 0.1, acceleration 300, angular speed 1200).
eng::NavMeshAgent& SharedAgentSettings(eng::GameObject& go);

}  // namespace character_setup
