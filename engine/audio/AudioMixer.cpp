/*
 * Turns the game time of a frame into a block of interleaved stereo floats and hands that same
 * block to each output. Install hooks Mix into the Input phase; Mix works out how many frames are
 * due, Render sums the playing sources into the zeroed buffer and scales by the listener volume,
 * then the outputs write it. The file output converts to 16-bit samples, the device output queues
 * the floats as they are. Both own the handle they are given and release it when destroyed, so
 * dropping an output is what closes it.
 */
#include "engine/audio/AudioMixer.hpp"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/AudioSource.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/Time.hpp"

namespace eng {
namespace {

class WavRecording final : public AudioOutput {
  public:
    // The first header goes out with a data size of 0 and holds the first 44 bytes, so samples
    // land behind it.
    explicit WavRecording(std::FILE* file) : file_(file) { WriteHeader(); }
    ~WavRecording() override {
        WriteHeader();  // the sizes, now that they are known
        std::fclose(file_);
    }
    void Write(std::span<const float> stereo) override {
        chunk_.resize(stereo.size());
        // Summed sources can go beyond 1, so the clamp keeps the 16-bit value from wrapping: 1.7
        // becomes 32767, 0.5 becomes 16384.
        for (std::size_t i = 0; i < stereo.size(); ++i)
            chunk_[i] = static_cast<std::int16_t>(std::lround(std::clamp(stereo[i], -1.f, 1.f) * 32767.f));
        std::fwrite(chunk_.data(), sizeof(std::int16_t), chunk_.size(), file_);
        dataBytes_ += std::uint32_t(chunk_.size() * sizeof(std::int16_t));
    }

  private:
    void Put32(std::uint8_t* at, std::uint32_t v) {
        // Low byte first, as WAV wants: 48000 (0xBB80) is stored as 80 BB 00 00.
        for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(v >> (8 * i));
    }
    void WriteHeader() {
        std::uint8_t h[44] = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                              ' ', 16,  0,   0,   0,  1, 0,   2,   0,   0,   0,   0,   0,   0,   0,
                              0,   0,   4,   0,   16, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
        // The RIFF size leaves out its own first 8 bytes, hence 36 of the 44; one second of sound
        // gives 192000 + 36.
        Put32(h + 4, 36 + dataBytes_);
        Put32(h + 24, AudioMixer::kRate);
        Put32(h + 28, AudioMixer::kRate * 4);
        Put32(h + 40, dataBytes_);
        const long at = std::ftell(file_);
        std::fseek(file_, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof h, file_);
        // Goes back to the end of the samples after a rewrite; on the first call the position was
        // 0 and must stay just past the header.
        if (at > 0) std::fseek(file_, at, SEEK_SET);
        std::fflush(file_);
    }
    std::FILE* file_;
    std::vector<std::int16_t> chunk_;
    std::uint32_t dataBytes_ = 0;
};

class SoundDevice final : public AudioOutput {
  public:
    explicit SoundDevice(SDL_AudioDeviceID device) : device_(device) { SDL_PauseAudioDevice(device_, 0); }
    ~SoundDevice() override {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    void Write(std::span<const float> stereo) override {
        // A loop that runs ahead of real time (a manual clock) must not pile up sound: past a
        // quarter of a second queued, the newest is dropped.
        if (SDL_GetQueuedAudioSize(device_) > AudioMixer::kRate * 2 * sizeof(float) / 4) return;
        // SDL copies the samples into its queue, so the mixer can reuse its buffer next frame.
        SDL_QueueAudio(device_, stereo.data(), static_cast<Uint32>(stereo.size() * sizeof(float)));
    }

  private:
    SDL_AudioDeviceID device_;
};

}  // namespace

AudioMixer& AudioMixer::Instance() {
    static AudioMixer mixer;
    return mixer;
}

int AudioMixer::Install() {
    return Engine::Instance().AddSystem(FramePhase::Input, [this] { Mix(Time::deltaTime); });
}

void AudioMixer::Mix(double seconds) {
    if (outputs_.empty() || seconds <= 0) return;
    // The fraction left over moves to the next call, so sound does not drift from game time: steps
    // of 0.01001 s are 480.48 frames each and give 480, 480, then 481.
    const double total = seconds * kRate + carry_;
    const auto frames = static_cast<std::size_t>(std::floor(total));
    carry_ = total - double(frames);
    if (frames == 0) return;
    // Zeroed each time because sources add to it; while the listener is paused the outputs still
    // receive this silence, so a recording keeps its length.
    buffer_.assign(frames * 2, 0.f);
    Render(buffer_);
    for (auto& out : outputs_) out->Write(buffer_);
}

void AudioMixer::Render(std::span<float> stereo) {
    if (AudioListener::pause) return;
    const AudioListener* listener = AudioListener::Current();
    for (AudioSource* source : AudioSource::Playing()) source->Render(stereo, listener);
    if (AudioListener::volume != 1.f)
        for (float& s : stereo) s *= AudioListener::volume;
}

void AudioMixer::AddOutput(std::unique_ptr<AudioOutput> output) {
    if (output) outputs_.push_back(std::move(output));
}

void AudioMixer::CloseOutputs() {
    outputs_.clear();
}

void AudioMixer::Reset() {
    outputs_.clear();
    buffer_.clear();
    carry_ = 0;
}

std::unique_ptr<AudioOutput> OpenWavRecording(const std::filesystem::path& file, std::string& error) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        error = fmt::format("cannot write {}", file.string());
        return nullptr;
    }
    return std::make_unique<WavRecording>(f);
}

std::unique_ptr<AudioOutput> OpenSoundDevice(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = AudioMixer::kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    // With no allowed changes SDL converts to the requested format itself, so `have` needs no
    // check.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        error = SDL_GetError();
        // Balances the init above, since no SoundDevice will exist to do it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<SoundDevice>(device);
}

}  // namespace eng
