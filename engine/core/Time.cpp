/*
 * Resets the frame times and provides a wall clock whose source and zone can be replaced. The tick
 * conversions all go through Now, and local ticks also through UtcOffsetSeconds, so a fake set
 * there drives them; with none set, the system clock and zone apply.
 */
#include "engine/core/Time.hpp"

#include <ctime>
#include <optional>

namespace eng {

// Repeats the starting values given in the header, so the two have to change together.
void Time::Reset() {
    time = deltaTime = unscaledTime = unscaledDeltaTime = fixedTime = realtimeSinceStartup = 0;
    timeScale = 1;
    fixedDeltaTime = 0.02;
    maximumDeltaTime = 1.0 / 3.0;
    frameCount = 0;
    inFixedStep = false;
}

namespace {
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
    // Asks for the offset at the current instant, so it follows daylight saving.
    std::time_t t = std::chrono::system_clock::to_time_t(Now());
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

std::int64_t WallClock::UtcTicks() {
    auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(Now().time_since_epoch()).count();
    // One second after 1970 is 1,000,000,000 ns, which adds 10,000,000 ticks.
    return UnixEpochTicks + since / 100;
}

std::int64_t WallClock::LocalTicks() { return UtcTicks() + UtcOffsetSeconds() * TicksPerSecond; }
std::int64_t WallClock::FileTimeUtc() { return UtcTicks() - FileTimeEpochTicks; }

void WallClock::SetSource(Source source) { ClockSource() = std::move(source); }
void WallClock::SetUtcOffset(std::int64_t seconds) { OffsetOverride() = seconds; }
void WallClock::ClearUtcOffset() { OffsetOverride().reset(); }

FakeWallClock::FakeWallClock(std::chrono::system_clock::time_point start, std::int64_t utcOffsetSeconds)
    : now_(start) {
    WallClock::SetSource([this] { return now_; });
    WallClock::SetUtcOffset(utcOffsetSeconds);
}

// Returns to the system clock, not to an earlier source, so fakes do not nest. The source captures
// this and must not outlive the object.
FakeWallClock::~FakeWallClock() {
    WallClock::SetSource(nullptr);
    WallClock::ClearUtcOffset();
}

}  // namespace eng
