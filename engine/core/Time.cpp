/*
 * Resets the frame times, reads a wall clock whose source and zone can be replaced, and measures
 * work budgets. Wall-clock readings go through WallClock::Now, so a replaced source also moves
 * ticks, file time and the zone lookup. WorkBudget picks between that source and the monotonic
 * clocks once, at construction. FakeWallClock installs itself as the source and removes it when
 * destroyed.
 */
#include "engine/core/Time.hpp"

#include <ctime>
#include <optional>

namespace eng {

// These values repeat the initialisers in the header; change both together.
void Time::Reset() {
    time = deltaTime = unscaledTime = unscaledDeltaTime = fixedTime = realtimeSinceStartup = 0;
    timeScale = 1;
    fixedDeltaTime = 0.02;
    maximumDeltaTime = 1.0 / 3.0;
    frameCount = 0;
    inFixedStep = false;
}

namespace {
// A function-local static is built on first use, so the clock also works when called from another
// static's initialiser.
WallClock::Source& ClockSource() {
    static WallClock::Source source;
    return source;
}
std::optional<std::int64_t>& OffsetOverride() {
    static std::optional<std::int64_t> offset;
    return offset;
}
}  // namespace

std::chrono::system_clock::time_point WallClock::Now() {
    auto& source = ClockSource();
    return source ? source() : std::chrono::system_clock::now();
}

std::int64_t WallClock::UtcOffsetSeconds() {
    if (auto& o = OffsetOverride()) return *o;
    // The offset is looked up for the instant Now gives, so daylight saving follows a replaced
    // clock too; a zone two hours ahead gives 7200.
    std::time_t t = std::chrono::system_clock::to_time_t(Now());
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

std::int64_t WallClock::UtcTicks() {
    auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(Now().time_since_epoch()).count();
    // One second is 1,000,000,000 ns, which makes 10,000,000 ticks.
    return UnixEpochTicks + since / 100;
}

std::int64_t WallClock::LocalTicks() {
    return UtcTicks() + UtcOffsetSeconds() * TicksPerSecond;
}
std::int64_t WallClock::FileTimeUtc() {
    return UtcTicks() - FileTimeEpochTicks;
}

void WallClock::SetSource(Source source) {
    ClockSource() = std::move(source);
}
bool WallClock::HasTestSource() {
    return static_cast<bool>(ClockSource());
}
void WallClock::SetUtcOffset(std::int64_t seconds) {
    OffsetOverride() = seconds;
}
void WallClock::ClearUtcOffset() {
    OffsetOverride().reset();
}

namespace {
std::int64_t ReadNs(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}
#ifdef CLOCK_MONOTONIC_COARSE
constexpr clockid_t kCoarse = CLOCK_MONOTONIC_COARSE;
#else
constexpr clockid_t kCoarse = CLOCK_MONOTONIC;  // no coarse clock here: every question is precise
#endif
std::int64_t CoarseResolutionNs() {
    static const std::int64_t ns = [] {
        timespec r{};
        // -1 tells the WorkBudget constructor that there is no usable coarse clock.
        if (kCoarse == CLOCK_MONOTONIC || clock_getres(kCoarse, &r) != 0) return std::int64_t(-1);
        return std::int64_t(r.tv_sec) * 1'000'000'000 + r.tv_nsec;
    }();
    return ns;
}
}  // namespace

WorkBudget::WorkBudget(std::chrono::milliseconds limit) : limit_(limit), faked_(WallClock::HasTestSource()) {
    if (faked_) {
        fake_begin_ = WallClock::Now();
        return;
    }
    begin_ns_ = ReadNs(CLOCK_MONOTONIC);
    const std::int64_t resolution = CoarseResolutionNs();
    if (resolution < 0) return;  // coarse_safe_ns_ stays 0: always precise
    coarse_begin_ns_ = ReadNs(kCoarse);
    // The coarse clock lags the precise one by less than a tick; one more tick of margin covers a
    // late tick.
    const std::int64_t threshold = (limit_.count() + 1) * 1'000'000;
    // The extra millisecond in the threshold matches Spent, which counts whole milliseconds. A
    // limit of 20 ms with a 4 ms tick gives 21 - 8 = 13 ms of cheap answers; a limit of 4 ms gives
    // 5 - 8 = -3, so each question goes to the precise clock.
    coarse_safe_ns_ = threshold - 2 * resolution;
}

bool WorkBudget::Spent() {
    if (faked_) {
        auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(WallClock::Now() - fake_begin_);
        return spent > limit_;
    }
    // Every 32nd question is precise whatever the coarse clock says.
    if (coarse_safe_ns_ > 0 && (++asked_ & 31) != 0 && ReadNs(kCoarse) - coarse_begin_ns_ < coarse_safe_ns_)
        return false;
    return SpentPrecisely();
}

bool WorkBudget::SpentPrecisely() {
    // Whole milliseconds are compared: with a limit of 10, 10.9 ms counts as 10 and is not spent,
    // while 11 ms is.
    return (ReadNs(CLOCK_MONOTONIC) - begin_ns_) / 1'000'000 > limit_.count();
}

FakeWallClock::FakeWallClock(std::chrono::system_clock::time_point start, std::int64_t utcOffsetSeconds)
    : now_(start) {
    // The source reads now_ through this object, so Advance and Set show at once.
    WallClock::SetSource([this] { return now_; });
    WallClock::SetUtcOffset(utcOffsetSeconds);
}

FakeWallClock::~FakeWallClock() {
    // This goes back to the system clock and zone, not to a source set earlier, so fakes do not
    // nest.
    WallClock::SetSource(nullptr);
    WallClock::ClearUtcOffset();
}

}  // namespace eng
