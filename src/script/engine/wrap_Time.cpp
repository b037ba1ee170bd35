/*
 * Exposes the engine clock to scripts. The counters are bound straight to the static members of
 * eng::Time and are read-only; the time scale alone can be written, through a setter that limits
 * it.
 */
#include "engine/core/Time.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineWraps.hpp"

namespace script::engine_wraps {
namespace {
void SetTimeScale(double s) {
    // A negative scale is stored as 0, so -2 stops scaled time instead of reversing it.
    eng::Time::timeScale = s < 0 ? 0 : s;
}
double GetTimeScale() {
    return eng::Time::timeScale;
}
}  // namespace

void RegisterTime(lua_State* L) {
    bind::Class<eng::Time>(L, "Time")
        .StaticReadOnly<&eng::Time::time>("time")
        .StaticReadOnly<&eng::Time::deltaTime>("deltaTime")
        .StaticReadOnly<&eng::Time::unscaledTime>("unscaledTime")
        .StaticReadOnly<&eng::Time::unscaledDeltaTime>("unscaledDeltaTime")
        .StaticReadOnly<&eng::Time::fixedDeltaTime>("fixedDeltaTime")
        .StaticReadOnly<&eng::Time::fixedTime>("fixedTime")
        .StaticReadOnly<&eng::Time::realtimeSinceStartup>("realtimeSinceStartup")
        .StaticReadOnly<&eng::Time::frameCount>("frameCount")
        .StaticProperty<&GetTimeScale, &SetTimeScale>("timeScale");
}

}  // namespace script::engine_wraps
