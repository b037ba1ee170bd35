/*
 * Lets Lua scripts tune, start and stop a camera shake. The stored camera angles are not bound.
 */
#include "src/camera/CameraBindings.hpp"
#include "src/camera/ShakeCameraSphereComp.hpp"
#include "src/script/bind/Kit.hpp"

namespace camera_wraps {

void RegisterShakeCameraSphereComp(lua_State* L) {
    using S = ShakeCameraSphereComp;
    // Calling OnEnable directly stores the camera's angles anew and schedules another switch-off.
    script::bind::Class<S, eng::Behaviour>(L, "ShakeCameraSphereComp")
        .Method<&S::OnEnable>("OnEnable")
        .Method<&S::OnDisable>("OnDisable")
        .Field<&S::current_>("current_")
        .Field<&S::range_>("range_")
        .Field<&S::speed_>("speed_")
        .Field<&S::time_>("time_")
        .Field<&S::pauseShake>("pauseShake")
        .Field<&S::rand_>("rand_");
}

}  // namespace camera_wraps
