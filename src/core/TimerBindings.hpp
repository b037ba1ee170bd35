#pragma once
// A timer as scripts hold it: a share of the manager's timer.
#include "src/core/TimerManager.hpp"

struct lua_State;

struct TimerHandle {
    Zen::TimerManager::TimerPtr timer;
};

/// TimerManager, Timer and TimerEvent for scripts.
void RegisterTimerBindings(lua_State* L);
