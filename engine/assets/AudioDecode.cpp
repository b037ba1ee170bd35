// Sound decoding: WAV through SDL (every format it reads, converted to floats), Ogg Vorbis
// through stb_vorbis. Both run on the loading thread; the mixer only reads the samples.
#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/assets/Asset.hpp"
#include "engine/assets/AssetName.hpp"

#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>

namespace eng {
namespace {

// Assembles the value low byte first whatever the machine's own order: bytes 10 27 00 00 in hex
// give 0x2710, which is 10000.
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

/// The file with every chunk's size held to the bytes that are there: SDL allocates what a chunk
/// claims before reading it, so a small file claiming gigabytes must not reach it as it is.
std::vector<std::uint8_t> HeldToItsBytes(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> b(bytes.begin(), bytes.end());
    // Too short for the 12-byte RIFF header, so there are no sizes to correct.
    if (b.size() < 12) return b;
    // The RIFF size field counts what follows its own first eight bytes.
    Put32(b.data() + 4, std::uint32_t(b.size() - 8));
    std::size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const std::size_t left = b.size() - pos - 8;
        // In a 100-byte file, a chunk at 36 has 100 - 36 - 8 = 56 bytes left, so a claim of
        // 4000000000 is rewritten as 56.
        if (U32(b.data() + pos + 4) > left) Put32(b.data() + pos + 4, std::uint32_t(left));
        const std::size_t size = U32(b.data() + pos + 4);
        // RIFF pads chunks to an even length: a size of 5 moves on by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    return b;
}

bool DecodeWav(std::span<const std::uint8_t> original, AudioPcm& out, std::string& error) {
    const std::vector<std::uint8_t> bytes = HeldToItsBytes(original);
    // SDL reads straight from this memory without copying it, so the corrected vector must outlive
    // the load.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_AudioSpec wav{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &wav, &buffer, &length)) {
        error = fmt::format("not a WAV file SDL reads: {}", SDL_GetError());
        return false;
    }
    std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)> owned(buffer, &SDL_FreeWAV);
    SDL_AudioCVT cvt;
    // Channels and rate are the same on both sides, so only the sample format changes.
    if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_F32SYS, wav.channels, wav.freq) <
        0) {
        error = fmt::format("cannot convert the WAV samples: {}", SDL_GetError());
        return false;
    }
    // SDL converts in place, so the buffer needs room for the grown data: 1000 bytes of 16-bit
    // samples become 2000 bytes of floats. The product is taken in 64 bits and checked before the
    // allocation.
    const std::int64_t converted = std::int64_t(length) * std::max(cvt.len_mult, 1);
    if (converted / std::int64_t(sizeof(float)) > kMaxAudioSamples) {
        error = "longer than ten minutes of 48 kHz stereo";
        return false;
    }
    std::vector<Uint8> work(static_cast<std::size_t>(converted));
    std::copy(buffer, buffer + length, work.begin());
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        error = fmt::format("cannot convert the WAV samples: {}", SDL_GetError());
        return false;
    }
    // SDL sets len_cvt during a conversion; when none was needed the samples are floats already
    // and the input length stands.
    const std::size_t bytesOut = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;
    out.channels = wav.channels;
    out.frequency = wav.freq;
    out.samples.resize(bytesOut / sizeof(float));
    std::memcpy(out.samples.data(), work.data(), out.samples.size() * sizeof(float));
    return true;
}

bool DecodeOgg(std::span<const std::uint8_t> bytes, AudioPcm& out, std::string& error) {
    int channels = 0, rate = 0;
    short* decoded = nullptr;
    const int frames =
        stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels, &rate, &decoded);
    // stb_vorbis allocates the samples with malloc, so free releases them on each return path; a
    // null pointer is harmless to free.
    std::unique_ptr<short, decltype(&std::free)> owned(decoded, &std::free);
    if (frames < 0 || channels <= 0 || rate <= 0) {
        error = "not an Ogg Vorbis stream stb_vorbis reads";
        return false;
    }
    // A frame holds one sample per channel, so the limit is compared with frames times channels.
    if (std::int64_t(frames) * channels > kMaxAudioSamples) {
        error = "longer than ten minutes of 48 kHz stereo";
        return false;
    }
    out.channels = channels;
    out.frequency = rate;
    out.samples.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
    for (std::size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = float(decoded[i]) / 32768.f;
    return true;
}

}  // namespace

bool DecodeAudio(std::span<const std::uint8_t> bytes, std::string_view fileName, AudioPcm& out,
                 std::string& error) {
    out = {};
    // The content picks the decoder, not the extension; data without the Ogg signature goes to the
    // WAV path. The file name serves the error message.
    const bool ogg = bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0;
    const bool ok = ogg ? DecodeOgg(bytes, out, error) : DecodeWav(bytes, out, error);
    if (!ok) error = fmt::format("{}: {}", fileName, error);
    return ok;
}

}  // namespace eng
