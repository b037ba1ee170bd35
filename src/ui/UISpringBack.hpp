#pragma once
// A bouncing scale: each time the scale tween finishes it plays again, half-way back, then back
// again, until back_times_ runs out or the swing is too small to see.
#include "engine/core/Component.hpp"

namespace eng {
class TweenScale;
}

class UISpringBack : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "UISpringBack"; }
    int back_times_ = 0;
    bool finished() const { return finished_; }

  protected:
    void Awake() override;
    void LateUpdate() override;

  private:
    void OnTweenFinished();
    void Listen();
    eng::Ref<eng::TweenScale> tween_;
    bool switch_ = false;
    bool next_ = false;
    bool finished_ = false;
};
