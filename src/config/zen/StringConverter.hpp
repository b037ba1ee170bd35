#pragma once
// Cell values of CSV tables: an unquoted cell becomes the narrowest value type that reads its
// whole text, in a fixed order of readings.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace Zen {

/// Value types in the order ConvertString tries them; the numeric ones are also ordered by width
/// for FindCommonType.
enum class ValueType { Byte, Int16, Int32, Int64, UInt64, Single, Double, Decimal, Boolean, Char, String };

/// A decimal number kept as its canonical text ("-1.50"); only the forms that the other numeric
/// readings reject reach it (a trailing sign, as in "5-").
struct Decimal {
    std::string text;
    bool operator==(const Decimal&) const = default;
};

/// A cell: text, or a number, boolean or character. The default value is the empty text.
using Value = std::variant<std::string, std::uint8_t, std::int16_t, std::int32_t, std::int64_t, std::uint64_t,
                           float, double, Decimal, bool, char32_t>;

ValueType TypeOf(const Value& value);
const char* TypeName(ValueType type);

/// The value as text, in the invariant forms: 7, -7, 3.5, 1E+20, True, x.
std::string ToText(const Value& value);

class StringConverter {
  public:
    /// The first reading that accepts the whole text: 8-bit unsigned, 16-bit, 32-bit, 64-bit,
    /// 64-bit unsigned, 32-bit float, 64-bit float, decimal, boolean, one character; else text.
    static std::pair<Value, ValueType> ConvertString(std::string_view text);

    /// The later of two numeric types, the type itself for two equal types, text otherwise.
    static ValueType FindCommonType(ValueType a, ValueType b);

  private:
    static std::map<std::pair<ValueType, ValueType>, ValueType> typeMap;
    static std::mutex locker;
    static bool typeMapBuilt;
};

}  // namespace Zen
