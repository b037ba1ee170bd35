#pragma once
// Calls its callback once when its object is destroyed.
#include <functional>
#include <string_view>

#include "engine/core/Component.hpp"

class NcDestroyEvent final : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "NcDestroyEvent"; }
    std::function<void()> onDestroyEvt;

  protected:
    void OnDestroy() override;
};
