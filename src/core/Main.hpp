#pragma once
// The entry component, added at the hand-over: creates the game core, then each frame drains the
// game server's messages and steps the timers.
#include "core/ClockGuard.hpp"
#include "engine/core/Component.hpp"

class Main : public eng::Behaviour {
public:
    /// The UI font prepared at start (null until the UI toolkit provides fonts).
    eng::Object* baseFont = nullptr;
    /// The accelerated-clock guard runs only on the real clock (a manual clock is fast on purpose).
    static inline bool guardManualClock = false;

protected:
    void Awake() override;
    void Update() override;

private:
    ClockGuard guard_;
};
