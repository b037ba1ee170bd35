// The standard library's kinds that game scripts use: dates and time spans, files, arrays and
// their enumerators, enumerations, delegates, types and strings.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Time.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineKinds.hpp"

namespace script::engine_wraps {
namespace {

constexpr std::int64_t kTicksPerMs = 10'000;
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr std::int64_t kTicksPerHour = 60 * kTicksPerMinute;
constexpr std::int64_t kTicksPerDay = 24 * kTicksPerHour;
constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

// ---------------------------------------------------------------- TimeSpan

struct TimeSpan {
    std::int64_t ticks = 0;
};

std::int64_t Round(double v) {
    return static_cast<std::int64_t>(v < 0 ? v - 0.5 : v + 0.5);
}
TimeSpan SpanTicks(std::int64_t t) {
    return {t};
}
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
    return {Round(v * kTicksPerDay)};
}
TimeSpan FromHours(double v) {
    return {Round(v * kTicksPerHour)};
}
TimeSpan FromMinutes(double v) {
    return {Round(v * kTicksPerMinute)};
}
TimeSpan FromSeconds(double v) {
    return {Round(v * kTicksPerSecond)};
}
TimeSpan FromMilliseconds(double v) {
    return {Round(v * kTicksPerMs)};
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
    if (t < 0) t = -t;
    const std::int64_t d = t / kTicksPerDay;
    if (d) out += fmt::format("{}.", d);
    out += fmt::format("{:02}:{:02}:{:02}", t / kTicksPerHour % 24, t / kTicksPerMinute % 60,
                       t / kTicksPerSecond % 60);
    if (const std::int64_t f = t % kTicksPerSecond) out += fmt::format(".{:07}", f);
    return out;
}

// ---------------------------------------------------------------- DateTime

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

struct DateTime {
    std::int64_t ticks = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;
};

// Days since 0001-01-01 of a civil date, and back (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468 + 719162;  // 1970 is day 719162
}

