/*
 * Exposes the engine's camera and projector to Lua scripts through the binding kit. RegisterCamera
 * adds an enum and two classes to the given state, both classes with Behaviour as their base.
 * Plain members are bound as fields, the aspect through a getter and setter pair, and the pixel
 * sizes for reading only; the small functions ahead of it serve the camera's statics.
 */
#include "engine/render/Camera.hpp"
#include "engine/render/Projector.hpp"
#include "src/camera/CameraBindings.hpp"
#include "src/script/bind/Kit.hpp"

namespace camera_wraps {
namespace {

using eng::Camera;
using eng::Projector;
using eng::Ray;
using eng::Vector3;

Camera* Main() {
    return Camera::main();
}
// The vector is returned by value, so a script gets the list as it was at the time of the read.
std::vector<Camera*> All() {
    return Camera::allCameras();
}
int AllCount() {
    return Camera::allCamerasCount();
}

}  // namespace

void RegisterCamera(lua_State* L) {
    namespace bind = script::bind;
    // Color and SolidColor share the value 2: scripts may write either, but the number alone does
    // not tell which name was used.
    bind::Enum(L, "CameraClearFlags",
               {{"Skybox", 1}, {"Color", 2}, {"SolidColor", 2}, {"Depth", 3}, {"Nothing", 4}});

    // The quoted names are what scripts use, so changing one breaks scripts while the C++ still
    // compiles.
    bind::Class<Camera, eng::Behaviour>(L, "Camera")
        .Field<&Camera::fieldOfView>("fieldOfView")
        .Field<&Camera::orthographic>("orthographic")
        .Field<&Camera::orthographicSize>("orthographicSize")
        .Field<&Camera::nearClipPlane>("nearClipPlane")
        .Field<&Camera::farClipPlane>("farClipPlane")
        .Field<&Camera::cullingMask>("cullingMask")
        .Field<&Camera::depth>("depth")
        .Field<&Camera::clearFlags>("clearFlags")
        .Field<&Camera::backgroundColor>("backgroundColor")
        .Property<&Camera::GetAspect, &Camera::SetAspect>("aspect")
        .ReadOnly<&Camera::pixelWidth>("pixelWidth")
        .ReadOnly<&Camera::pixelHeight>("pixelHeight")
        .StaticReadOnly<&Main>("main")
        .StaticReadOnly<&All>("allCameras")
        .StaticReadOnly<&AllCount>("allCamerasCount")
        .Method<&Camera::ResetAspect>("ResetAspect")
        .Method<&Camera::WorldToScreenPoint>("WorldToScreenPoint")
        .Method<&Camera::ScreenToWorldPoint>("ScreenToWorldPoint")
        .Method<&Camera::WorldToViewportPoint>("WorldToViewportPoint")
        .Method<&Camera::ViewportToWorldPoint>("ViewportToWorldPoint")
        .Method<&Camera::ScreenToViewportPoint>("ScreenToViewportPoint")
        .Method<&Camera::ViewportToScreenPoint>("ViewportToScreenPoint")
        .Method<&Camera::ScreenPointToRay>("ScreenPointToRay")
        .Method<&Camera::ViewportPointToRay>("ViewportPointToRay");

    bind::Class<Projector, eng::Behaviour>(L, "Projector")
        .Field<&Projector::fieldOfView>("fieldOfView")
        .Field<&Projector::aspectRatio>("aspectRatio")
        .Field<&Projector::nearClipPlane>("nearClipPlane")
        .Field<&Projector::farClipPlane>("farClipPlane")
        .Field<&Projector::orthographic>("orthographic")
        .Field<&Projector::orthographicSize>("orthographicSize")
        .Field<&Projector::ignoreLayers>("ignoreLayers");
}

}  // namespace camera_wraps
