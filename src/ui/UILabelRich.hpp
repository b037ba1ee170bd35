#pragma once
// A label whose text is formatted by the scripts ("UIRichText.ParseRichTag") and whose
// [url=kind:value] links are reported back to them ("UIRichText.OnClickRichTextUrl").
#include <string>

#include "engine/ui/UIWidgets.hpp"

namespace eng {
class UIEventListener;
}

class UILabelRich : public eng::UILabel {
  public:
    std::string_view GetKindName() const override { return "UILabelRich"; }
    /// Formats through the script function; empty text when it is missing or misbehaves.
    void SetText(std::string value) override;
    /// The link address under a world point; empty when none.
    std::string GetLinkAtPosition(eng::Vector3 worldPos) const;
    void OnClick();

  protected:
    void Awake() override;

  private:
    eng::Ref<eng::UIEventListener> listener_;
};
