#include <gtest/gtest.h>

#include "engine/core/Settings.hpp"
#include "src/util/Helper.hpp"

namespace {

TEST(HelperCrypto, Md5OfUtf8AsLowercaseHex) {
    EXPECT_EQ(Helper::getMD5Str(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Helper::getMD5Str("The quick brown fox jumps over the lazy dog"),
              "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(Helper::getMD5Str("\xE4\xB8\xAD\xE6\x96\x87"), "a7bac2239fcdcb3a067903d8077c4a07");
}

TEST(HelperCrypto, HmacSha1AsPaddedBase64) {
    EXPECT_EQ(Helper::HmacSha1Sign("what do ya want for nothing?", "Jefe"), "7/zfauXrL6LSdBbV8YTfnCWafHk=");
    EXPECT_EQ(Helper::HmacSha1Sign("", ""), "+9sdGxiqbAgyS31ktx+3Y3BpDh0=");
    EXPECT_EQ(
        Helper::HmacSha1Sign("\xE7\xAD\xBE\xE5\x90\x8D\xE6\x96\x87\xE6\x9C\xAC", "\xE5\xAF\x86\xE9\x92\xA5"),
        "FhbBCKxZm+WBq163klZsMBDirP4=");
}

class HelperDisguise : public ::testing::Test {
  protected:
    // Without this, a key set by one test would change the disguise seen by the next.
    void TearDown() override { eng::Settings::Instance().Clear(); }
};

TEST_F(HelperDisguise, RoundTripsAndHidesThePlainValue) {
    for (std::int32_t v : {-42, 0, 7, INT32_MIN, INT32_MAX})
        EXPECT_EQ(Helper::AntiCheatDecode(Helper::AntiCheatEncode(v)), v);
    std::string disguised = Helper::AntiCheatEncode(123456789);
    EXPECT_EQ(disguised.find("123456789"), std::string::npos) << disguised;
    for (const char* text : {"", "hello", "\xE4\xB8\xAD\xE6\x96\x87",
                             "a much longer text that needs more than one keystream block"})
        EXPECT_EQ(Helper::Decode(Helper::Encode(text)), text);
    // Equal values disguise alike, so scripts may compare disguised texts.
    EXPECT_EQ(Helper::Encode("5"), Helper::Encode("5"));
    EXPECT_NE(Helper::Encode("5"), Helper::Encode("6"));
}

TEST_F(HelperDisguise, AlteredTextsDecodeToZero) {
    std::string good = Helper::AntiCheatEncode(1000);
    ASSERT_EQ(Helper::AntiCheatDecode(good), 1000);
    // Every single-character change anywhere in the text is caught.
    for (std::size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        bad[i] = bad[i] == 'A' ? 'B' : 'A';
        EXPECT_EQ(Helper::Decode(bad), "0") << "changed at " << i;
    }
    const std::string others[] = {"",
                                  "1000",
                                  "not base64!",
                                  good.substr(0, good.size() - 4),
                                  good + "AAAA",
                                  " " + good,
                                  Helper::Encode("abc").substr(0, 8) + good.substr(8)};
    for (const auto& bad : others) EXPECT_EQ(Helper::Decode(bad), "0") << bad;
    // A disguise of something that is no number reads as 0 too.
    EXPECT_EQ(Helper::AntiCheatDecode(Helper::Encode("12abc")), 0);
}

TEST_F(HelperDisguise, KeyComesFromTheSettings) {
    eng::Settings::Instance().Set("value_disguise_key", "first key");
    std::string underFirst = Helper::Encode("77");
    EXPECT_EQ(Helper::Decode(underFirst), "77");
    eng::Settings::Instance().Set("value_disguise_key", "second key");
    // A text made under another key reads as "0", not as garbage, so changing the key gives up
    // values stored under the old one.
    EXPECT_EQ(Helper::Decode(underFirst), "0");
    EXPECT_NE(Helper::Encode("77"), underFirst);
}

}  // namespace
