#pragma once
// The selection frame of the map editor: a sprite sized and placed over a scene object's
// on-screen bounds, coloured by its state, with a marker for the current object.
#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"

namespace eng {
class UISprite;
}

class UISelectOnPlace : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "UISelectOnPlace"; }
    void RePosition(eng::Transform* selectTrans);
    void SetSelect(eng::Transform* selectTrans, bool isSelect, bool isCurrent, int batch, bool isTrigger);
    /// The frame colour for a state.
    static eng::Color SelectColor(bool isSelect, int batch, bool isTrigger);

    eng::Ref<eng::UISprite> select_sprite_;
    eng::Ref<eng::UISprite> current_sprite_;
    /// Colour of the frame (the toolkit keeps no colour of its own on widgets).
    eng::Color color{1, 1, 1, 1};

  protected:
    void Awake() override;
};
