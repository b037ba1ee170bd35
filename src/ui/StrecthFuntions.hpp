#pragma once
// A bar of function buttons that slides out of, and back into, a toggle button.
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"

namespace eng {
class GameObject;
}

class StrecthFuntions : public eng::Behaviour {
  public:
    enum EStrecthStatus {
        StrecthStatus_Ined = 0,
        StrecthStatus_Outing = 1,
        StrecthStatus_Outed = 2,
        StrecthStatus_Ining = 3
    };
    struct FunctionInfo {
        eng::Ref<eng::Transform> fun_transform;
        eng::Vector3 fun_position{0};
    };

    std::string_view GetKindName() const override { return "StrecthFuntions"; }

    eng::Ref<eng::Transform> funtions_trans_;
    eng::Ref<eng::GameObject> btn_object_;
    eng::Ref<eng::GameObject> in_btn_object_;
    eng::Ref<eng::GameObject> out_btn_object_;
    int right_side_ = 0;  ///< 0: the bar extends to the left; above 0: to the right
    int strecth_in_ = 0;

    void StrecthIn();
    void StrecthOut();
    void Toggle();
    EStrecthStatus status() const { return strecth_status_; }
    const std::vector<FunctionInfo>& functions() const { return function_info_list_; }

  protected:
    // Set-up waits for Start so that the fields given after AddComponent count.
    void Start() override;
    void Update() override;

  private:
    void Move(float sign);
    float strecth_speed_ = 0.01f;
    EStrecthStatus strecth_status_ = StrecthStatus_Outed;
    float strecth_cache_ = 10;
    std::vector<FunctionInfo> function_info_list_;
};
