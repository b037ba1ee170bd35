#pragma once
// Frame times and the clocks behind them. Game time scales with timeScale; unscaled time does
// not; the wall clock is the device's local time. All three can be driven exactly by tests.
#include <chrono>
#include <cstdint>
#include <functional>

namespace eng {

struct Time {
    static inline double time = 0;       ///< seconds of game time since start
    static inline double deltaTime = 0;  ///< seconds of game time of this frame
    static inline double timeScale = 1;
    static inline double unscaledTime = 0;  ///< seconds since start, not scaled
    static inline double unscaledDeltaTime = 0;
    static inline double fixedDeltaTime = 0.02;  ///< seconds per fixed step
    static inline double fixedTime = 0;
    static inline double maximumDeltaTime = 1.0 / 3.0;
    static inline double realtimeSinceStartup = 0;
    static inline int frameCount = 0;
    static inline bool inFixedStep = false;

    static void Reset();
};

/// The device clock. Ticks are 100-ns units: local ticks count from 0001-01-01 00:00 local time,
/// file time from 1601-01-01 00:00 UTC.
class WallClock {
  public:
    using Source = std::function<std::chrono::system_clock::time_point()>;

    static std::chrono::system_clock::time_point Now();
    /// Local time in 100-ns ticks since 0001-01-01.
    static std::int64_t LocalTicks();
    /// UTC in 100-ns ticks since 0001-01-01.
    static std::int64_t UtcTicks();
    /// UTC in 100-ns ticks since 1601-01-01.
    static std::int64_t FileTimeUtc();
    /// Seconds the local zone is ahead of UTC.
    static std::int64_t UtcOffsetSeconds();

    /// Tests: a fixed source and zone; pass nullptr to return to the system clock.
    static void SetSource(Source source);
    static void SetUtcOffset(std::int64_t seconds);
    static void ClearUtcOffset();
    static bool HasTestSource();

    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;      // 1970 in 0001-based ticks
    static constexpr std::int64_t FileTimeEpochTicks = 504'911'232'000'000'000;  // 1601 in 0001-based ticks
};

/// Tells when a stretch of work has run for more than a budget, cheaply enough to ask after every
/// item: the coarse system clock (a few ns to read) answers until the work comes within two of its
/// ticks of the limit, and only then the precise clock (about 20 ns on some devices). Follows the
/// wall clock's test source while one is set.
class WorkBudget {
  public:
    explicit WorkBudget(std::chrono::milliseconds limit);
    /// True once more than `limit` whole milliseconds have passed since construction.
    bool Spent();

  private:
    bool SpentPrecisely();

    std::chrono::milliseconds limit_;
    bool faked_;
    std::chrono::system_clock::time_point fake_begin_;
    std::int64_t begin_ns_ = 0, coarse_begin_ns_ = 0;
    std::int64_t coarse_safe_ns_ = 0;  // coarse elapsed time below which the limit cannot be passed
    unsigned asked_ = 0;
};

/// A fake wall clock for tests: starts at a given instant and moves only when told.
class FakeWallClock {
  public:
    explicit FakeWallClock(std::chrono::system_clock::time_point start, std::int64_t utcOffsetSeconds = 0);
    ~FakeWallClock();
    void Advance(std::chrono::nanoseconds by) {
        now_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(by);
    }
    void Set(std::chrono::system_clock::time_point t) { now_ = t; }

  private:
    std::chrono::system_clock::time_point now_;
};

}  // namespace eng
