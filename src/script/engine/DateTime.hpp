#pragma once
// The platform's DateTime as scripts see it: 100-ns ticks since 0001-01-01 00:00 and a kind,
// from 0001-01-01 to 9999-12-31.
#include <cstdint>
#include <string>
#include <string_view>

#include "src/script/engine/TimeSpan.hpp"

namespace script::stdlib {

inline constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

struct DateTime {
    std::int64_t ticks = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;
};

namespace datetime {

bool IsLeapYear(int y);
int DaysInMonth(int y, int m);
DateTime NewTicks(std::int64_t t);
DateTime NewYMD(int y, int mo, int d);
DateTime NewYMDHMS(int y, int mo, int d, int h, int mi, int s);
DateTime NewYMDHMSms(int y, int mo, int d, int h, int mi, int s, int ms);
DateTime Now();
DateTime UtcNow();
DateTime Today();
DateTime MinValue();
DateTime MaxValue();
DateTime FromFileTime(std::int64_t ft);
DateTime FromFileTimeUtc(std::int64_t ft);
int Year(const DateTime& t);
int Month(const DateTime& t);
int Day(const DateTime& t);
int Hour(const DateTime& t);
int Minute(const DateTime& t);
int Second(const DateTime& t);
int Millisecond(const DateTime& t);
/// Sunday is 0; 0001-01-01 was a Monday.
int DayOfWeek(const DateTime& t);
int DayOfYear(const DateTime& t);
std::int64_t Ticks(const DateTime& t);
int Kind(const DateTime& t);
DateTime Date(const DateTime& t);
TimeSpan TimeOfDay(const DateTime& t);
DateTime AddTicks(const DateTime& t, std::int64_t v);
DateTime AddMs(const DateTime& t, double v);
DateTime AddSeconds(const DateTime& t, double v);
DateTime AddMinutes(const DateTime& t, double v);
DateTime AddHours(const DateTime& t, double v);
DateTime AddDays(const DateTime& t, double v);
DateTime AddMonths(const DateTime& t, int months);
DateTime AddYears(const DateTime& t, int years);
DateTime Add(const DateTime& t, const TimeSpan& s);
TimeSpan SubtractDate(const DateTime& a, const DateTime& b);
DateTime SubtractSpan(const DateTime& a, const TimeSpan& s);
int Compare(const DateTime& a, const DateTime& b);
bool Equals(const DateTime& a, const DateTime& b);
DateTime ToUniversalTime(const DateTime& t);
DateTime ToLocalTime(const DateTime& t);
std::int64_t ToFileTimeUtc(const DateTime& t);
std::int64_t ToFileTime(const DateTime& t);
/// Custom formats: yyyy yy MM M dd d HH H hh h mm m ss s fff ff f tt, and '...' quoted text.
std::string Format(const DateTime& t, std::string_view f);
std::string Text0(const DateTime& t);

}  // namespace datetime
}  // namespace script::stdlib
