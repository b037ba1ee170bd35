/*
 * Implements time spans as plain arithmetic on one signed count of 100-ns ticks. Builders scale
 * days down to milliseconds into ticks, with fractional amounts passing through RoundTicks;
 * readers divide the ticks back down, either to one whole part or to a fractional total. Whole
 * parts use integer division, which truncates toward zero, so the parts of a negative span come
 * out negative or zero. SpanText strips the sign first for that reason.
 */
#include "src/script/engine/TimeSpan.hpp"

#include <fmt/format.h>

#include <cmath>

namespace script::stdlib {

// The cast drops the fraction, so half is added away from zero first: 2.5 becomes 3.0 and gives 3,
// -2.5 becomes -3.0 and gives -3. The result must fit in 64 bits.
std::int64_t RoundTicks(double v) {
    return static_cast<std::int64_t>(v < 0 ? v - 0.5 : v + 0.5);
}

namespace timespan {

TimeSpan SpanTicks(std::int64_t t) {
    return {t};
}
// Parts are summed without range checks, so (1, 90, 0) is two and a half hours. The constants are
// 64-bit, which widens each int before it is multiplied.
TimeSpan SpanHMS(int h, int m, int s) {
    return {h * kTicksPerHour + m * kTicksPerMinute + s * kTicksPerSecond};
}
TimeSpan SpanDHMS(int d, int h, int m, int s) {
    return {d * kTicksPerDay + SpanHMS(h, m, s).ticks};
}
TimeSpan SpanDHMSms(int d, int h, int m, int s, int ms) {
    return {SpanDHMS(d, h, m, s).ticks + ms * kTicksPerMs};
}
TimeSpan FromDays(double v) {
    return {RoundTicks(v * kTicksPerDay)};
}
TimeSpan FromHours(double v) {
    return {RoundTicks(v * kTicksPerHour)};
}
TimeSpan FromMinutes(double v) {
    return {RoundTicks(v * kTicksPerMinute)};
}
TimeSpan FromSeconds(double v) {
    return {RoundTicks(v * kTicksPerSecond)};
}
TimeSpan FromMilliseconds(double v) {
    return {RoundTicks(v * kTicksPerMs)};
}
TimeSpan ZeroSpan() {
    return {};
}
std::int64_t SpanTicksOf(const TimeSpan& s) {
    return s.ticks;
}
int Days(const TimeSpan& s) {
    return static_cast<int>(s.ticks / kTicksPerDay);
}
// For a span of -90 minutes this gives -1 and Minutes gives -30.
int Hours(const TimeSpan& s) {
    return static_cast<int>(s.ticks / kTicksPerHour % 24);
}
int Minutes(const TimeSpan& s) {
    return static_cast<int>(s.ticks / kTicksPerMinute % 60);
}
int Seconds(const TimeSpan& s) {
    return static_cast<int>(s.ticks / kTicksPerSecond % 60);
}
int Milliseconds(const TimeSpan& s) {
    return static_cast<int>(s.ticks / kTicksPerMs % 1000);
}
double TotalDays(const TimeSpan& s) {
    return static_cast<double>(s.ticks) / kTicksPerDay;
}
double TotalHours(const TimeSpan& s) {
    return static_cast<double>(s.ticks) / kTicksPerHour;
}
double TotalMinutes(const TimeSpan& s) {
    return static_cast<double>(s.ticks) / kTicksPerMinute;
}
double TotalSeconds(const TimeSpan& s) {
    return static_cast<double>(s.ticks) / kTicksPerSecond;
}
double TotalMilliseconds(const TimeSpan& s) {
    return static_cast<double>(s.ticks) / kTicksPerMs;
}
TimeSpan SpanAdd(const TimeSpan& a, const TimeSpan& b) {
    return {a.ticks + b.ticks};
}
TimeSpan SpanSubtract(const TimeSpan& a, const TimeSpan& b) {
    return {a.ticks - b.ticks};
}
TimeSpan Negate(const TimeSpan& a) {
    return {-a.ticks};
}
TimeSpan Duration(const TimeSpan& a) {
    return {a.ticks < 0 ? -a.ticks : a.ticks};
}
int SpanCompare(const TimeSpan& a, const TimeSpan& b) {
    return a.ticks < b.ticks ? -1 : (a.ticks > b.ticks ? 1 : 0);
}
bool SpanEquals(const TimeSpan& a, const TimeSpan& b) {
    return a.ticks == b.ticks;
}
/// [-][d.]hh:mm:ss[.fffffff]
std::string SpanText(const TimeSpan& s) {
    std::int64_t t = s.ticks;
    std::string out = t < 0 ? "-" : "";
    // The sign is already written, so the parts below must be positive or each would print its own
    // minus.
    if (t < 0) t = -t;
    const std::int64_t d = t / kTicksPerDay;
    if (d) out += fmt::format("{}.", d);
    out += fmt::format("{:02}:{:02}:{:02}", t / kTicksPerHour % 24, t / kTicksPerMinute % 60,
                       t / kTicksPerSecond % 60);
    // A second holds ten million ticks, hence seven digits: 1.5 s leaves 5000000, and 1 s plus 1
    // ms leaves 10000, padded to .0010000.
    if (const std::int64_t f = t % kTicksPerSecond) out += fmt::format(".{:07}", f);
    return out;
}

}  // namespace timespan
}  // namespace script::stdlib
