#pragma once
// Page snapping of a horizontal scroll view: a swipe longer than mTriggerDistance screen pixels
// turns one page, and the panel springs to it.
#include <functional>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"

namespace eng {
class UIPanel;
class UIScrollView;
}  // namespace eng

class UIDragPageScrollView : public eng::Behaviour {
  public:
    using OnPageChange = std::function<void(int)>;
    std::string_view GetKindName() const override { return "UIDragPageScrollView"; }

    int mMinPage = 1;
    int mMaxPage = 6;
    int mCurrentPage = 1;
    int mPageWidth = 432;
    int mTriggerDistance = 50;
    OnPageChange onPageChange;

    /// A page-controlled element of the view was pressed or released by the current touch.
    void OnItemPressed(bool pressed);
    bool OnMessage(std::string_view name, const eng::MessageArg& arg) override;

  protected:
    void Awake() override;
    void Start() override { MarkElements(); }

  private:
    void MarkElements();
    eng::Ref<eng::UIScrollView> scroll_view_;
    eng::Ref<eng::UIPanel> panel_;
    int press_id_ = -1000;
    int release_id_ = -1000;
    eng::Vector2 start_pos_{0};
    eng::Vector2 end_pos_{0};
    eng::Vector3 panel_start_{0};
};
