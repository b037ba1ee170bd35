/*
 * Checks how StringConverter picks a type for a piece of text and how it finds one type that suits
 * two values. ConvertString() returns a value together with its type, and the tests compare both,
 * as well as the text that Zen::ToText() makes of the value. FindCommonType() works on types
 * alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/config/zen/StringConverter.hpp"

namespace {

using Zen::StringConverter;
using Zen::ValueType;

// One input with its expected type and text. The text need not equal the input: "007" is shown as
// "7" and "1e3" as "1000".
struct ConversionCase {
    const char* text;
    ValueType type;
    const char* shown;  // ToText of the value
};

// The cases fix the order of attempts: integers from narrow to wide, then Single, Double, Decimal,
// Boolean, Char and at last String. So "256" fails as Byte and stops at Int16, and "7" is a number
// although it is also a single character.
TEST(StringConverter, FirstReadingThatTakesTheWholeTextWins) {
    const ConversionCase cases[] = {
        {"7", ValueType::Byte, "7"},
        {"255", ValueType::Byte, "255"},
        {"007", ValueType::Byte, "7"},
        {" 7\n", ValueType::Byte, "7"},  // white space around a number is allowed
        {"+7", ValueType::Byte, "7"},
        {"-0", ValueType::Byte, "0"},
        {"256", ValueType::Int16, "256"},
        {"-7", ValueType::Int16, "-7"},
        {"-32768", ValueType::Int16, "-32768"},
        {"32768", ValueType::Int32, "32768"},
        {"-2147483648", ValueType::Int32, "-2147483648"},
        {"2147483648", ValueType::Int64, "2147483648"},
        {"-9223372036854775808", ValueType::Int64, "-9223372036854775808"},
        {"9223372036854775808", ValueType::UInt64, "9223372036854775808"},
        {"18446744073709551615", ValueType::UInt64, "18446744073709551615"},
        {"18446744073709551616", ValueType::Single, "1.8446744E+19"},
        {"3.5", ValueType::Single, "3.5"},
        {"-.5", ValueType::Single, "-0.5"},
        {"5.", ValueType::Single, "5"},
        {"1e3", ValueType::Single, "1000"},
        {"0.1", ValueType::Single, "0.1"},
        {"1e39", ValueType::Double, "1E+39"},   // beyond a float
        {"1e400", ValueType::String, "1e400"},  // beyond every number
        {"5-", ValueType::Decimal, "-5"},       // only the decimal reading takes a trailing sign
        {"1.50-", ValueType::Decimal, "-1.50"},
        {"True", ValueType::Boolean, "True"},
        {"false", ValueType::Boolean, "False"},
        {" TRUE ", ValueType::Boolean, "True"},
        {"x", ValueType::Char, "x"},
        {" ", ValueType::Char, " "},
        {"\xE4\xB8\xAD", ValueType::Char, "\xE4\xB8\xAD"},            // one CJK character
        {"\xF0\x9F\x98\x80", ValueType::String, "\xF0\x9F\x98\x80"},  // two UTF-16 units: text
        {"", ValueType::String, ""},
        {"xy", ValueType::String, "xy"},
        {"1.2.3", ValueType::String, "1.2.3"},
        {"e5", ValueType::String, "e5"},
        {"1e", ValueType::String, "1e"},
        {"--1", ValueType::String, "--1"},
        {"0x10", ValueType::String, "0x10"},
    };
    for (const ConversionCase& c : cases) {
        auto [value, type] = StringConverter::ConvertString(c.text);
        EXPECT_EQ(type, c.type) << '"' << c.text << "\" read as " << Zen::TypeName(type);
        // The returned type must agree with the alternative the value really holds, since later
        // code may rely on either.
        EXPECT_EQ(Zen::TypeOf(value), type) << c.text;
        EXPECT_EQ(Zen::ToText(value), c.shown) << c.text;
    }
}

TEST(StringConverter, SpecialFloatWordsAreFloats) {
    auto [nan, nanType] = StringConverter::ConvertString("NaN");
    EXPECT_EQ(nanType, ValueType::Single);
    // NaN is not equal to itself, so it needs isnan() in place of a comparison.
    EXPECT_TRUE(std::isnan(std::get<float>(nan)));
    // Infinity counts as a Single when spelled out, whereas a number too large for a float, such
    // as 1e39, moves on to Double.
    auto [inf, infType] = StringConverter::ConvertString("-Infinity");
    EXPECT_EQ(infType, ValueType::Single);
    EXPECT_EQ(Zen::ToText(inf), "-Infinity");
}

TEST(StringConverter, CommonTypeIsTheWiderNumberOrText) {
    struct Case {
        ValueType a, b, common;
    };
    // Two numeric types give the one later in the reading order, whichever side it is on. Boolean
    // and Char are kept only when paired with themselves; mixed with another type they give
    // String, as Boolean with Byte does.
    const Case cases[] = {
        {ValueType::Byte, ValueType::Int16, ValueType::Int16},
        {ValueType::Int32, ValueType::Byte, ValueType::Int32},
        {ValueType::Int64, ValueType::UInt64, ValueType::UInt64},
        {ValueType::UInt64, ValueType::Single, ValueType::Single},
        {ValueType::Double, ValueType::Single, ValueType::Double},
        {ValueType::Decimal, ValueType::Byte, ValueType::Decimal},
        {ValueType::Byte, ValueType::Byte, ValueType::Byte},
        {ValueType::Boolean, ValueType::Boolean, ValueType::Boolean},
        {ValueType::Char, ValueType::Char, ValueType::Char},
        {ValueType::String, ValueType::String, ValueType::String},
        {ValueType::Boolean, ValueType::Byte, ValueType::String},
        {ValueType::Char, ValueType::String, ValueType::String},
        {ValueType::Int32, ValueType::Char, ValueType::String},
        {ValueType::Boolean, ValueType::Char, ValueType::String},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringConverter::FindCommonType(c.a, c.b), c.common)
            << Zen::TypeName(c.a) << " + " << Zen::TypeName(c.b);
}

}  // namespace
