#pragma once
// The mix of every playing sound: each frame the mixer renders the game time the frame advances
// (48 kHz stereo, floats) from the playing sources, as the listener hears them, and hands it to
// its outputs: a WAV recording (--record-audio), a sound device (a window's). With no output it
// renders nothing, so a headless run pays nothing for its sounds.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace eng {

/// Where the mix goes.
class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    /// Interleaved stereo frames at AudioMixer::kRate.
    virtual void Write(std::span<const float> stereo) = 0;
};

class AudioMixer {
  public:
    static constexpr int kRate = 48000;

    static AudioMixer& Instance();

    /// Mixes once a frame from now on (before the behaviours step, so a source is heard from
    /// where it stands and then advances). Returns the system's token.
    int Install();
    /// Renders `seconds` of game time into every output.
    void Mix(double seconds);
    /// The samples of the sources that play now, over `frames` frames, added into `stereo`.
    void Render(std::span<float> stereo);

    void AddOutput(std::unique_ptr<AudioOutput> output);
    /// Writes the rest of every output (a recording's header) and drops them.
    void CloseOutputs();
    bool HasOutputs() const { return !outputs_.empty(); }
    /// Tears down to a clean state (tests, shutdown).
    void Reset();

  private:
    std::vector<std::unique_ptr<AudioOutput>> outputs_;
    std::vector<float> buffer_;
    double carry_ = 0;  // fractions of a frame not yet rendered
};

/// A 16-bit stereo WAV file of the mix, its sizes written when it closes. False (with the
/// reason) when the file cannot be opened.
std::unique_ptr<AudioOutput> OpenWavRecording(const std::filesystem::path& file, std::string& error);

/// The platform's sound device through SDL; none (with the reason) when there is none.
std::unique_ptr<AudioOutput> OpenSoundDevice(std::string& error);

}  // namespace eng
