#pragma once
// A blob shadow that follows its master after everything has moved.
#include <string_view>

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"

class Shadow final : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "Shadow"; }

    eng::Ref<eng::GameObject> master_;
    eng::Vector3 offset_{0, 0.5f, 0};

  protected:
    void LateUpdate() override;
};
