/*
 * Does date arithmetic for scripts on one tick count since 0001-01-01, with a kind beside it that
 * says whether the time is UTC, local or unspecified. Year, month and day are not stored: they are
 * worked out from the ticks through the engine's day numbers, and the functions that take calendar
 * parts go the other way. Adding or subtracting a span goes through Checked, so a result outside
 * the supported years throws. Comparing and subtracting two dates looks at the ticks alone, so
 * convert both to the same kind first.
 */
#include "src/script/engine/DateTime.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "engine/core/Calendar.hpp"
#include "engine/core/Time.hpp"

namespace script::stdlib::datetime {

namespace {

// Ticks count from 0001-01-01; the calendar's day numbers from 1970.
std::int64_t DaysFromCivil(int y, int m, int d) {
    // Day 0 here is 0001-01-01, so a day number times kTicksPerDay is the tick of that day's
    // midnight. CivilFromDays takes the same offset off again.
    return eng::DaysFromCivil(y, m, d) + eng::kDaysFromYearOneTo1970;
}
using Civil = eng::CivilDate;
Civil CivilFromDays(std::int64_t days) {
    return eng::CivilFromDays(days - eng::kDaysFromYearOneTo1970);
}

}  // namespace

bool IsLeapYear(int y) {
    return eng::IsLeapYear(y);
}
int DaysInMonth(int y, int m) {
    // Tested here so that a bad month from a script becomes an error before the calendar is asked.
    if (m < 1 || m > 12) throw std::out_of_range("DateTime.DaysInMonth: the month must be 1 to 12");
    return eng::DaysInMonth(y, m);
}

namespace {
// Both ends are allowed: 0 is the first tick and kMaxTicks the last one of 9999-12-31. Negative
// ticks must not get through, because the divisions and remainders that read the parts would turn
// negative.
DateTime Checked(std::int64_t ticks, DateTimeKind kind) {
    if (ticks < 0 || ticks > kMaxTicks)
        throw std::out_of_range("DateTime: the value is outside 0001-01-01 to 9999-12-31");
    return {ticks, kind};
}
DateTime Make(int y, int mo, int d, int h, int mi, int s, int ms) {
    // The order matters: the month is tested before DaysInMonth is called with it, so a bad month
    // gives this message and not the one from DaysInMonth.
    if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h < 0 || h > 23 ||
        mi < 0 || mi > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        throw std::out_of_range(
            "DateTime: year, month, day, hour, minute, second or millisecond out of range");
    // The parts are already in range, so the sum needs no further check. 0001-01-02 01:00 is one
    // day plus one hour of ticks.
    return {DaysFromCivil(y, mo, d) * kTicksPerDay + h * kTicksPerHour + mi * kTicksPerMinute +
                s * kTicksPerSecond + ms * kTicksPerMs,
            DateTimeKind::Unspecified};
}
}  // namespace

DateTime NewTicks(std::int64_t t) {
    return Checked(t, DateTimeKind::Unspecified);
}
DateTime NewYMD(int y, int mo, int d) {
    return Make(y, mo, d, 0, 0, 0, 0);
}
DateTime NewYMDHMS(int y, int mo, int d, int h, int mi, int s) {
    return Make(y, mo, d, h, mi, s, 0);
}
DateTime NewYMDHMSms(int y, int mo, int d, int h, int mi, int s, int ms) {
    return Make(y, mo, d, h, mi, s, ms);
}
DateTime Now() {
    return {eng::WallClock::LocalTicks(), DateTimeKind::Local};
}
DateTime UtcNow() {
    return {eng::WallClock::UtcTicks(), DateTimeKind::Utc};
}
DateTime Today() {
    const std::int64_t t = eng::WallClock::LocalTicks();
    // Taking off the remainder of the day leaves local midnight.
    return {t - t % kTicksPerDay, DateTimeKind::Local};
}
DateTime MinValue() {
    // The defaults of DateTime: tick 0, kind Unspecified.
    return {};
}
DateTime MaxValue() {
    return {kMaxTicks, DateTimeKind::Unspecified};
}
DateTime FromFileTime(std::int64_t ft) {
    // A file time counts UTC ticks from its own epoch, so the epoch moves it to year 1 and the
    // offset then makes it local.
    return Checked(
        ft + eng::WallClock::FileTimeEpochTicks + eng::WallClock::UtcOffsetSeconds() * kTicksPerSecond,
        DateTimeKind::Local);
}
DateTime FromFileTimeUtc(std::int64_t ft) {
    return Checked(ft + eng::WallClock::FileTimeEpochTicks, DateTimeKind::Utc);
}

namespace {
Civil CivilOf(const DateTime& t) {
    return CivilFromDays(t.ticks / kTicksPerDay);
}
}  // namespace

int Year(const DateTime& t) {
    return CivilOf(t).year;
}
int Month(const DateTime& t) {
    return CivilOf(t).month;
}
int Day(const DateTime& t) {
    return CivilOf(t).day;
}
int Hour(const DateTime& t) {
    // The division gives whole hours since year 1 and the remainder the hour of the day: 49 hours
    // is 49 % 24 = 1, so 01:00 on the third day. The smaller units work the same way.
    return static_cast<int>(t.ticks / kTicksPerHour % 24);
}
int Minute(const DateTime& t) {
    return static_cast<int>(t.ticks / kTicksPerMinute % 60);
}
int Second(const DateTime& t) {
    return static_cast<int>(t.ticks / kTicksPerSecond % 60);
}
int Millisecond(const DateTime& t) {
    return static_cast<int>(t.ticks / kTicksPerMs % 1000);
}
/// Sunday is 0; 0001-01-01 was a Monday.
int DayOfWeek(const DateTime& t) {
    // Day 0 gives (0 + 1) % 7 = 1, Monday; day 6 gives 0, the first Sunday.
    return static_cast<int>((t.ticks / kTicksPerDay + 1) % 7);
}
int DayOfYear(const DateTime& t) {
    const Civil c = CivilOf(t);
    // Counts from 1: on 1 February 31 days have passed since 1 January, so the result is 32.
    return static_cast<int>(t.ticks / kTicksPerDay - DaysFromCivil(c.year, 1, 1)) + 1;
}
std::int64_t Ticks(const DateTime& t) {
    return t.ticks;
}
int Kind(const DateTime& t) {
    return static_cast<int>(t.kind);
}
DateTime Date(const DateTime& t) {
    return {t.ticks - t.ticks % kTicksPerDay, t.kind};
}
TimeSpan TimeOfDay(const DateTime& t) {
    return {t.ticks % kTicksPerDay};
}
DateTime AddTicks(const DateTime& t, std::int64_t v) {
    return Checked(t.ticks + v, t.kind);
}
DateTime AddMs(const DateTime& t, double v) {
    // The amount may be a fraction or negative: it is scaled to ticks first and rounded once, so
    // 1.5 ms is 15,000 ticks. The Add functions for seconds to days do the same with their own
    // unit.
    return Checked(t.ticks + RoundTicks(v * kTicksPerMs), t.kind);
}
DateTime AddSeconds(const DateTime& t, double v) {
    return Checked(t.ticks + RoundTicks(v * kTicksPerSecond), t.kind);
}
DateTime AddMinutes(const DateTime& t, double v) {
    return Checked(t.ticks + RoundTicks(v * kTicksPerMinute), t.kind);
}
DateTime AddHours(const DateTime& t, double v) {
    return Checked(t.ticks + RoundTicks(v * kTicksPerHour), t.kind);
}
DateTime AddDays(const DateTime& t, double v) {
    return Checked(t.ticks + RoundTicks(v * kTicksPerDay), t.kind);
}
DateTime AddMonths(const DateTime& t, int months) {
    const Civil c = CivilOf(t);
    // Months are counted from year 0 with January as 0, so carrying over a year is plain division.
    // January 2024 less one month is 24288 - 1 = 24287, which gives year 2023, remainder 11, so
    // December.
    const int total = c.year * 12 + (c.month - 1) + months;
    const int y = total / 12, m = total % 12 + 1;
    // This must come before DaysInMonth: a total below zero can leave a month under 1 as well, and
    // the year test catches that case first.
    if (y < 1 || y > 9999) throw std::out_of_range("DateTime.AddMonths: the result is out of range");
    // A day the new month lacks becomes its last day: 31 January 2023 plus one month is 28
    // February. The time of day is kept.
    const int d = std::min(c.day, DaysInMonth(y, m));
    return {DaysFromCivil(y, m, d) * kTicksPerDay + t.ticks % kTicksPerDay, t.kind};
}
DateTime AddYears(const DateTime& t, int years) {
    // Follows the same day rule, so 29 February plus one year is 28 February.
    return AddMonths(t, years * 12);
}
DateTime Add(const DateTime& t, const TimeSpan& s) {
    return Checked(t.ticks + s.ticks, t.kind);
}
TimeSpan SubtractDate(const DateTime& a, const DateTime& b) {
    // Negative when a is the earlier one.
    return {a.ticks - b.ticks};
}
DateTime SubtractSpan(const DateTime& a, const TimeSpan& s) {
    return Checked(a.ticks - s.ticks, a.kind);
}
int Compare(const DateTime& a, const DateTime& b) {
    // The kind is ignored, so a UTC and a local time with the same ticks count as equal, though
    // they may be different moments.
    return a.ticks < b.ticks ? -1 : (a.ticks > b.ticks ? 1 : 0);
}
bool Equals(const DateTime& a, const DateTime& b) {
    return a.ticks == b.ticks;
}
DateTime ToUniversalTime(const DateTime& t) {
    if (t.kind == DateTimeKind::Utc) return t;
    // An Unspecified time is taken as local here, while ToLocalTime takes it as UTC; either call
    // therefore shifts it by the offset.
    return Checked(t.ticks - eng::WallClock::UtcOffsetSeconds() * kTicksPerSecond, DateTimeKind::Utc);
}
DateTime ToLocalTime(const DateTime& t) {
    if (t.kind == DateTimeKind::Local) return t;
    return Checked(t.ticks + eng::WallClock::UtcOffsetSeconds() * kTicksPerSecond, DateTimeKind::Local);
}
std::int64_t ToFileTimeUtc(const DateTime& t) {
    // Negative for times before the file time epoch.
    return ToUniversalTime(t).ticks - eng::WallClock::FileTimeEpochTicks;
}
std::int64_t ToFileTime(const DateTime& t) {
    // A file time is UTC by definition, so both names give the same number.
    return ToFileTimeUtc(t);
}

/// Custom formats: yyyy yy MM M dd d HH H hh h mm m ss s fff ff f tt, and '...' quoted text.
std::string Format(const DateTime& t, std::string_view f) {
    const Civil c = CivilOf(t);
    const int h = Hour(t);
    std::string out;
    for (std::size_t i = 0; i < f.size();) {
        const char ch = f[i];
        // A run of the same letter is one field, and its length n picks the width.
        std::size_t n = 1;
        while (i + n < f.size() && f[i + n] == ch) ++n;
        switch (ch) {
            case 'y':
                // Fewer than four letters give the last two digits: 2024 with yy is 24.
                out += n >= 4 ? fmt::format("{:04}", c.year) : fmt::format("{:02}", c.year % 100);
                break;
            case 'M':
                out += n >= 2 ? fmt::format("{:02}", c.month) : std::to_string(c.month);
                break;
            case 'd':
                out += n >= 2 ? fmt::format("{:02}", c.day) : std::to_string(c.day);
                break;
            case 'H':
                out += n >= 2 ? fmt::format("{:02}", h) : std::to_string(h);
                break;
            case 'h': {
                // Midnight and noon both show as 12, and 13 shows as 1.
                const int h12 = h % 12 == 0 ? 12 : h % 12;
                out += n >= 2 ? fmt::format("{:02}", h12) : std::to_string(h12);
                break;
            }
            case 'm':
                out += n >= 2 ? fmt::format("{:02}", Minute(t)) : std::to_string(Minute(t));
                break;
            case 's':
                out += n >= 2 ? fmt::format("{:02}", Second(t)) : std::to_string(Second(t));
                break;
            case 'f': {
                // The fraction is padded to its full seven digits and then cut, not rounded:
                // 1,234,567 ticks with fff give 123.
                const std::string frac = fmt::format("{:07}", t.ticks % kTicksPerSecond);
                out += frac.substr(0, std::min<std::size_t>(n, 7));
                break;
            }
            case 't':
                out += n >= 2 ? (h < 12 ? "AM" : "PM") : (h < 12 ? "A" : "P");
                break;
            case '\'': {
                // Quoted text is copied without its quotes, and letters in it are not fields.
                // Without a closing quote the rest of the format is taken as text. The continue is
                // needed because i already stands past the quote.
                const std::size_t end = f.find('\'', i + 1);
                out += f.substr(i + 1, (end == std::string_view::npos ? f.size() : end) - i - 1);
                i = end == std::string_view::npos ? f.size() : end + 1;
                continue;
            }
            default:
                // Separators such as / and : come through here unchanged, as does a letter that is
                // no field.
                out.append(n, ch);
                break;
        }
        i += n;
    }
    return out;
}
std::string Text0(const DateTime& t) {
    return Format(t, "yyyy/MM/dd HH:mm:ss");
}

}  // namespace script::stdlib::datetime
