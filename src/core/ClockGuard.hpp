#pragma once
// Catches a game clock that runs faster than real time (speed hacks): over each window of a
// monotonic clock's time, the unscaled game time must not run ahead by more than a margin.
#include <optional>

class ClockGuard {
  public:
    /// Window of real seconds per check, the allowed ratio and the slack in seconds.
    static constexpr double kWindow = 5.0;
    static constexpr double kRatio = 1.25;
    static constexpr double kSlack = 0.5;
    /// A clock moving back, or by more than this in one window (a suspended device): start over.
    static constexpr double kClockChange = 60.0;

    /// Feeds one frame's readings (seconds); true once the game clock ran too fast.
    bool Sample(double gameSeconds, double wallSeconds);
    bool Tripped() const { return tripped_; }

  private:
    std::optional<double> game0_, wall0_;
    bool tripped_ = false;
};
