/*
 * Checks the conversion between calendar dates and day numbers, together with leap years and month
 * lengths.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Calendar.hpp"

namespace {

TEST(CalendarTest, DayNumbersCountFrom1970) {
    struct Case {
        int y, m, d;
        std::int64_t days;
    };
    // 2000-03-01: 30 years of 365 days, 7 leap days, January and a leap February.
    const std::vector<Case> cases = {{1970, 1, 1, 0},      {1969, 12, 31, -1}, {2000, 3, 1, 11017},
                                     {2000, 2, 29, 11016}, {1, 1, 1, -719162}, {9999, 12, 31, 2932896},
                                     {2038, 1, 19, 24855}};
    // Each date is converted both ways. The day before 1970 is -1, so the count runs through zero
    // without a gap, and the years 1 and 9999 cover both ends of four-digit dates.
    for (const Case& c : cases) {
        EXPECT_EQ(eng::DaysFromCivil(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        eng::CivilDate back = eng::CivilFromDays(c.days);
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.m);
        EXPECT_EQ(back.day, c.d);
    }
    // The constant is the positive distance, 719162, while the day number of year one is negative.
    EXPECT_EQ(-eng::DaysFromCivil(1, 1, 1), eng::kDaysFromYearOneTo1970);
}

TEST(CalendarTest, LeapYearsAndMonthLengths) {
    for (int y : {1600, 2000, 2024, 4}) EXPECT_TRUE(eng::IsLeapYear(y)) << y;
    // A century year is leap only when 400 divides it: 1600 and 2000 are, 1900 and 2100 are not.
    for (int y : {1900, 2100, 2023, 1}) EXPECT_FALSE(eng::IsLeapYear(y)) << y;
    EXPECT_EQ(eng::DaysInMonth(2024, 2), 29);
    EXPECT_EQ(eng::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(eng::DaysInMonth(2023, 1), 31);
    EXPECT_EQ(eng::DaysInMonth(2023, 4), 30);
    EXPECT_EQ(eng::DaysInMonth(2023, 12), 31);
}

}  // namespace
