#pragma once
// A timer and its events as scripts hold them: each keeps a share of the timer, so whatever a
// script kept stays usable after the manager dropped the timer.
#include "src/core/TimerManager.hpp"

struct lua_State;

struct TimerHandle {
    Zen::TimerManager::TimerPtr timer;
};

/// One of a timer's two events, with the timer that owns it.
struct TimerEventHandle {
    Zen::TimerManager::TimerPtr timer;
    bool delayEnd = false;
    Zen::TimerEvent& Event() const { return delayEnd ? timer->eOnTimerDelayEnd : timer->eOnTimer; }
};

/// TimerManager, Timer and TimerEvent for scripts.
void RegisterTimerBindings(lua_State* L);
