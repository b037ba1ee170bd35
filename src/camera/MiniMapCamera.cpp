/*
 * Keeps its transform directly over the hero in each fixed step and registers the component with
 * the fields a template may set.
 */
#include "src/camera/MiniMapCamera.hpp"

#include "engine/core/Prefab.hpp"
#include "engine/core/TypeRegistry.hpp"

void MiniMapCamera::FixedUpdate() {
    if (!hero_) return;
    eng::Transform* t = transform();
    // The offset is along world Y alone: at height 70, a hero at (3, 2, 5) puts the camera at (3,
    // 72, 5).
    t->SetPosition(hero_->GetPosition() + eng::Vector3(0, height_, 0));
    const eng::Camera* main = eng::Camera::main();
    const float yaw = main ? main->transform()->GetEulerAngles().y : 0.f;
    // Looking straight down, with the map turned like the main view.
    t->SetRotation(eng::Math::Euler(90, yaw, 0));
}

void RegisterMiniMapCameraType() {
    eng::TypeInfo& info = eng::TypeRegistry::Instance().Register<MiniMapCamera>("MiniMapCamera");
    info.fields["height_"] = eng::FieldOf(&MiniMapCamera::height_);
    info.fields["camera_"] = eng::ReferenceField(&MiniMapCamera::camera_, "camera_");
    info.fields["hero_"] = eng::ReferenceField(&MiniMapCamera::hero_, "hero_");
}
