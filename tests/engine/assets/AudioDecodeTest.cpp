// Sounds as bundles carry them: WAV samples decoded to floats, and a file that claims more than
// it holds decoded from what it holds, never from what it claims.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/Asset.hpp"

namespace {

/// An 8-bit mono WAV at 8 kHz whose data chunk claims `claimed` bytes and holds `samples`.
std::vector<std::uint8_t> Wav8(const std::vector<std::uint8_t>& samples, std::uint32_t claimed) {
    std::vector<std::uint8_t> w;
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) w.push_back(std::uint8_t(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { w.insert(w.end(), t, t + 4); };
    tag("RIFF"), put(36 + claimed, 4), tag("WAVE"), tag("fmt "), put(16, 4), put(1, 2), put(1, 2);
    put(8000, 4), put(8000, 4), put(1, 2), put(8, 2), tag("data"), put(claimed, 4);
    w.insert(w.end(), samples.begin(), samples.end());
    return w;
}

TEST(AudioDecode, WavSamplesBecomeFloatsAndClaimsPastTheEndAreHeldToTheBytes) {
    // 8-bit samples are unsigned: 128 is silence, 255 the top, 0 the bottom.
    const std::vector<std::uint8_t> samples = {128, 255, 128, 0};
    for (std::uint32_t claimed : {4u, 0xC7002003u}) {
        eng::AudioPcm pcm;
        std::string error;
        ASSERT_TRUE(eng::DecodeAudio(Wav8(samples, claimed), "clip.wav", pcm, error))
            << claimed << ": " << error;
        EXPECT_EQ(pcm.channels, 1);
        EXPECT_EQ(pcm.frequency, 8000);
        ASSERT_EQ(pcm.samples.size(), 4u) << claimed;
        EXPECT_NEAR(pcm.samples[0], 0, 0.01);
        EXPECT_NEAR(pcm.samples[1], 1, 0.01);
        EXPECT_NEAR(pcm.samples[3], -1, 0.01);
    }
    eng::AudioPcm pcm;
    std::string error;
    EXPECT_FALSE(eng::DecodeAudio(std::vector<std::uint8_t>{'R', 'I', 'F', 'F'}, "clip.wav", pcm, error));
    EXPECT_NE(error.find("clip.wav"), std::string::npos) << error;
}

}  // namespace
