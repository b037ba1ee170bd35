/*
 * Enters the camera components in the engine's type registry under their class names and lists the
 * fields that can be set by name. Code elsewhere can then find a component and change its values
 * without including its header, as the default hero shake does with range_ and time_.
 */
#include "src/camera/CameraTypes.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.hpp"
#include "engine/render/Camera.hpp"
#include "src/camera/CameraController.hpp"
#include "src/camera/CameraFly.hpp"
#include "src/camera/DynamicShadowComp.hpp"
#include "src/camera/MiniMapCamera.hpp"
#include "src/camera/ShadowCamera.hpp"
#include "src/camera/ShakeCameraSphereComp.hpp"

// Can be called repeatedly; later calls return at the guard.
void RegisterCameraTypes() {
    auto& registry = eng::TypeRegistry::Instance();
    // CameraController stands for the whole batch, so a type added here is registered together
    // with it or not at all.
    if (registry.Find("CameraController")) return;
    eng::RegisterRenderTypes();
    using eng::FieldOf;

    // The strings are lookup keys, separate from the C++ member names, so renaming a member does
    // not rename its key. The target and the running glide velocity are not listed.
    eng::TypeInfo& cc = registry.Register<CameraController>("CameraController");
    cc.fields["offsetY_"] = FieldOf(&CameraController::offsetY_);
    cc.fields["alpha_temp_"] = FieldOf(&CameraController::alpha_temp_);
    cc.fields["alpha_2d_"] = FieldOf(&CameraController::alpha_2d_);
    cc.fields["beta_temp_"] = FieldOf(&CameraController::beta_temp_);
    cc.fields["speed_"] = FieldOf(&CameraController::speed_);
    cc.fields["distance_temp_"] = FieldOf(&CameraController::distance_temp_);
    cc.fields["distance_2d_"] = FieldOf(&CameraController::distance_2d_);
    cc.fields["isFly"] = FieldOf(&CameraController::isFly);
    cc.fields["followCamAngle"] = FieldOf(&CameraController::followCamAngle);
    cc.fields["followCamDistance"] = FieldOf(&CameraController::followCamDistance);
    cc.fields["followCamSpeed"] = FieldOf(&CameraController::followCamSpeed);
    cc.fields["followCamTargetY"] = FieldOf(&CameraController::followCamTargetY);
    cc.fields["followCamIsCoerceAngle"] = FieldOf(&CameraController::followCamIsCoerceAngle);
    cc.fields["camera_inner_left_bottom_"] = FieldOf(&CameraController::camera_inner_left_bottom_);
    cc.fields["camera_inner_right_top_"] = FieldOf(&CameraController::camera_inner_right_top_);

    // DefaultShake looks up "range_" and "time_" by these exact strings and skips a missing one
    // without an error, so changing a key would leave the shake at its old values.
    eng::TypeInfo& shake = registry.Register<ShakeCameraSphereComp>("ShakeCameraSphereComp");
    shake.fields["range_"] = FieldOf(&ShakeCameraSphereComp::range_);
    shake.fields["time_"] = FieldOf(&ShakeCameraSphereComp::time_);
    shake.fields["pauseShake"] = FieldOf(&ShakeCameraSphereComp::pauseShake);

    eng::TypeInfo& shadow = registry.Register<ShadowCamera>("ShadowCamera");
    shadow.fields["distance_"] = FieldOf(&ShadowCamera::distance_);
    shadow.fields["alpha_"] = FieldOf(&ShadowCamera::alpha_);
    shadow.fields["beta_"] = FieldOf(&ShadowCamera::beta_);

    // Has the same three keys as ShadowCamera, but they belong to a separate type and are set
    // independently.
    eng::TypeInfo& dynamic = registry.Register<DynamicShadowComp>("DynamicShadowComp");
    dynamic.fields["distance_"] = FieldOf(&DynamicShadowComp::distance_);
    dynamic.fields["alpha_"] = FieldOf(&DynamicShadowComp::alpha_);
    dynamic.fields["beta_"] = FieldOf(&DynamicShadowComp::beta_);

    RegisterMiniMapCameraType();
    // Only the look-at height is listed; the sweeps for radius, elevation and azimuth are not
    // reachable by name here.
    registry.Register<CameraFly>("CameraFly").fields["offsetY_"] = FieldOf(&CameraFly::offsetY_);
}
