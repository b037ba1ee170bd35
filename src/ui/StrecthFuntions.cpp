#include "src/ui/StrecthFuntions.hpp"

#include <algorithm>

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/ui/UIEvents.hpp"
#include "engine/ui/UIWidgets.hpp"

void StrecthFuntions::Start() {
    if (funtions_trans_)
        for (eng::Transform* child : funtions_trans_->Children())
            function_info_list_.push_back({child, child->GetLocalPosition()});
    eng::Ref<StrecthFuntions> self(this);
    if (in_btn_object_)
        eng::UIEventListener::Get(in_btn_object_.Get())->onClick = [self](eng::GameObject*) {
            if (auto* s = self.Get()) s->StrecthIn();
        };
    if (out_btn_object_)
        eng::UIEventListener::Get(out_btn_object_.Get())->onClick = [self](eng::GameObject*) {
            if (auto* s = self.Get()) s->StrecthOut();
        };
    if (btn_object_ && btn_object_ != in_btn_object_ && btn_object_ != out_btn_object_)
        eng::UIEventListener::Get(btn_object_.Get())->onClick = [self](eng::GameObject*) {
            if (auto* s = self.Get()) s->Toggle();
        };
    if (strecth_in_ <= 0) {
        strecth_status_ = StrecthStatus_Ined;
        StrecthOut();
    } else {
        strecth_status_ = StrecthStatus_Outed;
        StrecthIn();
    }
}

void StrecthFuntions::StrecthIn() {
    if (strecth_status_ != StrecthStatus_Outed) return;
    if (in_btn_object_) in_btn_object_->SetActive(false);
    if (out_btn_object_) out_btn_object_->SetActive(true);
    strecth_status_ = StrecthStatus_Ining;
}

void StrecthFuntions::StrecthOut() {
    if (strecth_status_ != StrecthStatus_Ined) return;
    if (out_btn_object_) out_btn_object_->SetActive(false);
    if (in_btn_object_) in_btn_object_->SetActive(true);
    for (const FunctionInfo& f : function_info_list_) {
        if (!f.fun_transform) continue;  // a button destroyed by a script is gone from the bar
        f.fun_transform->gameObject()->SetActive(true);
        for (eng::UIWidget* w : f.fun_transform->gameObject()->GetComponentsInChildren<eng::UIWidget>(true))
            w->alpha = 1;
    }
    strecth_status_ = StrecthStatus_Outing;
}

void StrecthFuntions::Toggle() {
    if (strecth_status_ == StrecthStatus_Ined)
        StrecthOut();
    else if (strecth_status_ == StrecthStatus_Outed)
        StrecthIn();
}

void StrecthFuntions::Move(float sign) {
    const float step = static_cast<float>(eng::Time::deltaTime) * strecth_speed_ * sign;
    for (const FunctionInfo& f : function_info_list_)
        if (f.fun_transform) f.fun_transform->Translate(f.fun_position * step);
}

void StrecthFuntions::Update() {
    // The first button still there leads the slide.
    auto lead = std::find_if(function_info_list_.begin(), function_info_list_.end(),
                             [](const FunctionInfo& f) { return bool(f.fun_transform); });
    if (lead == function_info_list_.end()) return;
    const FunctionInfo& first = *lead;
    if (strecth_status_ == StrecthStatus_Ining) {
        Move(-1);
        const float x = first.fun_transform->GetLocalPosition().x;
        const bool arrived =
            (right_side_ == 0 && x > -strecth_cache_) || (right_side_ > 0 && x < strecth_cache_);
        if (!arrived) return;
        for (const FunctionInfo& f : function_info_list_) {
            if (!f.fun_transform) continue;
            for (eng::UIWidget* w :
                 f.fun_transform->gameObject()->GetComponentsInChildren<eng::UIWidget>(true))
                w->alpha = 0;
            f.fun_transform->gameObject()->SetActive(false);
            f.fun_transform->SetLocalPosition(eng::Vector3(0));
        }
        strecth_status_ = StrecthStatus_Ined;
    } else if (strecth_status_ == StrecthStatus_Outing) {
        Move(1);
        const float x = first.fun_transform->GetLocalPosition().x;
        const float ex = first.fun_position.x;
        const bool arrived =
            (right_side_ == 0 && x < ex + strecth_cache_) || (right_side_ > 0 && x > ex - strecth_cache_);
        if (!arrived) return;
        for (const FunctionInfo& f : function_info_list_)
            if (f.fun_transform) f.fun_transform->SetLocalPosition(f.fun_position);
        strecth_status_ = StrecthStatus_Outed;
    }
}
