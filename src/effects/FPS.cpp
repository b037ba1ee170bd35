/*
 * Counts frames and unscaled time in Update, and once a period is over turns them into curFPS and
 * starts again. The overlay text is rebuilt only at that moment, while OnGUI draws the stored
 * text. OnFpsChangedSpawnPool hands the latest rate to the effects of a pool.
 */
#include "src/effects/FPS.hpp"

#include <fmt/format.h>

#include <lua.hpp>

#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/device/Application.hpp"
#include "engine/device/Overlay.hpp"
#include "engine/device/SystemInfo.hpp"
#include "engine/pool/Pool.hpp"
#include "src/effects/ParticleSystemControler.hpp"
#include "src/script/LuaManager.hpp"

namespace {
int ScriptHeapKilobytes() {
    if (!LuaManager::HasInstance() || !LuaManager::Instance().LuaState_) return 0;
    return lua_gc(LuaManager::Instance().LuaState_, LUA_GCCOUNT, 0);
}
}  // namespace

void FPS::Awake() {
    x_ = 0;
    y_ = static_cast<float>(eng::Screen::height) / 1.5f;
}

void FPS::ResumeFpsCount() {
    // Without this check, a call while counting would throw away the running period.
    if (!isPause) return;
    time_elapsed_ = 0;
    frame_number_ = 0;
    isPause = false;
}

void FPS::Update() {
    if (isPause) return;
    frame_number_ += 1;
    time_elapsed_ += static_cast<float>(eng::Time::unscaledDeltaTime);
    if (time_elapsed_ <= kPeriod) return;
    // The real elapsed time is the divisor, not kPeriod: 90 frames in 3.02 s give 29.8.
    curFPS = frame_number_ / time_elapsed_;
    frame_number_ = 0;
    time_elapsed_ = 0;
    if (!hideFPS) RebuildText();
}

void FPS::RebuildText() {
    const int heap = ScriptHeapKilobytes();
    // The last figure is the heap's change since the previous rebuild, and is negative when the
    // heap has shrunk.
    text_ = fmt::format("FPS: {:.1f}\nBat: {:.0f}\nMem: {}\nLua GC: {}", curFPS, Helper::GetBatteryLevel(),
                        eng::SystemInfo::systemMemorySize(), heap - nLastGC);
    nLastGC = heap;
}

void FPS::OnGUI() {
    if (!hideFPS) eng::Overlay::Label(eng::Rect{x_, y_, 2000, 200}, text_);
}

void FPS::OnFpsChangedSpawnPool(eng::Pool* pool) {
    if (!pool) return;
    for (eng::Transform* child : pool->group()->Children()) {
        if (!child->gameObject()->activeSelf()) continue;
        if (auto* control = child->gameObject()->GetComponent<ParticleSystemControler>())
            control->OnFpsChanged(curFPS);
    }
}
