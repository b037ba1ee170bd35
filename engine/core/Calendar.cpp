/*
 * Converts between civil dates and day numbers through std::chrono's sys_days, whose epoch is
 * 1970-01-01, so the calendar rules are left to the library.
 */
#include "engine/core/Calendar.hpp"

#include <chrono>

namespace eng {

namespace chr = std::chrono;

std::int64_t DaysFromCivil(int year, int month, int day) {
    const chr::year_month_day date{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                                   chr::day{static_cast<unsigned>(day)}};
    // 1970-01-02 gives 1 and 1969-12-31 gives -1.
    return chr::sys_days{date}.time_since_epoch().count();
}

CivilDate CivilFromDays(std::int64_t days) {
    const chr::year_month_day date{chr::sys_days{chr::days{days}}};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

bool IsLeapYear(int year) {
    return chr::year{year}.is_leap();
}

int DaysInMonth(int year, int month) {
    // The year decides February: 2024 gives 29, 2023 gives 28.
    const chr::year_month_day_last last{chr::year{year},
                                        chr::month_day_last{chr::month{static_cast<unsigned>(month)}}};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

}  // namespace eng
