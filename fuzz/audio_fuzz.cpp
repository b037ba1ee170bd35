// Sounds from bundles: the header read and the samples decoded (WAV through SDL, Ogg Vorbis
// through stb_vorbis), whatever the bytes claim.
#include "FuzzSupport.hpp"
#include "engine/assets/Asset.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    const std::span<const std::uint8_t> bytes(data, size);
    for (const char* name : {"clip.wav", "clip.ogg"}) {
        eng::AudioInfo info;
        (void)eng::ReadAudioInfo(bytes, name, info);
        eng::AudioPcm pcm;
        std::string error;
        if (eng::DecodeAudio(bytes, name, pcm, error) && pcm.channels > 0)
            // Every sample is read, as the mixer reads them.
            for (float s : pcm.samples) (void)s;
    }
    return 0;
}
