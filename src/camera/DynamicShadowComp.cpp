#include "src/camera/DynamicShadowComp.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/render/Projector.hpp"
#include "src/camera/ShadowCamera.hpp"

void DynamicShadowComp::Start() {
    if (eng::GameObject* existing = eng::GameObject::FindWithTag("ShadowCamera")) {
        // One shadow camera serves every component; use the one that is there.
        sc_ = existing->GetComponent<eng::Camera>();
        return;
    }
    eng::GameObject* go = eng::GameObject::Create("ShadowCamera");
    // Tagged so that the next component finds it instead of making another.
    go->SetTag("ShadowCamera");
    eng::Camera* camera = go->AddComponent<eng::Camera>();
    camera->orthographic = false;
    camera->cullingMask = kShadowLayerMask;
    sc_ = camera;
}

void DynamicShadowComp::Update() {
    eng::GameObject* avatar = eng::GameObject::FindWithTag("Avarta");
    if (!avatar) return;
    eng::Projector* projector = nullptr;
    if (eng::GameObject* p = eng::GameObject::FindWithTag("PROJECTOR"))
        projector = p->GetComponent<eng::Projector>();
    PlaceShadowCamera(*transform(), sc_.Get(), projector, *avatar->transform(), distance_, alpha_, beta_);
}