struct Civil {
    int year;
    int month;
    int day;
};
Civil CivilFromDays(std::int64_t days) {
    const std::int64_t z = days - 719162 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

bool IsLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysInMonth(int y, int m) {
    if (m < 1 || m > 12) throw std::out_of_range("DateTime.DaysInMonth: the month must be 1 to 12");
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

DateTime Checked(std::int64_t ticks, DateTimeKind kind) {
    if (ticks < 0 || ticks > kMaxTicks)
        throw std::out_of_range("DateTime: the value is outside 0001-01-01 to 9999-12-31");
    return {ticks, kind};
}
DateTime Make(int y, int mo, int d, int h, int mi, int s, int ms) {
    if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h < 0 || h > 23 ||
        mi < 0 || mi > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        throw std::out_of_range(
            "DateTime: year, month, day, hour, minute, second or millisecond out of range");
    return {DaysFromCivil(y, mo, d) * kTicksPerDay + h * kTicksPerHour + mi * kTicksPerMinute +
                s * kTicksPerSecond + ms * kTicksPerMs,
            DateTimeKind::Unspecified};
}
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
    return {t - t % kTicksPerDay, DateTimeKind::Local};
}
DateTime MinValue() {
    return {};
}
DateTime MaxValue() {
    return {kMaxTicks, DateTimeKind::Unspecified};
}
DateTime FromFileTime(std::int64_t ft) {
    return Checked(
        ft + eng::WallClock::FileTimeEpochTicks + eng::WallClock::UtcOffsetSeconds() * kTicksPerSecond,
        DateTimeKind::Local);
}
DateTime FromFileTimeUtc(std::int64_t ft) {
    return Checked(ft + eng::WallClock::FileTimeEpochTicks, DateTimeKind::Utc);
}

Civil CivilOf(const DateTime& t) {
    return CivilFromDays(t.ticks / kTicksPerDay);
}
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
    return static_cast<int>((t.ticks / kTicksPerDay + 1) % 7);
}
int DayOfYear(const DateTime& t) {
    const Civil c = CivilOf(t);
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
    return Checked(t.ticks + Round(v * kTicksPerMs), t.kind);
}
DateTime AddSeconds(const DateTime& t, double v) {
    return Checked(t.ticks + Round(v * kTicksPerSecond), t.kind);
}
DateTime AddMinutes(const DateTime& t, double v) {
    return Checked(t.ticks + Round(v * kTicksPerMinute), t.kind);
}
DateTime AddHours(const DateTime& t, double v) {
    return Checked(t.ticks + Round(v * kTicksPerHour), t.kind);
}
DateTime AddDays(const DateTime& t, double v) {
    return Checked(t.ticks + Round(v * kTicksPerDay), t.kind);
}
DateTime AddMonths(const DateTime& t, int months) {
    const Civil c = CivilOf(t);
    const int total = c.year * 12 + (c.month - 1) + months;
    const int y = total / 12, m = total % 12 + 1;
    if (y < 1 || y > 9999) throw std::out_of_range("DateTime.AddMonths: the result is out of range");
    const int d = std::min(c.day, DaysInMonth(y, m));
    return {DaysFromCivil(y, m, d) * kTicksPerDay + t.ticks % kTicksPerDay, t.kind};
}
DateTime AddYears(const DateTime& t, int years) {
    return AddMonths(t, years * 12);
}
DateTime Add(const DateTime& t, const TimeSpan& s) {
    return Checked(t.ticks + s.ticks, t.kind);
}
TimeSpan SubtractDate(const DateTime& a, const DateTime& b) {
    return {a.ticks - b.ticks};
}
DateTime SubtractSpan(const DateTime& a, const TimeSpan& s) {
    return Checked(a.ticks - s.ticks, a.kind);
}
int Compare(const DateTime& a, const DateTime& b) {
    return a.ticks < b.ticks ? -1 : (a.ticks > b.ticks ? 1 : 0);
}
bool Equals(const DateTime& a, const DateTime& b) {
    return a.ticks == b.ticks;
}
DateTime ToUniversalTime(const DateTime& t) {
    if (t.kind == DateTimeKind::Utc) return t;
    return Checked(t.ticks - eng::WallClock::UtcOffsetSeconds() * kTicksPerSecond, DateTimeKind::Utc);
}
DateTime ToLocalTime(const DateTime& t) {
    if (t.kind == DateTimeKind::Local) return t;
    return Checked(t.ticks + eng::WallClock::UtcOffsetSeconds() * kTicksPerSecond, DateTimeKind::Local);
}
std::int64_t ToFileTimeUtc(const DateTime& t) {
    return ToUniversalTime(t).ticks - eng::WallClock::FileTimeEpochTicks;
}
std::int64_t ToFileTime(const DateTime& t) {
    return ToFileTimeUtc(t);
}

