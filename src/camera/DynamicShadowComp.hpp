#pragma once
// The shadow camera placement for the object tagged "Avarta", with a camera it makes itself
// (rendering only layer 12) and the projector of the object tagged "PROJECTOR".
#include "engine/core/Component.hpp"
#include "engine/render/Camera.hpp"

class DynamicShadowComp : public eng::Behaviour {
  public:
    eng::Ref<eng::Camera> sc_;
    float distance_ = 6.26f;
    float alpha_ = 0.94f;
    float beta_ = 3.63f;

    static constexpr int kShadowLayerMask = 1 << 12;

  protected:
    void Start() override;
    void Update() override;
};
