/*
 * Pins down the text parsers of Helper with tables of inputs and expected results. Lists split at
 * semicolons, parameters at & and =, prizes at + and x. Two error styles stand side by side: the
 * number lists and the one-argument Vector3 form throw std::invalid_argument on a bad item, while
 * the pair parsers drop a malformed pair and throw on a repeated key. The table loops stream the
 * row's text or reason into the failure message, so a broken row can be told from its neighbours.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "src/util/Helper.hpp"

namespace {

using ::testing::ElementsAre;

TEST(HelperParse, NumberListsReadEveryItemOrRaise) {
    // A sign and a missing digit on one side of the point are accepted: "+.5" reads as 0.5 and
    // "3." as 3. ElementsAre compares exactly, which works because these values have exact float
    // forms.
    EXPECT_THAT(Helper::String2Floats("1;-2.5;+.5;3."), ElementsAre(1.0f, -2.5f, 0.5f, 3.0f));
    EXPECT_THAT(Helper::String2Floats(" 1 ;2"), ElementsAre(1.0f, 2.0f));
    // Both ends of the int32 range must pass, so the throwing rows further down start exactly one
    // past them.
    EXPECT_THAT(Helper::String2Ints("7;-2147483648;2147483647"), ElementsAre(7, INT32_MIN, INT32_MAX));
    // "-0" passes although the type is unsigned, because its value is zero; "-1" below must throw.
    EXPECT_THAT(Helper::String2UInts("0;4294967295;-0"), ElementsAre(0u, 4294967295u, 0u));

    struct Bad {
        const char* text;
        const char* why;
    };
    const Bad floats[] = {{"", "an empty text is one empty item"},
                          {"1;;2", "an empty item"},
                          {"1;", "a trailing separator makes an empty item"},
                          {"1,5", "a comma is no decimal point"},
                          {"1e3", "no exponent in plain decimal notation"},
                          {"-", "a sign alone"},
                          {".", "a point alone"},
                          {"1.2.3", "two points"},
                          {"abc", "letters"},
                          {"nan", "no special values"}};
    for (const auto& c : floats) EXPECT_THROW(Helper::String2Floats(c.text), std::invalid_argument) << c.why;

    const Bad ints[] = {{"", "empty"},
                        {"1.5", "a fraction"},
                        {"2147483648", "past int32"},
                        {"-2147483649", "below int32"},
                        {"0x10", "hexadecimal"},
                        {"1 2", "blank inside"}};
    for (const auto& c : ints) EXPECT_THROW(Helper::String2Ints(c.text), std::invalid_argument) << c.why;

    const Bad uints[] = {{"-1", "negative"}, {"4294967296", "past uint32"}, {"", "empty"}};
    for (const auto& c : uints) EXPECT_THROW(Helper::String2UInts(c.text), std::invalid_argument) << c.why;
}

TEST(HelperParse, Vector3RaisingForm) {
    EXPECT_EQ(Helper::CSVString2Vector3("1;2.5;-3"), eng::Vector3(1, 2.5f, -3));
    EXPECT_EQ(Helper::CSVString2Vector3("1;2;3;junk"), eng::Vector3(1, 2, 3));  // later items ignored
    EXPECT_THROW(Helper::CSVString2Vector3("1;2"), std::invalid_argument);
    EXPECT_THROW(Helper::CSVString2Vector3("1;x;3"), std::invalid_argument);
    EXPECT_THROW(Helper::CSVString2Vector3(""), std::invalid_argument);
}

TEST(HelperParse, Vector3FlagFormKeepsWhatParsedBeforeTheFailure) {
    // Components are stored as they parse, so "1;2;x" leaves {1, 2, 0}. The item count is judged
    // before anything is stored, which is why "1;2" leaves zeros and not {1, 2, 0}. A fourth item
    // fails here, although the raising form ignores it.
    struct Case {
        const char* text;
        bool ok;
        eng::Vector3 v;
    } cases[] = {
        {"1;2;3", true, {1, 2, 3}},  {"1;2", false, {0, 0, 0}},
        {"1;x;3", false, {1, 0, 0}}, {"1;2;x", false, {1, 2, 0}},
        {"x;2;3", false, {0, 0, 0}}, {"1;2;3;4", false, {0, 0, 0}},  // exactly three items or nothing
        {"", false, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        eng::Vector3 v{9, 9, 9};  // starts at zero whatever it held
        EXPECT_EQ(Helper::CSVString2Vector3(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.v) << c.text;
    }
}

TEST(HelperParse, StringToParamSkipsBadPairsAndRaisesOnRepeats) {
    using Map = std::map<std::string, std::string>;
    struct Case {
        const char* text;
        Map expected;
    } cases[] = {
        {"a=1&b&c=2", {{"a", "1"}, {"c", "2"}}},
        {"", {}},
        {"a=", {{"a", ""}}},  // two parts, the second empty
        {"=v", {{"", "v"}}},
        {"a=b=c&d=4", {{"d", "4"}}},  // three parts: skipped
        {"a=1&&b=2", {{"a", "1"}, {"b", "2"}}},
        {"k=\xE4\xB8\xAD", {{"k", "\xE4\xB8\xAD"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Helper::StringToParam(c.text), c.expected) << c.text;
    // A repeated key raises even though a malformed pair does not, so callers must be ready for
    // the exception.
    EXPECT_THROW(Helper::StringToParam("a=1&a=2"), std::invalid_argument);
    // Only pairs that count can repeat.
    EXPECT_EQ(Helper::StringToParam("a=1&a"), (Map{{"a", "1"}}));
}

TEST(HelperParse, StringToPrizesSkipsBadPairsAndRaisesOnRepeats) {
    using Map = std::map<std::int32_t, std::int32_t>;
    struct Case {
        const char* text;
        Map expected;
    } cases[] = {
        {"1001x5+1002x1", {{1001, 5}, {1002, 1}}},
        {"1001x+1002x1", {{1002, 1}}},
        {"x5+1002x1", {{1002, 1}}},
        {"1001X5+1002x1", {{1002, 1}}},  // only the small letter separates
        {"1001x5x1", {}},
        {"1001x5.5", {}},
        {"1001x-1", {{1001, -1}}},
        {"", {}},
        {"+", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Helper::StringToPrizes(c.text), c.expected) << c.text;
    // The amounts differ, 5 and 1, yet they are neither added up nor overwritten: the second 1001
    // raises.
    EXPECT_THROW(Helper::StringToPrizes("1001x5+1001x1"), std::invalid_argument);
}

TEST(HelperParse, FloatEqualityAndBundleNames) {
    // These pairs bracket the tolerance: a gap of 0.0009 counts as equal and 0.0011 does not. The
    // third pair is also 0.0009 apart, across zero.
    EXPECT_TRUE(Helper::IsFloatEqual(1.0f, 1.0009f));
    EXPECT_FALSE(Helper::IsFloatEqual(1.0f, 1.0011f));
    EXPECT_TRUE(Helper::IsFloatEqual(-0.0005f, 0.0004f));

    // The result is what follows the last slash: the whole text without a slash, and an empty text
    // when the slash comes last.
    EXPECT_EQ(Helper::GetAssetBundleName("ui/panel/bag.unity3d"), "bag.unity3d");
    EXPECT_EQ(Helper::GetAssetBundleName("plain"), "plain");
    EXPECT_EQ(Helper::GetAssetBundleName("dir/"), "");
}

}  // namespace
