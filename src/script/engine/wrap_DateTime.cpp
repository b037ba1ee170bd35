// DateTime, DateTimeKind and DayOfWeek: their tables as scripts see them.
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/DateTime.hpp"
#include "src/script/engine/EngineKinds.hpp"

namespace script::engine_wraps {

// The using directive brings in the free functions bound below, while DateTime itself is the value
// type from stdlib. The directive stays inside the function, so names as general as Add, Date or
// Equals do not spread over the namespace.
void RegisterDateTime(lua_State* L) {
    using namespace stdlib::datetime;
    using stdlib::DateTime;
    // The numbers are those of .NET's DateTimeKind.
    bind::Enum(L, "DateTimeKind", {{"Unspecified", 0}, {"Utc", 1}, {"Local", 2}});
    // The week starts at Sunday with 0, as in .NET, so Saturday is 6.
    bind::Enum(L, "DayOfWeek",
               {{"Sunday", 0},
                {"Monday", 1},
                {"Tuesday", 2},
                {"Wednesday", 3},
                {"Thursday", 4},
                {"Friday", 5},
                {"Saturday", 6}});
    // Names with several functions are overloads: New takes ticks or date parts, and Subtract
    // takes a date or a span. Compare is bound twice: as a static it gets both dates as arguments,
    // as CompareTo the object itself is the first. Now, UtcNow and Today are bound as getter
    // functions, not as values stored at registration.
    bind::Class<DateTime>(L, "DateTime")
        .Static<&NewTicks, &NewYMD, &NewYMDHMS, &NewYMDHMSms>("New")
        .StaticReadOnly<&Now>("Now")
        .StaticReadOnly<&UtcNow>("UtcNow")
        .StaticReadOnly<&Today>("Today")
        .StaticReadOnly<&MinValue>("MinValue")
        .StaticReadOnly<&MaxValue>("MaxValue")
        .Static<&IsLeapYear>("IsLeapYear")
        .Static<&DaysInMonth>("DaysInMonth")
        .Static<&FromFileTime>("FromFileTime")
        .Static<&FromFileTimeUtc>("FromFileTimeUtc")
        .Static<&Compare>("Compare")
        .ReadOnly<&Year>("Year")
        .ReadOnly<&Month>("Month")
        .ReadOnly<&Day>("Day")
        .ReadOnly<&Hour>("Hour")
        .ReadOnly<&Minute>("Minute")
        .ReadOnly<&Second>("Second")
        .ReadOnly<&Millisecond>("Millisecond")
        .ReadOnly<&DayOfWeek>("DayOfWeek")
        .ReadOnly<&DayOfYear>("DayOfYear")
        .ReadOnly<&Ticks>("Ticks")
        .ReadOnly<&Kind>("Kind")
        .ReadOnly<&Date>("Date")
        .ReadOnly<&TimeOfDay>("TimeOfDay")
        .Method<&AddTicks>("AddTicks")
        .Method<&AddMs>("AddMilliseconds")
        .Method<&AddSeconds>("AddSeconds")
        .Method<&AddMinutes>("AddMinutes")
        .Method<&AddHours>("AddHours")
        .Method<&AddDays>("AddDays")
        .Method<&AddMonths>("AddMonths")
        .Method<&AddYears>("AddYears")
        .Method<&Add>("Add")
        .Method<&SubtractDate, &SubtractSpan>("Subtract")
        .Method<&Compare>("CompareTo")
        .Method<&Equals>("Equals")
        .Method<&ToUniversalTime>("ToUniversalTime")
        .Method<&ToLocalTime>("ToLocalTime")
        .Method<&ToFileTime>("ToFileTime")
        .Method<&ToFileTimeUtc>("ToFileTimeUtc")
        .Method<&Text0, &Format>("ToString");
}

}  // namespace script::engine_wraps
