#pragma once
// Tap to pick a world object: takes over the model's box collider as a trigger on its own object
// and reports a tap to the scripts ("AIModule.OnPick" with the owner's script id).
#include <string>
#include <string_view>

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"

class PickComp final : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "PickComp"; }

    void AddPick(eng::GameObject* go);
    void Reset() { m_uidSelf.clear(); }
    /// A tap on the object's collider.
    void OnClick();

    const std::string& GetUid() const { return m_uidSelf; }
    bool IsListening() const { return listening_; }

  private:
    std::string m_uidSelf;
    bool listening_ = false;  // taps count only once AddPick has set the collider up
};
