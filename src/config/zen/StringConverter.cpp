/*
 * Turns cell text into the first value type that accepts all of it, and turns values back into
 * text. ConvertString runs the readers in a fixed order: one integer parse tried against five
 * widths, then float, double, decimal, boolean and single character, with plain text as the last
 * resort. Each reader returns nothing when it rejects the text, which hands it on to the next, so
 * a reader that accepts more or less changes the results of those after it. The only shared state
 * is the table of common types, filled on first use under a mutex.
 */
#include "src/config/zen/StringConverter.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/core/Text.hpp"
#include "engine/core/Utf8.hpp"

using eng::EqualsIgnoreCase;

namespace Zen {
namespace {

// The number readings follow the invariant culture: white space around the text, a leading
// sign, ASCII digits, "." as the decimal point.
bool IsNumberSpace(char c) {
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Strips white space and NUL characters from both ends. Text made only of these becomes empty, and
// the number readers then reject it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsNumberSpace(s.front()) || s.front() == '\0')) s.remove_prefix(1);
    while (!s.empty() && (IsNumberSpace(s.back()) || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

// Sign and magnitude are kept apart so that one parse can hold both the largest unsigned and the
// lowest signed 64-bit number.
struct Integer {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

// [ws][sign]digits[ws]; the magnitude must fit 64 bits unsigned.
std::optional<Integer> ReadInteger(std::string_view text) {
    std::string_view s = Trim(text);
    Integer result;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        result.negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Rejects empty text and a lone sign.
    if (s.empty()) return std::nullopt;
    for (char c : s) {
        if (!IsDigit(c)) return std::nullopt;
        std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, since unsigned overflow would wrap silently. With
        // 1844674407370955161 read so far, a next digit 5 just fits, while 6 lowers the limit to
        // 1844674407370955160 and is refused.
        if (result.magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        result.magnitude = result.magnitude * 10 + digit;
    }
    return result;
}

// Narrows a parsed integer to T, or returns nothing if it is out of range. ConvertString calls it
// from the narrowest type up, so 200 stops at 8 bits, -5 at 16 and 40000 at 32.
template <class T>
std::optional<T> Fit(const Integer& n) {
    if constexpr (std::is_unsigned_v<T>) {
        // "-0" is still a valid unsigned zero; other negative numbers are left to the signed
        // types.
        if (n.negative) return n.magnitude == 0 ? std::optional<T>(T{0}) : std::nullopt;
        if (n.magnitude > std::numeric_limits<T>::max()) return std::nullopt;
        return static_cast<T>(n.magnitude);
    } else {
        const auto max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
        if (!n.negative)
            return n.magnitude <= max ? std::optional<T>(static_cast<T>(n.magnitude)) : std::nullopt;
        // The negative side reaches one further than the positive one: for 16 bits, 32768 is
        // allowed here but not above.
        if (n.magnitude > max + 1) return std::nullopt;
        // Subtracting 1 before the negation and again after it avoids a value that int64 can't
        // hold: 32768 becomes -32767 - 1 = -32768, and the same works for the lowest 64-bit
        // number.
        return static_cast<T>(-static_cast<std::int64_t>(n.magnitude - 1) - 1);
    }
}

// The power of ten of the leading digit of a normalised number text ("-0.05e3" gives 1).
long DecimalMagnitude(std::string_view normal) {
    std::size_t e = normal.find('e');
    std::string_view mantissa = normal.substr(0, e);
    long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = normal.substr(e + 1);
        bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        // The cap keeps a very long exponent from overflowing while staying far beyond the range
        // of a double.
        for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 100000L);
        if (negative) exponent = -exponent;
    }
    if (!mantissa.empty() && mantissa.front() == '-') mantissa.remove_prefix(1);
    std::size_t point = mantissa.find('.');
    std::string_view whole = mantissa.substr(0, point);
    // Leading zeros don't count: "0123.4e2" has three significant whole digits, so the result is 3
    // - 1 + 2 = 4.
    std::size_t firstWhole = whole.find_first_not_of('0');
    if (firstWhole != std::string_view::npos)
        return static_cast<long>(whole.size() - firstWhole) - 1 + exponent;
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : mantissa.substr(point + 1);
    std::size_t firstFraction = fraction.find_first_not_of('0');
    if (firstFraction == std::string_view::npos) return -100000L;  // zero
    return -static_cast<long>(firstFraction) - 1 + exponent;
}

// [ws][sign](digits[.digits]|.digits)[(e|E)[sign]digits][ws], or NaN / Infinity in any case.
// Group separators are accepted inside the integer digits, as the float reading allows them.
std::optional<double> ReadFloating(std::string_view text, bool& special) {
    std::string_view s = Trim(text);
    // Set for infinity and NaN, which ReadSingle must convert directly instead of parsing again.
    special = false;
    std::string normal;
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    std::string_view rest = s.substr(i);
    if (EqualsIgnoreCase(rest, "infinity")) {
        special = true;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    // Compared with the sign still in place, so "-nan" is not a number and ends up as text.
    if (EqualsIgnoreCase(s, "nan")) {
        special = true;
        return std::numeric_limits<double>::quiet_NaN();
    }
    // A leading plus is left out of the normalised text because from_chars accepts only a minus
    // there.
    if (negative) normal.push_back('-');
    std::size_t digits = 0;
    // Commas are skipped without checking the group size, but only after a first digit: "1,234"
    // reads as 1234 and ",5" is rejected.
    while (i < s.size() && (IsDigit(s[i]) || (s[i] == ',' && digits > 0))) {
        if (s[i] != ',') {
            normal.push_back(s[i]);
            ++digits;
        }
        ++i;
    }
    if (i < s.size() && s[i] == '.') {
        normal.push_back('.');
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            normal.push_back(s[i++]);
            ++digits;
        }
    }
    // At least one digit is needed on either side of the point, so "5." and ".5" pass while "."
    // and "-" don't.
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        normal.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) normal.push_back(s[i++]);
        std::size_t expDigits = 0;
        while (i < s.size() && IsDigit(s[i])) {
            normal.push_back(s[i++]);
            ++expDigits;
        }
        // An exponent mark without digits, as in "5e", rejects the whole text.
        if (expDigits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    // from_chars reports too large and too small with the same code and leaves the value
    // untouched, so the text itself has to tell which it was: "1e400" has magnitude 400 and is
    // rejected, "1e-400" has -400 and becomes zero.
    if (error == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is not a finite number and is rejected.
        if (DecimalMagnitude(normal) >= 0) return std::nullopt;
        value = negative ? -0.0 : 0.0;
    } else if (error != std::errc() || end != normal.data() + normal.size()) {
        return std::nullopt;
    }
    return value;
}

// ReadFloating checks the syntax first and its double later settles range errors; the number
// returned comes from a second parse.
std::optional<float> ReadSingle(std::string_view text) {
    bool special = false;
    std::optional<double> d = ReadFloating(text, special);
    if (!d) return std::nullopt;
    if (special) return static_cast<float>(*d);
    // Parse again as float so the rounding is that of a float reading, not double-then-float.
    std::string_view s = Trim(text);
    // Rebuilds the text without the characters from_chars would stop at. The syntax check has
    // already passed, so dropping commas here can't let a malformed number through.
    std::string normal;
    for (char c : s)
        if (c != ',' && c != '+') normal.push_back(c);
    // A '+' can only have been a sign (leading or in the exponent); dropping it keeps the value.
    float value = 0;
    auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (error == std::errc::result_out_of_range) {
        // The limits of a float lie far from 1 on both sides, so comparing with 1 is enough to
        // tell them apart. "1e39" is refused here and later read as a double; "1e-50" becomes
        // zero.
        if (std::fabs(*d) > 1.0) return std::nullopt;  // too large for a float
        value = *d < 0 ? -0.0f : 0.0f;
    } else if (error != std::errc() || end != normal.data() + normal.size()) {
        return std::nullopt;
    }
    if (std::isinf(value)) return std::nullopt;
    return value;
}

// [ws][sign]digits[.digits][sign][ws] with one sign at most; at most 29 integer digits.
std::optional<Decimal> ReadDecimal(std::string_view text) {
    // Unlike the floating readings this one allows a sign at the end and no exponent. The digits
    // are kept as text and no binary rounding takes place.
    std::string_view s = Trim(text);
    bool negative = false;
    int signs = 0;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        ++signs;
        s.remove_prefix(1);
    }
    if (!s.empty() && (s.back() == '+' || s.back() == '-')) {
        negative = negative || s.back() == '-';
        ++signs;
        s.remove_suffix(1);
    }
    // "-5-" is rejected, since a number may carry a sign at one end only.
    if (signs > 1) return std::nullopt;
    std::string whole;
    std::string fraction;
    std::size_t i = 0;
    while (i < s.size() && (IsDigit(s[i]) || (s[i] == ',' && !whole.empty()))) {
        if (s[i] != ',') whole.push_back(s[i]);
        ++i;
    }
    bool point = false;
    if (i < s.size() && s[i] == '.') {
        point = true;
        ++i;
        while (i < s.size() && IsDigit(s[i])) fraction.push_back(s[i++]);
    }
    if (i != s.size() || (whole.empty() && fraction.empty())) return std::nullopt;
    // Drops leading zeros, which the length comparison below depends on, and gives ".5" a whole
    // part of "0".
    std::size_t lead = whole.find_first_not_of('0');
    whole = lead == std::string::npos ? "0" : whole.substr(lead);
    static constexpr std::string_view kMax = "79228162514264337593543950335";
    // Digit strings of equal length without leading zeros sort as text in the same order as by
    // value, so no wide arithmetic is needed.
    if (whole.size() > kMax.size() || (whole.size() == kMax.size() && whole > kMax)) return std::nullopt;
    std::string textForm;
    // A zero loses its minus sign: "0.0-" is stored as "0.0".
    bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    if (negative && !zero) textForm.push_back('-');
    textForm += whole;
    // Trailing zeros of the fraction are kept, so "1.50-" becomes "-1.50".
    if (point && !fraction.empty()) textForm += "." + fraction;
    return Decimal{textForm};
}

// Accepts only the two words; "1" and "0" have already been taken as bytes by the time this is
// tried.
std::optional<bool> ReadBoolean(std::string_view text) {
    std::string_view s = Trim(text);
    if (EqualsIgnoreCase(s, "true")) return true;
    if (EqualsIgnoreCase(s, "false")) return false;
    return std::nullopt;
}

// One character that is one UTF-16 unit (so at most U+FFFF), from valid UTF-8.
std::optional<char32_t> ReadChar(std::string_view s) {
    // The text isn't trimmed here, so a cell holding one space becomes that character, while "x "
    // has two and stays text.
    if (s.empty()) return std::nullopt;
    std::size_t at = 0;
    std::optional<char32_t> c = eng::NextUtf8(s, at);
    if (!c || at != s.size() || *c > 0xFFFF) return std::nullopt;
    return c;
}

// The special values are handled before formatting because their spelling differs from fmt's. For
// the rest fmt gives the shortest text that reads back as the same number, and only the exponent
// letter is changed.
template <class F>
std::string FloatText(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    std::string text = fmt::format("{}", value);
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

}  // namespace

// Both typeMap and typeMapBuilt are touched only while locker is held.
std::map<std::pair<ValueType, ValueType>, ValueType> StringConverter::typeMap;
std::mutex StringConverter::locker;
bool StringConverter::typeMapBuilt = false;

// The cases follow the order of alternatives in Value, where text comes first, whereas ValueType
// puts String last. A plain cast of the index would be wrong, and a change to the variant must be
// repeated here.
ValueType TypeOf(const Value& value) {
    switch (value.index()) {
        case 0:
            return ValueType::String;
        case 1:
            return ValueType::Byte;
        case 2:
            return ValueType::Int16;
        case 3:
            return ValueType::Int32;
        case 4:
            return ValueType::Int64;
        case 5:
            return ValueType::UInt64;
        case 6:
            return ValueType::Single;
        case 7:
            return ValueType::Double;
        case 8:
            return ValueType::Decimal;
        case 9:
            return ValueType::Boolean;
        default:
            return ValueType::Char;
    }
}

const char* TypeName(ValueType type) {
    switch (type) {
        case ValueType::Byte:
            return "Byte";
        case ValueType::Int16:
            return "Int16";
        case ValueType::Int32:
            return "Int32";
        case ValueType::Int64:
            return "Int64";
        case ValueType::UInt64:
            return "UInt64";
        case ValueType::Single:
            return "Single";
        case ValueType::Double:
            return "Double";
        case ValueType::Decimal:
            return "Decimal";
        case ValueType::Boolean:
            return "Boolean";
        case ValueType::Char:
            return "Char";
        case ValueType::String:
            return "String";
    }
    // Reached only for a number outside the enumerators.
    return "String";
}

std::string ToText(const Value& value) {
    struct Visitor {
        std::string operator()(const std::string& s) const { return s; }
        // to_string promotes the byte to int, so 7 gives "7" and not the character with that code.
        std::string operator()(std::uint8_t v) const { return std::to_string(v); }
        std::string operator()(std::int16_t v) const { return std::to_string(v); }
        std::string operator()(std::int32_t v) const { return std::to_string(v); }
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(std::uint64_t v) const { return std::to_string(v); }
        std::string operator()(float v) const { return FloatText(v); }
        std::string operator()(double v) const { return FloatText(v); }
        std::string operator()(const Decimal& v) const { return v.text; }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(char32_t v) const {
            std::string out;
            eng::AppendUtf8(out, v);
            return out;
        }
    };
    return std::visit(Visitor{}, value);
}

// An integer that fits no width isn't lost: "18446744073709551616" fails the integer parse, is
// accepted by ReadSingle and comes back as a rounded float.
std::pair<Value, ValueType> StringConverter::ConvertString(std::string_view text) {
    if (std::optional<Integer> n = ReadInteger(text)) {
        if (auto v = Fit<std::uint8_t>(*n)) return {*v, ValueType::Byte};
        if (auto v = Fit<std::int16_t>(*n)) return {*v, ValueType::Int16};
        if (auto v = Fit<std::int32_t>(*n)) return {*v, ValueType::Int32};
        if (auto v = Fit<std::int64_t>(*n)) return {*v, ValueType::Int64};
        if (auto v = Fit<std::uint64_t>(*n)) return {*v, ValueType::UInt64};
    }
    if (auto v = ReadSingle(text)) return {*v, ValueType::Single};
    bool special = false;
    // Reached by numbers beyond the float range, such as "1e39".
    if (auto v = ReadFloating(text, special)) return {*v, ValueType::Double};
    if (auto v = ReadDecimal(text)) return {*v, ValueType::Decimal};
    if (auto v = ReadBoolean(text)) return {*v, ValueType::Boolean};
    if (auto v = ReadChar(text)) return {*v, ValueType::Char};
    return {std::string(text), ValueType::String};
}

// Merges two cell types into one for both: Int64 with Single gives Single, Int32 with Boolean
// gives String.
ValueType StringConverter::FindCommonType(ValueType a, ValueType b) {
    std::lock_guard<std::mutex> guard(locker);
    if (!typeMapBuilt) {
        static constexpr ValueType kNumeric[] = {ValueType::Byte,   ValueType::Int16,  ValueType::Int32,
                                                 ValueType::Int64,  ValueType::UInt64, ValueType::Single,
                                                 ValueType::Double, ValueType::Decimal};
        // Fills all 64 ordered pairs, so a lookup needn't sort its arguments. The later enumerator
        // wins, which makes the order of ValueType part of the result.
        for (ValueType x : kNumeric)
            for (ValueType y : kNumeric) typeMap[{x, y}] = static_cast<int>(x) > static_cast<int>(y) ? x : y;
        typeMapBuilt = true;
    }
    // Needed for Boolean and Char, whose pairs aren't in the map and would otherwise turn into
    // String.
    if (a == b) return a;
    auto found = typeMap.find({a, b});
    return found == typeMap.end() ? ValueType::String : found->second;
}

}  // namespace Zen
