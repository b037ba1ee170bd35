#pragma once
// Turns a bare character object into another player's character: as a monster, but the sound
// source never plays on its own and the agent runs at the players' speed.
#include <string_view>

#include "engine/core/Component.hpp"

class DummyComp : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "DummyComp"; }
    /// Public: the scripts run the set-up directly.
    void OnEnable() override;
};
