/*
 * Runs the five camera and input registrations on one given Lua state.
 */
#include "src/camera/CameraBindings.hpp"

void RegisterCameraBindings(lua_State* L) {
    using namespace camera_wraps;
    RegisterCamera(L);
    RegisterInput(L);
    RegisterCameraController(L);
    RegisterShakeCameraSphereComp(L);
    RegisterShadowCamera(L);
}
