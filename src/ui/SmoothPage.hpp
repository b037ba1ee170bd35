#pragma once
// Page-wise smooth scrolling of a scroll view whose children are pages.
#include <utility>
#include <vector>

#include "engine/core/Component.hpp"

namespace eng {
class UIScrollView;
}

class SmoothPage : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "SmoothPage"; }
    void PageDown();
    void PageUp();
    void FirstPage();
    /// Reads the pages (children) and goes to the first.
    void Collect();

    int current_page() const { return current_page_; }
    float to_amount() const { return to_amount_; }
    bool moving() const { return moving_; }

  protected:
    void Start() override { Collect(); }
    void Update() override;

  private:
    void Move();
    bool Horizontal() const;
    eng::Ref<eng::Transform> transform_;
    std::vector<std::pair<eng::Ref<eng::Transform>, int>> pages_;
    eng::Ref<eng::UIScrollView> scroll_view_;
    int content_length_ = 468;
    int current_page_ = 0;
    float to_amount_ = 0;
    bool moving_ = false;
};
