#pragma once
// The notice board popup: a scrollable label whose links open in the browser, a close button and
// a guide icon that shows and hides the board.
#include <string>

#include "engine/core/Component.hpp"

namespace eng {
class BoxCollider;
class GameObject;
class UILabel;
class UIPanel;
}  // namespace eng

class UINotice : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "UINotice"; }
    /// "\n" written as two characters becomes a line break.
    void SetNoticeLabel(std::string str);
    /// Dragging only pays when the text is taller than the view.
    void CheckSize();

    eng::Ref<eng::UILabel> mNoticeLabel;
    eng::Ref<eng::BoxCollider> mDragLabelColider;
    eng::Ref<eng::UIPanel> mLabelPanel;
    eng::Ref<eng::GameObject> mCloseBtn;
    eng::Ref<eng::GameObject> mGuideBtn;
    eng::Ref<eng::GameObject> mNoticeMain;

  protected:
    void Awake() override;
};
