/*
 * Checks MD5 and SHA-256 against known digests, and hex text in both directions, including what
 * the decoder refuses.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/Digest.hpp"

namespace {

// Known answers from RFC 1321 and FIPS 180-2.
TEST(DigestTest, KnownAnswers) {
    struct Case {
        std::string input, md5, sha256;
    };
    const std::vector<Case> cases = {
        {"", "d41d8cd98f00b204e9800998ecf8427e",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eng::Md5Hex(c.input), c.md5) << c.input;
        // Md5 gives 16 raw bytes and Md5Hex their text, so encoding the first must give the
        // second.
        EXPECT_EQ(eng::Md5(c.input).size(), 16u);
        EXPECT_EQ(eng::HexEncode(eng::Md5(c.input)), c.md5);
        // A case without a SHA-256 value is checked for MD5 only.
        if (!c.sha256.empty()) {
            EXPECT_EQ(eng::HexEncode(eng::Sha256(c.input)), c.sha256) << c.input;
        }
    }
}

TEST(DigestTest, HexRoundTripsEveryByteAndRefusesWhatIsNotHex) {
    std::string all;
    // The counter is an int because a byte could never reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string hex = eng::HexEncode(all);
    EXPECT_EQ(hex.substr(0, 8), "00010203");
    EXPECT_EQ(hex.substr(hex.size() - 4), "feff");
    EXPECT_EQ(eng::HexDecode(hex), all);
    const std::vector<std::uint8_t> bytes = {0x0a, 0xb0, 0xff};
    EXPECT_EQ(eng::HexEncode(std::span<const std::uint8_t>(bytes)), "0ab0ff");

    // Either letter case is read, though encoding writes lower case.
    EXPECT_EQ(eng::HexDecode("0AbF"), std::string("\x0a\xbf", 2));
    EXPECT_EQ(eng::HexDecode(""), "");
    // Odd lengths, a wrong letter in either half of a pair, spaces, a sign and a 0x prefix are
    // refused; number parsers such as strtol accept several of these.
    for (const char* bad : {"0", "abc", "0g", "g0", " 00", "00 ", "-1", "0x00"})
        EXPECT_EQ(eng::HexDecode(bad), std::nullopt) << bad;
}

}  // namespace
