#pragma once
// The entry component, added at the hand-over: creates the game core, then each frame drains the
// game server's messages and steps the timers.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.hpp"
#include "src/core/ClockGuard.hpp"

namespace eng {
class Asset;
}

class Main : public eng::Behaviour {
  public:
    /// The UI font prepared at start ("font/3500font" of the built-in resources), if there is one.
    std::shared_ptr<eng::Asset> baseFont;
    /// The common characters the font was prepared with ("scp/3620font").
    std::string preparedCharacters;
    /// The accelerated-clock guard runs only on the real clock (a manual clock is fast on purpose).
    static inline bool guardManualClock = false;
    /// Seconds of a clock that only moves forward, whatever the device's clock is set to; the
    /// guard measures game time against it. Tests may replace it; empty means the steady clock.
    static inline std::function<double()> monotonicSeconds;

  protected:
    void Awake() override;
    void Update() override;

  private:
    void PrepareFont();
    ClockGuard guard_;
};
