// TimeSpan: its table as scripts see it.
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineKinds.hpp"
#include "src/script/engine/TimeSpan.hpp"

namespace script::engine_wraps {

// Only builds the table; the functions it binds live in stdlib::timespan. The using lines stay
// inside the body so that short names such as Days or Hours do not spread into the namespace
// shared by the other wrappers. RegisterStdLib calls this.
void RegisterTimeSpan(lua_State* L) {
    using namespace stdlib::timespan;
    using stdlib::kTicksPerSecond;
    using stdlib::TimeSpan;
    // Some functions serve under two names: SpanTicks is one overload of New and also FromTicks,
    // and SpanCompare is both the static Compare and the method CompareTo, where the object itself
    // is the first operand. The properties have no setters.
    bind::Class<TimeSpan>(L, "TimeSpan")
        .Static<&SpanTicks, &SpanHMS, &SpanDHMS, &SpanDHMSms>("New")
        .StaticReadOnly<&ZeroSpan>("Zero")
        .StaticReadOnly<&kTicksPerSecond>("TicksPerSecond")
        .Static<&FromDays>("FromDays")
        .Static<&FromHours>("FromHours")
        .Static<&FromMinutes>("FromMinutes")
        .Static<&FromSeconds>("FromSeconds")
        .Static<&FromMilliseconds>("FromMilliseconds")
        .Static<&SpanTicks>("FromTicks")
        .Static<&SpanCompare>("Compare")
        .ReadOnly<&SpanTicksOf>("Ticks")
        .ReadOnly<&Days>("Days")
        .ReadOnly<&Hours>("Hours")
        .ReadOnly<&Minutes>("Minutes")
        .ReadOnly<&Seconds>("Seconds")
        .ReadOnly<&Milliseconds>("Milliseconds")
        .ReadOnly<&TotalDays>("TotalDays")
        .ReadOnly<&TotalHours>("TotalHours")
        .ReadOnly<&TotalMinutes>("TotalMinutes")
        .ReadOnly<&TotalSeconds>("TotalSeconds")
        .ReadOnly<&TotalMilliseconds>("TotalMilliseconds")
        .Method<&SpanAdd>("Add")
        .Method<&SpanSubtract>("Subtract")
        .Method<&Negate>("Negate")
        .Method<&Duration>("Duration")
        .Method<&SpanCompare>("CompareTo")
        .Method<&SpanEquals>("Equals")
        .Method<&SpanText>("ToString");
}

}  // namespace script::engine_wraps
