#include "src/ui/UISpringBack.hpp"

#include <cmath>

#include "engine/core/GameObject.hpp"
#include "engine/ui/UITweens.hpp"

void UISpringBack::Awake() {
    switch_ = next_ = finished_ = false;
    tween_ = gameObject()->GetComponent<eng::TweenScale>();
    Listen();
}

void UISpringBack::Listen() {
    if (!tween_) return;
    eng::Ref<UISpringBack> self(this);
    tween_->SetOnFinished([self] {
        if (UISpringBack* s = self.Get()) s->OnTweenFinished();
    });
}

void UISpringBack::OnTweenFinished() {
    switch_ = !switch_;
    const eng::Vector3 from = tween_->from, to = tween_->to;
    if (switch_) {
        --back_times_;
        tween_->from = to;
        tween_->to = to + (from - to) * 0.5f;
    } else {
        tween_->from = to;
        tween_->to = from;
    }
    const eng::Vector3 d = glm::abs(tween_->to - tween_->from);
    if (back_times_ != 0 && (d.x >= 0.01f || d.y >= 0.01f || d.z >= 0.01f))
        next_ = true;
    else
        finished_ = true;
}

void UISpringBack::LateUpdate() {
    if (!next_ || finished_ || !tween_) return;
    next_ = false;
    Listen();
    tween_->ResetToBeginning();
    tween_->PlayForward();
}
