#pragma once
// Civil dates (proleptic Gregorian) on std::chrono. One epoch for every day number in the client:
// days since 1970-01-01, negative before it.
#include <cstdint>

namespace eng {

struct CivilDate {
    int year = 1970;
    int month = 1;  ///< 1 to 12
    int day = 1;    ///< 1 to 31
};

/// Days from 1970-01-01 to the date (which must be a real date).
std::int64_t DaysFromCivil(int year, int month, int day);
CivilDate CivilFromDays(std::int64_t days);
bool IsLeapYear(int year);
/// 28 to 31; the month must be 1 to 12.
int DaysInMonth(int year, int month);
/// Days from 0001-01-01 to 1970-01-01, for clocks that count from the year 1.
inline constexpr std::int64_t kDaysFromYearOneTo1970 = 719162;

}  // namespace eng
