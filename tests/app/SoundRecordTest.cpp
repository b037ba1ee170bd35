// The mix of a run, as --record-audio writes it: clips the scripts play come out at their volume,
// a 3D source quieter with distance and to the side it stands on, a looping clip going on past
// its end. The tones are made here; the recording is read back and measured by this test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <vector>

#include "app/ClientApp.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace {

constexpr int kToneRate = 22050;

/// A mono 16-bit WAV of a sine wave.
std::string SineWav(double hz, double seconds, double amplitude) {
    const int frames = int(seconds * kToneRate);
    std::string wav;
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) wav.push_back(char(v >> (8 * i)));
    };
    wav += "RIFF";
    put(36 + frames * 2, 4);
    wav += "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(kToneRate, 4), put(kToneRate * 2, 4), put(2, 2), put(16, 2);
    wav += "data";
    put(frames * 2, 4);
    for (int i = 0; i < frames; ++i)
        put(std::uint16_t(std::int16_t(
                std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * hz * i / kToneRate)))),
            2);
    return wav;
}

struct Recording {
    int rate = 0, channels = 0;
    std::vector<float> left, right;
    /// Root mean square of one channel between two times, in seconds.
    double Rms(const std::vector<float>& ch, double from, double to) const {
        const auto a = std::size_t(from * rate), b = std::min(ch.size(), std::size_t(to * rate));
        double sum = 0;
        for (std::size_t i = a; i < b; ++i) sum += double(ch[i]) * ch[i];
        return b > a ? std::sqrt(sum / double(b - a)) : 0;
    }
};

Recording ReadWav(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), {});
    Recording r;
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
    };
    if (b.size() < 44 || b.compare(0, 4, "RIFF") || b.compare(36, 4, "data")) return r;
    r.channels = std::uint8_t(b[22]);
    r.rate = int(u32(24));
    const std::size_t bytes = std::min<std::size_t>(u32(40), b.size() - 44);
    for (std::size_t i = 44; i + 3 < 44 + bytes; i += 4) {
        r.left.push_back(
            float(std::int16_t(std::uint16_t(std::uint8_t(b[i]) | std::uint8_t(b[i + 1]) << 8))) / 32767);
        r.right.push_back(
            float(std::int16_t(std::uint16_t(std::uint8_t(b[i + 2]) | std::uint8_t(b[i + 3]) << 8))) / 32767);
    }
    return r;
}

TEST(SoundRecord, TheMixHasEachClipAtItsVolumePlaceAndLoop) {
    test::LogCapture logs(false);
    test::TempDir dir;
    dir.Write("app/Resources/sounds/tone.wav", SineWav(440, 1.2, 0.5));
    dir.Write("app/Resources/sounds/blip.wav", SineWav(1000, 0.1, 0.5));
    dir.Write("lua/SceneManager.lua", "return {}");
    // Each part lasts one second from a frame of its own: a 2D source at half volume; a 3D
    // source 6 ahead of the listener with a linear roll-off from 1 to 11 (half volume there);
    // the same source 3 to the listener's right (0.8 of its volume, all of it in the right ear);
    // a 0.1 s clip that loops for a second.
    dir.Write("lua/Main.lua", R"(
        local tone = Resources.Load("sounds/tone")
        local blip = Resources.Load("sounds/blip")
        GameObject.New("Ears"):AddComponent("AudioListener")
        local function source(name)
          local s = GameObject.New(name):AddComponent("AudioSource")
          s.playOnAwake = false
          return s
        end
        local flat, placed, looped = source("Flat"), source("Placed"), source("Looped")
        coroutine.start(function()
          flat.clip = tone; flat.volume = 0.5; flat:Play()
          coroutine.wait(1); flat:Stop()
          placed.clip = tone; placed.spatialBlend = 1; placed.rolloffMode = AudioRolloffMode.Linear
          placed.minDistance = 1; placed.maxDistance = 11
          placed.transform.position = Vector3.New(0, 0, 6); placed:Play()
          coroutine.wait(1)
          placed.transform.position = Vector3.New(3, 0, 0); placed:Play()
          coroutine.wait(1); placed:Stop()
          looped.clip = blip; looped.loop = true; looped:Play()
          coroutine.wait(1); looped:Stop()
          Application.Quit(0)
        end)
        function Main_Update() end
    )");
    app::ClientOptions o;
    o.appDir = (dir / "app").string();
    o.dataDir = (dir / "data").string();
    o.luaPath = (dir / "lua/?.lua").string();
    o.overrides = {"use_hot_bundle=false"};
    o.fixedDt = 0.05;
    o.frames = 200;
    o.recordAudioFile = (dir / "mix.wav").string();
    ASSERT_EQ(app::RunClient(o), 0);

    const Recording r = ReadWav(dir / "mix.wav");
    ASSERT_EQ(r.rate, 48000);
    ASSERT_EQ(r.channels, 2);
    ASSERT_GE(r.left.size(), std::size_t(4 * r.rate));
    // A sine of amplitude a has a root mean square of a / sqrt(2). The parts start a frame or two
    // after the run does; the windows keep clear of their edges.
    const double sine = 1 / std::sqrt(2.0);
    EXPECT_NEAR(r.Rms(r.left, 0.3, 0.9), 0.25 * sine, 0.01);
    EXPECT_NEAR(r.Rms(r.right, 0.3, 0.9), 0.25 * sine, 0.01);
    EXPECT_NEAR(r.Rms(r.left, 1.3, 1.9), 0.25 * sine, 0.01) << "6 units away: half volume";
    EXPECT_NEAR(r.Rms(r.right, 1.3, 1.9), 0.25 * sine, 0.01);
    EXPECT_NEAR(r.Rms(r.right, 2.3, 2.9), 0.4 * sine, 0.015) << "3 units to the right: 0.8 of its volume";
    EXPECT_LT(r.Rms(r.left, 2.3, 2.9), 0.01) << "nothing in the left ear";
    for (double t = 3.2; t < 3.9; t += 0.1)
        EXPECT_NEAR(r.Rms(r.left, t, t + 0.1), 0.5 * sine, 0.02) << "the loop still sounds at " << t;
    EXPECT_LT(r.Rms(r.left, 4.2, 4.4), 0.001) << "silence once everything stopped";
}

}  // namespace