/// Custom formats: yyyy yy MM M dd d HH H hh h mm m ss s fff ff f tt, and '...' quoted text.
std::string Format(const DateTime& t, std::string_view f) {
    const Civil c = CivilOf(t);
    const int h = Hour(t);
    std::string out;
    for (std::size_t i = 0; i < f.size();) {
        const char ch = f[i];
        std::size_t n = 1;
        while (i + n < f.size() && f[i + n] == ch) ++n;
        switch (ch) {
            case 'y':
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
                const std::string frac = fmt::format("{:07}", t.ticks % kTicksPerSecond);
                out += frac.substr(0, std::min<std::size_t>(n, 7));
                break;
            }
            case 't':
                out += n >= 2 ? (h < 12 ? "AM" : "PM") : (h < 12 ? "A" : "P");
                break;
            case '\'': {
                const std::size_t end = f.find('\'', i + 1);
                out += f.substr(i + 1, (end == std::string_view::npos ? f.size() : end) - i - 1);
                i = end == std::string_view::npos ? f.size() : end + 1;
                continue;
            }
            default:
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

// ---------------------------------------------------------------- File

std::string ReadAllText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("File: could not open " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
void Write(const std::string& path, std::string_view bytes, bool append) {
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out) throw std::runtime_error("File: could not write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("File: could not write " + path);
}
void WriteAllText(const std::string& path, std::string_view text) {
    Write(path, text, false);
}
void AppendAllText(const std::string& path, std::string_view text) {
    Write(path, text, true);
}
bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}
void Delete(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);  // a missing file is no error
    if (ec) throw std::runtime_error("File.Delete: " + path + ": " + ec.message());
}
void Copy3(const std::string& from, const std::string& to, bool overwrite) {
    std::error_code ec;
    std::filesystem::copy_file(
        from, to,
        overwrite ? std::filesystem::copy_options::overwrite_existing : std::filesystem::copy_options::none,
        ec);
    if (ec) throw std::runtime_error("File.Copy: " + from + " to " + to + ": " + ec.message());
}
void Copy2(const std::string& from, const std::string& to) {
    Copy3(from, to, false);
}
void Move(const std::string& from, const std::string& to) {
    if (Exists(to)) throw std::runtime_error("File.Move: " + to + " exists");
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (ec) throw std::runtime_error("File.Move: " + from + " to " + to + ": " + ec.message());
}

// ---------------------------------------------------------------- Array and IEnumerator

/// A fixed-length array, indexed from 0 as the platform's arrays are.
struct Array {
    std::vector<LuaValue> items;
};
struct Enumerator {
    std::shared_ptr<Array> array;
    int index = -1;
};

Array CreateInstance(LuaValue, int length) {
    if (length < 0) throw std::out_of_range("Array.CreateInstance: the length is negative");
    return {std::vector<LuaValue>(static_cast<std::size_t>(length))};
}
Array FromTable(lua_State* L, bind::LuaTable t) {
    Array a;
    t.ref.Push(L);
    const int n = static_cast<int>(lua_objlen(L, -1));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, -1, i);
        a.items.push_back(LuaValue::FromStack(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return a;
}
std::size_t At(const Array& a, int i) {
    if (i < 0 || i >= static_cast<int>(a.items.size()))
        throw std::out_of_range(
            fmt::format("Array: index {0} is outside 0 to {1}", i, static_cast<int>(a.items.size()) - 1));
    return static_cast<std::size_t>(i);
}
int Length(const Array& a) {
    return static_cast<int>(a.items.size());
}
int Rank(const Array&) {
    return 1;
}
LuaValue GetValue(const Array& a, int i) {
    return a.items[At(a, i)];
}
void SetValue(Array& a, LuaValue v, int i) {
    a.items[At(a, i)] = std::move(v);
}
std::vector<LuaValue> ToTable(const Array& a) {
    return a.items;
}
bool Same(const LuaValue& x, const LuaValue& y) {
    if (x.IsNumber() && y.IsNumber()) return x.ToNumber() == y.ToNumber();
    if (x.IsString() && y.IsString()) return x.ToString() == y.ToString();
    if (x.IsBool() && y.IsBool()) return x.ToBool() == y.ToBool();
    if (x.IsNil() || y.IsNil()) return x.IsNil() && y.IsNil();
    if (x.ToEngineObject() || y.ToEngineObject()) return x.ToEngineObject() == y.ToEngineObject();
    const LuaRef* a = x.AsRef();
    const LuaRef* b = y.AsRef();
    return a && b && *a == *b;
}
int IndexOf(const Array& a, LuaValue v) {
    for (std::size_t i = 0; i < a.items.size(); ++i)
        if (Same(a.items[i], v)) return static_cast<int>(i);
    return -1;
}
void Reverse(Array& a) {
    std::reverse(a.items.begin(), a.items.end());
}
void Clear(Array& a, int index, int length) {
    if (length < 0 || index < 0 || index + length > static_cast<int>(a.items.size()))
        throw std::out_of_range("Array.Clear: the range is outside the array");
    for (int i = index; i < index + length; ++i) a.items[static_cast<std::size_t>(i)] = LuaValue();
}
void CopyArray(const Array& from, Array& to, int length) {
    if (length < 0 || length > static_cast<int>(from.items.size()) ||
        length > static_cast<int>(to.items.size()))
        throw std::out_of_range("Array.Copy: the length is longer than an array");
    std::copy(from.items.begin(), from.items.begin() + length, to.items.begin());
}
/// Numbers, or texts, in ascending order.
void Sort(Array& a) {
    std::stable_sort(a.items.begin(), a.items.end(), [](const LuaValue& x, const LuaValue& y) {
        if (x.IsNumber() && y.IsNumber()) return x.ToNumber() < y.ToNumber();
        if (x.IsString() && y.IsString()) return x.ToString() < y.ToString();
        throw std::runtime_error("Array.Sort: only numbers or texts can be compared");
    });
}
Enumerator GetEnumerator(const Array& a) {
    return {std::make_shared<Array>(a), -1};
}
bool MoveNext(Enumerator& e) {
    if (e.index < static_cast<int>(e.array->items.size())) ++e.index;
    return e.index < static_cast<int>(e.array->items.size());
}
LuaValue Current(const Enumerator& e) {
    if (e.index < 0 || e.index >= static_cast<int>(e.array->items.size()))
        throw std::runtime_error("IEnumerator.Current: MoveNext has not given an element");
    return e.array->items[static_cast<std::size_t>(e.index)];
}
void ResetEnumerator(Enumerator& e) {
    e.index = -1;
}

// ---------------------------------------------------------------- Enum

/// The names of an enumeration table with their values, by value then name.
std::vector<std::pair<std::string, lua_Integer>> Members(lua_State* L, const bind::LuaTable& t) {
    std::vector<std::pair<std::string, lua_Integer>> out;
    t.ref.Push(L);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TNUMBER)
            out.emplace_back(lua_tostring(L, -2), lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return out;
}
std::vector<std::string> GetNames(lua_State* L, bind::LuaTable t) {
    std::vector<std::string> out;
    for (auto& [name, value] : Members(L, t)) out.push_back(name);
    return out;
}
std::vector<double> GetValues(lua_State* L, bind::LuaTable t) {
    std::vector<double> out;
    for (auto& [name, value] : Members(L, t)) out.push_back(static_cast<double>(value));
    return out;
}
LuaValue GetName(lua_State* L, bind::LuaTable t, double value) {
    for (auto& [name, v] : Members(L, t))
        if (static_cast<double>(v) == value) return LuaValue(name);
    return LuaValue();
}
bool IsDefined(lua_State* L, bind::LuaTable t, LuaValue v) {
    for (auto& [name, value] : Members(L, t))
        if ((v.IsString() && v.ToString() == name) ||
            (v.IsNumber() && v.ToNumber() == static_cast<double>(value)))
            return true;
    return false;
}
double Parse2(lua_State* L, bind::LuaTable t, std::string text) {
    for (auto& [name, value] : Members(L, t))
        if (name == text) return static_cast<double>(value);
    throw std::runtime_error("Enum.Parse: no value named " + text);
}
double Parse3(lua_State* L, bind::LuaTable t, std::string text, bool ignoreCase) {
    if (!ignoreCase) return Parse2(L, t, std::move(text));
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    for (auto& [name, value] : Members(L, t))
        if (lower(name) == lower(text)) return static_cast<double>(value);
    throw std::runtime_error("Enum.Parse: no value named " + text);
}
double ToInt(double v) {
    return v;
}

// ---------------------------------------------------------------- Delegate

/// A list of script functions called in order; the result is the last one's.
struct Delegate {
    std::vector<LuaFunction> list;
};
void Append(Delegate& d, const LuaValue& v) {
    if (auto* other = v.ToObject<Delegate>()) {
        for (auto& f : other->list) d.list.push_back(f);
        return;
    }
    if (LuaFunction f = v.ToFunction()) d.list.push_back(std::move(f));
}
Delegate Combine(LuaValue a, LuaValue b) {
    Delegate d;
    Append(d, a);
    Append(d, b);
    return d;
}
/// Takes out the last occurrence of `b` (a function, or a delegate's list in order).
Delegate Remove(LuaValue a, LuaValue b) {
    Delegate d;
    Append(d, a);
    Delegate r;
    Append(r, b);
    if (r.list.empty() || r.list.size() > d.list.size()) return d;
    for (std::size_t i = d.list.size() - r.list.size() + 1; i-- > 0;) {
        if (std::equal(r.list.begin(), r.list.end(), d.list.begin() + static_cast<std::ptrdiff_t>(i))) {
            d.list.erase(d.list.begin() + static_cast<std::ptrdiff_t>(i),
                         d.list.begin() + static_cast<std::ptrdiff_t>(i + r.list.size()));
            break;
        }
    }
    return d;
}
LuaValue DynamicInvoke(const Delegate& d, bind::VarArgs args) {
    std::vector<LuaValue> values;
    for (int i = 0; i < args.size(); ++i) values.push_back(args[i]);
    LuaValue last;
    const auto list = d.list;  // a function may change the delegate
    for (const auto& f : list) last = f.Call(values);
    return last;
}
std::vector<LuaFunction> InvocationList(const Delegate& d) {
    return d.list;
}
int DelegateCount(const Delegate& d) {
    return static_cast<int>(d.list.size());
}

// ---------------------------------------------------------------- Type

struct Type {
    std::string name;
    std::string kind;  // "class", "enum", "function", "value"
};

/// The global name of a table (one of the registered classes or enumerations); "" when none.
std::string GlobalNameOf(lua_State* L, int idx) {
    idx = lua_gettop(L) + idx + 1;
    std::string found;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, idx)) {
            found = lua_tostring(L, -2);
            lua_pop(L, 2);
            break;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return found;
}
Type TypeOfName(const std::string& name) {
    if (bind::FindClassByName(name)) return {name, "class"};
    return {name, "enum"};
}
LuaValue TypeOf(lua_State* L, LuaValue v) {
    Type t;
    if (v.IsString()) {
        t = bind::FindClassByName(v.ToString()) ? Type{v.ToString(), "class"} : Type{};
    } else if (const LuaRef* r = v.AsRef(); r && r->Type() == LUA_TTABLE) {
        r->Push(L);
        std::string name = GlobalNameOf(L, -1);
        lua_pop(L, 1);
        if (!name.empty()) t = TypeOfName(name);
    } else if (eng::Object* o = v.ToEngineObject()) {
        t = {std::string(o->GetKindName()), "class"};
    } else if (v.IsNumber()) {
        t = {"Double", "value"};
    } else if (v.IsBool()) {
        t = {"Boolean", "value"};
    }
    if (t.name.empty()) return LuaValue();
    bind::Push(L, std::move(t));
    LuaRef ref = LuaRef::FromStack(L, -1);
    lua_pop(L, 1);
    return LuaValue(std::move(ref));
}
LuaValue GetType(lua_State* L, std::string name) {
    if (!bind::FindClassByName(name)) {
        lua_getglobal(L, name.c_str());
        const bool table = lua_istable(L, -1);
        lua_pop(L, 1);
        if (!table) return LuaValue();
    }
    bind::Push(L, TypeOfName(name));
    LuaRef ref = LuaRef::FromStack(L, -1);
    lua_pop(L, 1);
    return LuaValue(std::move(ref));
}
std::string TypeName(const Type& t) {
    const auto dot = t.name.rfind('.');
    return dot == std::string::npos ? t.name : t.name.substr(dot + 1);
}
std::string FullName(const Type& t) {
    return t.name;
}
bool IsEnum(const Type& t) {
    return t.kind == "enum";
}
bool IsClass(const Type& t) {
    return t.kind == "class";
}
bool IsValueType(const Type& t) {
    return t.kind == "value" || t.kind == "enum";
}
bool IsSubclassOf(const Type& t, const Type& other) {
    bind::ClassInfo* c = bind::FindClassByName(t.name);
    for (bind::ClassInfo* p = c ? c->parent : nullptr; p; p = p->parent)
        if (p->name == other.name) return true;
    return false;
}
bool TypeEquals(const Type& a, const Type& b) {
    return a.name == b.name;
}

// ---------------------------------------------------------------- String

bool IsNullOrEmpty(std::optional<std::string> s) {
    return !s || s->empty();
}
std::string Empty() {
    return {};
}
/// Composite formatting: {0}, {1:F2} (fixed decimals), {0:D3} (zero padded), {0:N0} (grouped).
std::string StringFormat(std::string_view f, bind::VarArgs args) {
    std::string out;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '{' && i + 1 < f.size() && f[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (f[i] == '}' && i + 1 < f.size() && f[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (f[i] != '{') {
            out += f[i];
            continue;
        }
        const std::size_t end = f.find('}', i);
        if (end == std::string_view::npos) throw std::runtime_error("String.Format: a '{' is not closed");
        std::string_view item = f.substr(i + 1, end - i - 1);
        std::string_view spec;
        if (auto colon = item.find(':'); colon != std::string_view::npos) {
            spec = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        int n = -1;
        try {
            n = std::stoi(std::string(item));
        } catch (const std::exception&) {
        }
        if (n < 0 || n >= args.size())
            throw std::runtime_error(fmt::format("String.Format: no argument {{{0}}}", item));
        const LuaValue v = args[n];
        const int digits = spec.size() > 1 ? std::atoi(std::string(spec.substr(1)).c_str()) : -1;
        const char code =
            spec.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(spec[0])));
        if (code == 'F' && v.IsNumber()) {
            out += fmt::format("{:.{}f}", v.ToNumber(), digits < 0 ? 2 : digits);
        } else if (code == 'D' && v.IsNumber()) {
            const auto x = static_cast<long long>(v.ToNumber());
            out += fmt::format("{}{:0{}}", x < 0 ? "-" : "", x < 0 ? -x : x, digits < 0 ? 1 : digits);
        } else if (code == 'N' && v.IsNumber()) {
            std::string s = fmt::format("{:.{}f}", std::abs(v.ToNumber()), digits < 0 ? 2 : digits);
            const std::size_t point = std::min(s.find('.'), s.size());
            for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(point) - 3; at > 0; at -= 3)
                s.insert(static_cast<std::size_t>(at), ",");
            out += (v.ToNumber() < 0 ? "-" : "") + s;
        } else if (v.IsNumber() && v.ToNumber() == std::floor(v.ToNumber()) &&
                   std::abs(v.ToNumber()) < 1e15) {
            out += fmt::format("{}", static_cast<long long>(v.ToNumber()));
        } else if (v.IsBool()) {
            out += v.ToBool() ? "True" : "False";
        } else {
            out += v.ToString();
        }
        i = end;
    }
    return out;
}
std::string Join(std::string_view sep, std::vector<LuaValue> items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i].ToString();
    }
    return out;
}
std::string Concat(bind::VarArgs args) {
    std::string out;
    for (int i = 0; i < args.size(); ++i) out += args[i].ToString();
    return out;
}
int StringCompare(std::string_view a, std::string_view b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}
bool StringEquals(std::string_view a, std::string_view b) {
    return a == b;
}
std::vector<std::string> Split(std::string_view s, std::string_view separators) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || separators.find(s[i]) != std::string_view::npos) {
            out.emplace_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}
