// A compressed bundle's header names the dictionary the decoder allocates: a claim far past what
// any encoder uses is refused rather than allocated.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "src/resources/LzmaAlone.hpp"

namespace {

std::vector<std::uint8_t> WithDictionary(std::vector<std::uint8_t> file, std::uint32_t size) {
    for (int i = 0; i < 4; ++i) file[1 + i] = std::uint8_t(size >> (8 * i));
    return file;
}

TEST(LzmaMemory, DictionaryClaimsBeyondAnyEncoderAreRefused) {
    const std::vector<std::uint8_t> plain(5000, 'v');
    std::vector<std::uint8_t> packed;
    ASSERT_TRUE(LzmaAlone::EncodeBytes(plain, packed));
    struct Case {
        std::uint32_t dictionary;
        bool decodes;
    };
    const Case cases[] = {
        {1u << 23, true},   // what bundles are packed with
        {64u << 20, true},  // the largest encoder preset
        {1u << 31, false},  // 2 GiB: found by the fuzzer, allocated whole before
        {0xffffffffu, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dictionary);
        std::vector<std::uint8_t> out;
        const auto result = LzmaAlone::DecodeBytes(WithDictionary(packed, c.dictionary), out);
        EXPECT_EQ(result.ok, c.decodes) << result.error;
        if (c.decodes)
            EXPECT_EQ(out, plain);
        else
            EXPECT_FALSE(result.error.empty());
    }
}

}  // namespace
