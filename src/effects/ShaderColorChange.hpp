#pragma once
// The hit flash: while enabled, the characters' "Custom/TextureColor" materials get an added
// colour; after mMaxLife seconds the component switches itself off and the colour goes back to
// black (nothing added).
#include <string_view>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"

class ShaderColorChange final : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "ShaderColorChange"; }

    float mMaxLife = 0.1f;  ///< seconds of game time
    eng::Color mColor{0.5f, 0.5f, 0.5f, 0.5f};

    static constexpr const char* kShader = "Custom/TextureColor";
    static constexpr const char* kProperty = "_ColorAddictive";

    // Scripts call these by name to restart a flash.
    void OnEnable() override;
    void OnDisable() override;

  protected:
    void Update() override;

  private:
    void Apply(eng::Color c);

    float mCurrentLife = 0;
    eng::Color mBlack{0, 0, 0, 0};
};
