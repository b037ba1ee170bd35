/*
 * Declares the tick constants, the span value and the free functions that scripts use on it. Spans
 * are small values: operations take them by const reference and return a new one, so none changes
 * its argument. Each constant is built from the one for the next smaller unit from the minute up,
 * so they stay consistent.
 */
#pragma once
// The platform's TimeSpan as scripts see it: a signed count of 100-ns ticks.
#include <cstdint>
#include <string>

namespace script::stdlib {

inline constexpr std::int64_t kTicksPerMs = 10'000;
inline constexpr std::int64_t kTicksPerSecond = 10'000'000;
inline constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
inline constexpr std::int64_t kTicksPerHour = 60 * kTicksPerMinute;
inline constexpr std::int64_t kTicksPerDay = 24 * kTicksPerHour;

// Starts at zero, so an empty initialiser is the zero span.
struct TimeSpan {
    std::int64_t ticks = 0;
};

/// A value rounded to whole ticks, half away from zero.
std::int64_t RoundTicks(double v);

namespace timespan {

TimeSpan SpanTicks(std::int64_t t);
TimeSpan SpanHMS(int h, int m, int s);
TimeSpan SpanDHMS(int d, int h, int m, int s);
TimeSpan SpanDHMSms(int d, int h, int m, int s, int ms);
TimeSpan FromDays(double v);
TimeSpan FromHours(double v);
TimeSpan FromMinutes(double v);
TimeSpan FromSeconds(double v);
TimeSpan FromMilliseconds(double v);
TimeSpan ZeroSpan();
std::int64_t SpanTicksOf(const TimeSpan& s);
// Days to Milliseconds give one component each, while TotalDays and its siblings give the whole
// span in that unit: for 90 minutes Hours is 1, Minutes is 30 and TotalHours is 1.5.
int Days(const TimeSpan& s);
int Hours(const TimeSpan& s);
int Minutes(const TimeSpan& s);
int Seconds(const TimeSpan& s);
int Milliseconds(const TimeSpan& s);
double TotalDays(const TimeSpan& s);
double TotalHours(const TimeSpan& s);
double TotalMinutes(const TimeSpan& s);
double TotalSeconds(const TimeSpan& s);
double TotalMilliseconds(const TimeSpan& s);
TimeSpan SpanAdd(const TimeSpan& a, const TimeSpan& b);
TimeSpan SpanSubtract(const TimeSpan& a, const TimeSpan& b);
TimeSpan Negate(const TimeSpan& a);
TimeSpan Duration(const TimeSpan& a);
int SpanCompare(const TimeSpan& a, const TimeSpan& b);
bool SpanEquals(const TimeSpan& a, const TimeSpan& b);
/// [-][d.]hh:mm:ss[.fffffff]
std::string SpanText(const TimeSpan& s);

}  // namespace timespan
}  // namespace script::stdlib