std::string Trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1));
}
bool StartsWith(std::string_view s, std::string_view p) {
    return s.starts_with(p);
}
bool EndsWith(std::string_view s, std::string_view p) {
    return s.ends_with(p);
}
bool Contains(std::string_view s, std::string_view p) {
    return s.find(p) != std::string_view::npos;
}
int StringIndexOf(std::string_view s, std::string_view p) {
    const auto at = s.find(p);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}
std::string Substring2(std::string_view s, int start) {
    if (start < 0 || start > static_cast<int>(s.size()))
        throw std::out_of_range("String.Substring: start is outside the text");
    return std::string(s.substr(static_cast<std::size_t>(start)));
}
std::string Substring3(std::string_view s, int start, int length) {
    if (start < 0 || length < 0 || start + length > static_cast<int>(s.size()))
        throw std::out_of_range("String.Substring: the range is outside the text");
    return std::string(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
}
std::string Replace(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty()) throw std::invalid_argument("String.Replace: the text to replace is empty");
    std::string out;
    std::size_t at = 0;
    for (std::size_t next; (next = s.find(from, at)) != std::string_view::npos; at = next + from.size())
        out.append(s.substr(at, next - at)).append(to);
    out.append(s.substr(at));
    return out;
}
std::string ToUpper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string ToLower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void RegisterStdLib(lua_State* L) {
    bind::Enum(L, "DateTimeKind", {{"Unspecified", 0}, {"Utc", 1}, {"Local", 2}});
    bind::Enum(L, "DayOfWeek",
               {{"Sunday", 0},
                {"Monday", 1},
                {"Tuesday", 2},
                {"Wednesday", 3},
                {"Thursday", 4},
                {"Friday", 5},
                {"Saturday", 6}});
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
    struct FileClass {};
    bind::Class<FileClass>(L, "File")
        .Static<&Exists>("Exists")
        .Static<&ReadAllText>("ReadAllText")
        .Static<&ReadAllText>("ReadAllBytes")
        .Static<&WriteAllText>("WriteAllText")
        .Static<&WriteAllText>("WriteAllBytes")
        .Static<&AppendAllText>("AppendAllText")
        .Static<&Delete>("Delete")
        .Static<&Copy2, &Copy3>("Copy")
        .Static<&Move>("Move");
    bind::Class<Array>(L, "Array")
        .Static<&CreateInstance>("CreateInstance")
        .Static<&FromTable>("FromTable")
        .Static<&IndexOf>("IndexOf")
        .Static<&Reverse>("Reverse")
        .Static<&Clear>("Clear")
        .Static<&CopyArray>("Copy")
        .Static<&Sort>("Sort")
        .ReadOnly<&Length>("Length")
        .ReadOnly<&Rank>("Rank")
        .Method<&GetValue>("GetValue")
        .Method<&SetValue>("SetValue")
        .Method<&ToTable>("ToTable")
        .Method<&GetEnumerator>("GetEnumerator");
    bind::Class<Enumerator>(L, "IEnumerator")
        .Method<&MoveNext>("MoveNext")
        .ReadOnly<&Current>("Current")
        .Method<&ResetEnumerator>("Reset");
    struct EnumClass {};
    bind::Class<EnumClass>(L, "Enum")
        .Static<&GetNames>("GetNames")
        .Static<&GetValues>("GetValues")
        .Static<&GetName>("GetName")
        .Static<&IsDefined>("IsDefined")
        .Static<&Parse2, &Parse3>("Parse")
        .Static<&ToInt>("ToInt");
    bind::Class<Delegate>(L, "Delegate")
        .Static<&Combine>("Combine")
        .Static<&Remove>("Remove")
        .Method<&DynamicInvoke>("DynamicInvoke")
        .Method<&DynamicInvoke>("Invoke")
        .Method<&InvocationList>("GetInvocationList")
        .ReadOnly<&DelegateCount>("Count");
    bind::Class<Type>(L, "Type")
        .Static<&GetType>("GetType")
        .ReadOnly<&TypeName>("Name")
        .ReadOnly<&FullName>("FullName")
        .ReadOnly<&IsEnum>("IsEnum")
        .ReadOnly<&IsClass>("IsClass")
        .ReadOnly<&IsValueType>("IsValueType")
        .Method<&IsSubclassOf>("IsSubclassOf")
        .Method<&TypeEquals>("Equals")
        .Method<&FullName>("ToString");
    bind::Function<&TypeOf>(L, "typeof");
    struct StringClass {};
    bind::Class<StringClass>(L, "String")
        .StaticReadOnly<&Empty>("Empty")
        .Static<&IsNullOrEmpty>("IsNullOrEmpty")
        .Static<&StringFormat>("Format")
        .Static<&Join>("Join")
        .Static<&Concat>("Concat")
        .Static<&StringCompare>("Compare")
        .Static<&StringEquals>("Equals")
        .Static<&Split>("Split")
        .Static<&Trim>("Trim")
        .Static<&StartsWith>("StartsWith")
        .Static<&EndsWith>("EndsWith")
        .Static<&Contains>("Contains")
        .Static<&StringIndexOf>("IndexOf")
        .Static<&Substring2, &Substring3>("Substring")
        .Static<&Replace>("Replace")
        .Static<&ToUpper>("ToUpper")
        .Static<&ToLower>("ToLower");
}

}  // namespace script::engine_wraps
