#pragma once
// Scrolls the main texture of the renderer on the same object along u.
#include <string_view>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"

class UVFlow final : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "UVFlow"; }

    float scrollSpeed = 0.005f;  ///< texture units per second
    eng::Vector2 GetOffset() const { return uv_; }

  protected:
    void Update() override;

  private:
    eng::Vector2 uv_{0};
};
