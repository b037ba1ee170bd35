#pragma once
// Glues an effect to a moving transform (a bone): position, rotation and scale as chosen, with an
// optional offset whose height follows a second transform but ignores its small jitter.
#include <string_view>

#include "engine/core/Component.hpp"
#include "engine/core/Transform.hpp"

class AttachComp final : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "AttachComp"; }

    eng::Ref<eng::Transform> attachTarget;
    bool usePosition = true;
    bool useRotation = false;
    bool useScale = false;
    bool useOffset = false;
    eng::Vector3 posOffset{0};

    /// Only with a target: sets the offset and the sub-target and updates at once.
    void SetPosOffset(bool use, eng::Vector3 offset, eng::Transform* subTarget);
    /// Only with a target: reads the sub-target afresh and updates at once.
    void ForceUpdate();
    /// Clears and disables any attach component on the object (a model going back to a pool).
    static void Detach(eng::GameObject* instance);

    /// Height changes of the sub-target smaller than this keep the earlier offset.
    static constexpr float kSubTargetJitter = 0.5f;

  protected:
    void Awake() override;
    void Update() override;

  private:
    void Step();

    eng::Ref<eng::Transform> subAttachTarget;
    float lastSubAttachDelta = 0;
    eng::Ref<eng::Transform> selfTrans;
};
