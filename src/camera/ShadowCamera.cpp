/*
 * Places a transform on a sphere around the hero and passes the view on in a chain: main camera to
 * shadow camera to projector.
 */
#include "src/camera/ShadowCamera.hpp"

#include <cmath>

void PlaceShadowCamera(eng::Transform& own, eng::Camera* shadowCamera, eng::Projector* projector,
                       const eng::Transform& hero, float distance, float alpha, float beta) {
    const eng::Vector3 h = hero.GetPosition();
    // With the defaults 6.26, 0.94 and 3.63 the offset is about (-4.5, 3.7, -2.4).
    own.SetPosition(h + distance * eng::Vector3(std::sin(alpha) * std::cos(beta), std::cos(alpha),
                                                std::sin(alpha) * std::sin(beta)));
    if (shadowCamera) {
        shadowCamera->transform()->LookAt(h);
        // Must precede the projector step, which copies this value in the same call.
        if (eng::Camera* main = eng::Camera::main()) shadowCamera->fieldOfView = main->fieldOfView;
    }
    if (projector) {
        projector->transform()->SetPosition(own.GetPosition());
        projector->transform()->SetRotation(own.GetRotation());
        if (shadowCamera) projector->fieldOfView = shadowCamera->fieldOfView;
    }
}

void ShadowCamera::Update() {
    if (!hero_) return;
    PlaceShadowCamera(*transform(), sc_.Get(), projector_.Get(), *hero_, distance_, alpha_, beta_);
}
