/*
 * Gives Lua scripts the follow camera's settings, its mode switches, the camera action calls and
 * OnEnable as the reset entry. Tuning values and action values are bound as raw fields, while
 * anything with a side effect or a 2D variant is bound as a property over its accessors.
 */
#include "src/camera/CameraBindings.hpp"
#include "src/camera/CameraController.hpp"
#include "src/script/bind/Kit.hpp"

namespace camera_wraps {

void RegisterCameraController(lua_State* L) {
    using C = CameraController;
    // The raw and the property names differ in 2D mode: reading alpha_ then gives alpha_2d_, while
    // assigning it changes alpha_temp_. IsFollow and IsGuide wrap private flags, so scripts cannot
    // bypass the setters; leaving follow mode through IsFollow therefore still snaps the camera
    // back.
    script::bind::Class<C, eng::Behaviour>(L, "CameraController")
        .Method<&C::OnEnable>("OnEnable")
        .Method<&C::DoCameraAction>("DoCameraAction")
        .Method<&C::StopCameraAction>("StopCameraAction")
        .Field<&C::offsetY_>("offsetY_")
        .Field<&C::alpha_temp_>("alpha_temp_")
        .Field<&C::alpha_2d_>("alpha_2d_")
        .Field<&C::beta_temp_>("beta_temp_")
        .Field<&C::speed_>("speed_")
        .Field<&C::target_>("target_")
        .Field<&C::tCameraSpeed_>("tCameraSpeed_")
        .Field<&C::distance_temp_>("distance_temp_")
        .Field<&C::distance_2d_>("distance_2d_")
        .Field<&C::isFly>("isFly")
        .Field<&C::followCamAngle>("followCamAngle")
        .Field<&C::followCamDistance>("followCamDistance")
        .Field<&C::followCamSpeed>("followCamSpeed")
        .Field<&C::followCamTargetY>("followCamTargetY")
        .Field<&C::followCamIsCoerceAngle>("followCamIsCoerceAngle")
        .Field<&C::isInAction>("isInAction")
        .Field<&C::actionCurFov>("actionCurFov")
        .Field<&C::actionCurDistance>("actionCurDistance")
        .Field<&C::camera_inner_left_bottom_>("camera_inner_left_bottom_")
        .Field<&C::camera_inner_right_top_>("camera_inner_right_top_")
        .Property<&C::GetAlpha, &C::SetAlpha>("alpha_")
        .Property<&C::GetBeta, &C::SetBeta>("beta_")
        .Property<&C::GetDistance, &C::SetDistance>("distance_")
        .Property<&C::GetIsFollow, &C::SetIsFollow>("IsFollow")
        .Property<&C::GetIsGuide, &C::SetIsGuide>("IsGuide")
        .Property<&C::GetFieldOfView, &C::SetFieldOfView>("FieldOfView");
}

}  // namespace camera_wraps
