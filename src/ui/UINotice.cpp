#include "src/ui/UINotice.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/device/Application.hpp"
#include "engine/physics/PrimitiveColliders.hpp"
#include "engine/ui/UIEvents.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace {
eng::GameObject* Child(eng::Transform* t, std::string_view path) {
    eng::Transform* c = t->Find(path);
    return c ? c->gameObject() : nullptr;
}
}  // namespace

void UINotice::Awake() {
    eng::Transform* t = transform();
    if (eng::GameObject* label = Child(t, "BG/LabelPanel/Label")) {
        mNoticeLabel = label->GetComponent<eng::UILabel>();
        mDragLabelColider = label->GetComponent<eng::BoxCollider>();
    }
    if (eng::GameObject* panel = Child(t, "BG/LabelPanel")) mLabelPanel = panel->GetComponent<eng::UIPanel>();
    mNoticeMain = Child(t, "BG");
    mCloseBtn = Child(t, "BG/Close");
    mGuideBtn = Child(t, "GuideIcon");

    eng::Ref<UINotice> self(this);
    if (mCloseBtn)
        eng::UIEventListener::Get(mCloseBtn.Get())->onClick = [self](eng::GameObject*) {
            if (UINotice* n = self.Get(); n && n->mNoticeMain) n->mNoticeMain->SetActive(false);
        };
    if (mNoticeLabel)
        eng::UIEventListener::Get(mNoticeLabel->gameObject())->onClick = [self](eng::GameObject*) {
            UINotice* n = self.Get();
            if (!n || !n->mNoticeLabel) return;
            std::string url = n->mNoticeLabel->GetUrlAtPosition(eng::UICamera::lastWorldPosition);
            if (!url.empty()) eng::Application::OpenURL(std::move(url));
        };
    if (mGuideBtn)
        eng::UIEventListener::Get(mGuideBtn.Get())->onClick = [self](eng::GameObject*) {
            UINotice* n = self.Get();
            if (!n || !n->mNoticeMain) return;
            n->mNoticeMain->SetActive(!n->mNoticeMain->activeSelf());
            n->CheckSize();
        };
}

void UINotice::SetNoticeLabel(std::string str) {
    std::string out;
    out.reserve(str.size());
    for (std::size_t i = 0; i < str.size(); ++i) {
        // A backslash followed by n becomes one line break, so the four characters a, \, n, b come
        // out as three. A backslash at the very end or before another character is kept.
        if (str[i] == '\\' && i + 1 < str.size() && str[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += str[i];
        }
    }
    if (mNoticeLabel) mNoticeLabel->SetText(std::move(out));
    CheckSize();
}

void UINotice::CheckSize() {
    if (!mDragLabelColider) return;
    // A height of exactly 330 already counts as tall enough to drag.
    if (mDragLabelColider->size.y < 330) {
        mDragLabelColider->SetEnabled(false);
        return;
    }
    mDragLabelColider->SetEnabled(true);
    // The centre is half the width, so the collider spans x from 0 to 612 from the label's origin.
    mDragLabelColider->center.x = 306;
    mDragLabelColider->size.x = 612;
}
