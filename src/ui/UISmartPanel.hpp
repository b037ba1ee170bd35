#pragma once
// Depth fix-ups for UI made under other UI: the panels (UISmartPanel) or widgets (UISmartWidget)
// of the new hierarchy are lifted above their surroundings at start.
#include "engine/core/Component.hpp"

class UISmartPanel : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "UISmartPanel"; }
    bool is_top_ = false;
    bool is_recursive_ = true;
    int increase_depth_ = 0;

  protected:
    void Start() override;
};

class UISmartWidget : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "UISmartWidget"; }

  protected:
    void Start() override;
};
