#pragma once
// Tints the "Custom/TextureColor" materials of a model. A renderer with another shader switches
// the component off.
#include <string_view>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"

class TextureColor final : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "TextureColor"; }

    void SetColor(eng::Color c);
    eng::Color GetOriginalColor() const { return color_original_; }
    eng::Color GetColor() const { return color_dst_; }

  protected:
    void Start() override;

  private:
    eng::Color color_original_{1, 1, 1, 1};
    eng::Color color_dst_{1, 1, 1, 1};
};
