/*
 * Keeps the playback state of sound sources and turns it into samples. Two paths share that state:
 * Update moves the clip time, the delay and the one-shots forward by game time, while Render only
 * reads them and adds the coming block to the mix. Render therefore has to run before Update in a
 * frame, or the block would start one step late. Enabling a source puts it in a file-wide list
 * that the mixer walks through Playing; listeners have a list of their own, whose last entry is
 * the one heard from.
 */
#include "engine/audio/AudioSource.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioMixer.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/TypeRegistry.hpp"

namespace eng {

void AudioSource::Play() {
    // A paused source still counts as playing, so this resumes it with its time and remaining
    // delay untouched.
    if (paused_ && playing_) {
        paused_ = false;
        return;
    }
    time_ = 0;
    delay_ = 0;
    paused_ = false;
    playing_ = clip != nullptr;
}

void AudioSource::PlayDelayed(float delay) {
    Play();
    if (playing_) delay_ = std::max(delay, 0.f);
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0;
    delay_ = 0;
    oneShots_.clear();
}

void AudioSource::Pause() {
    if (playing_) paused_ = true;
}

void AudioSource::UnPause() {
    paused_ = false;
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    // One-shots need no main clip and can overlap; each keeps its own clip alive until it ends.
    if (!oneShot || !isActiveAndEnabled()) return;
    oneShots_.push_back({std::move(oneShot), volumeScale, 0});
}

void AudioSource::SetTime(float seconds) {
    const float length = clip ? clip->length() : 0.f;
    time_ = std::clamp(seconds, 0.f, length);
}

float AudioSource::VolumeAt(float distance) const {
    // Kept above zero so that the logarithmic law has a positive numerator even with minDistance
    // 0.
    const float minD = std::max(minDistance, 0.0001f);
    float attenuation = 1;
    switch (rolloffMode) {
        // Falls evenly from 1 to 0: with distances 1 and 11, a listener at 6 hears half.
        case AudioRolloffMode::Linear:
            if (distance <= minD)
                attenuation = 1;
            else if (distance >= maxDistance)
                attenuation = 0;
            else
                attenuation = 1 - (distance - minD) / std::max(maxDistance - minD, 0.0001f);
            break;
        case AudioRolloffMode::Logarithmic:
        case AudioRolloffMode::Custom:
            // Halves with each doubling of distance: with minDistance 1, a distance of 4 gives
            // 0.25. It drops straight to 0 at maxDistance.
            attenuation = distance <= minD ? 1.f : (distance >= maxDistance ? 0.f : minD / distance);
            break;
    }
    return mute ? 0.f : volume * attenuation;
}

namespace {

// Each source stores its place here in mixIndex_, so entries may move only where that index is
// updated too.
std::vector<AudioSource*>& Enabled() {
    static std::vector<AudioSource*> sources;
    return sources;
}

std::vector<const AudioListener*>& Listeners() {
    static std::vector<const AudioListener*> listeners;
    return listeners;
}

/// One channel of a clip at a fractional frame, linearly between its neighbours; `wrap` for a
/// looping clip, else silence past the end.
float SampleAt(const AudioPcm& pcm, double frame, int channel, bool wrap) {
    const std::int64_t frames = pcm.frames();
    if (frames <= 0 || frame < 0) return 0;
    if (wrap) frame = std::fmod(frame, double(frames));
    const auto i = static_cast<std::int64_t>(frame);
    if (i >= frames) return 0;
    std::int64_t j = i + 1;
    // The last frame of a loop blends into frame 0, which avoids a click at the seam; without wrap
    // it blends with itself.
    if (j >= frames) j = wrap ? 0 : i;
    // A mono clip has only channel 0, so both ears read it.
    const int c = std::min(channel, pcm.channels - 1);
    const float a = pcm.samples[std::size_t(i * pcm.channels + c)];
    const float b = pcm.samples[std::size_t(j * pcm.channels + c)];
    return a + (b - a) * float(frame - double(i));
}

/// Adds a clip from clip time `start` (seconds), after `delay` seconds of the source's own time,
/// advancing `rate` seconds of clip time a second of the mix.
void AddClip(std::span<float> stereo, const AudioClip& clip, double start, double delay, double rate,
             bool loop, float left, float right) {
    const AudioPcm* pcm = clip.pcm();
    if (!pcm || pcm->frequency <= 0 || (left == 0 && right == 0)) return;
    const double length = double(pcm->frames()) / pcm->frequency;
    const std::size_t frames = stereo.size() / 2;
    for (std::size_t k = 0; k < frames; ++k) {
        // Frames before the delay has run out are skipped, so a start can fall inside a block: at
        // rate 1 a delay of 0.005 s leaves the first 240 frames untouched.
        const double u = double(k) / AudioMixer::kRate * rate - delay;
        if (u < 0) continue;
        const double t = start + u;
        if (!loop && t >= length) break;
        // Stepping in the clip's own frequency resamples it: a 24000 Hz clip at rate 1 advances
        // half a frame per mix frame.
        const double frame = t * pcm->frequency;
        stereo[2 * k] += left * SampleAt(*pcm, frame, 0, loop);
        stereo[2 * k + 1] += right * SampleAt(*pcm, frame, 1, loop);
    }
}

}  // namespace

std::span<AudioSource* const> AudioSource::Playing() {
    return Enabled();
}

void AudioSource::Render(std::span<float> stereo, const AudioListener* listener) const {
    if (mute || (!playing_ && oneShots_.empty())) return;
    // 2D: the source's volume in both ears. 3D: its volume at the listener's distance, panned
    // by where it stands to the listener's right; spatialBlend mixes the two.
    float gain = volume, pan = 0;
    const float blend = std::clamp(spatialBlend, 0.f, 1.f);
    if (listener && blend > 0) {
        const Vector3 offset = transform()->GetPosition() - listener->transform()->GetPosition();
        const float distance = glm::length(offset);
        // At blend 0.5, volume 1 and a distance volume of 0.25, the gain is 0.625.
        gain = volume * (1 - blend) + VolumeAt(distance) * blend;
        // At almost no distance there is no direction to divide out, so the sound stays centred.
        if (distance > 1e-4f) {
            const float side = glm::dot(offset / distance, listener->transform()->GetRight());
            // A spread of 180 halves the pan and 360 removes it.
            pan = side * blend * (1 - std::clamp(spread, 0.f, 360.f) / 360.f);
        }
    }
    // Panning only lowers the far ear and never raises the near one: pan 0.5 gives left half the
    // gain and right all of it.
    const float left = gain * std::min(1.f, 1 - pan), right = gain * std::min(1.f, 1 + pan);
    const double rate = std::max(pitch, 0.f);
    if (playing_ && !paused_ && clip) AddClip(stereo, *clip, time_, delay_, rate, loop, left, right);
    for (const OneShot& shot : oneShots_)
        AddClip(stereo, *shot.clip, shot.time, 0, rate, false, left * shot.volumeScale,
                right * shot.volumeScale);
}

AudioSource::~AudioSource() {
    // Leaves the list before the memory goes, or the mixer would follow a dead pointer.
    if (mixIndex_ >= 0) OnDisable();
}

void AudioSource::OnEnable() {
    if (mixIndex_ < 0) {
        mixIndex_ = std::ptrdiff_t(Enabled().size());
        Enabled().push_back(this);
    }
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
    if (mixIndex_ >= 0) {
        auto& list = Enabled();
        // The last entry fills the gap and learns its new index: removing A from A, B, C leaves C,
        // B. When this source is itself the last, it is written onto itself, so mixIndex_ must be
        // reset only afterwards.
        list[std::size_t(mixIndex_)] = list.back();
        list[std::size_t(mixIndex_)]->mixIndex_ = mixIndex_;
        list.pop_back();
        mixIndex_ = -1;
    }
}

const AudioListener* AudioListener::Current() {
    return Listeners().empty() ? nullptr : Listeners().back();
}

void AudioListener::OnEnable() {
    Listeners().push_back(this);
}

void AudioListener::OnDisable() {
    std::erase(Listeners(), this);
}

AudioListener::~AudioListener() {
    std::erase(Listeners(), this);
}

void AudioSource::Update() {
    if (AudioListener::pause) return;
    const float dt = static_cast<float>(Time::deltaTime) * pitch;
    if (playing_ && !paused_) {
        const float length = clip ? clip->length() : 0.f;
        float run = dt;
        // Only what is left of the step after the delay reaches the clip: a delay of 0.01 s and a
        // step of 0.016 s start it at 0.006 s.
        if (delay_ > 0) {
            const float waited = std::min(delay_, run);
            delay_ -= waited;
            run -= waited;
        }
        time_ += run;
        // Handled first because fmod by a zero length is undefined; a looping clip without length
        // stays playing at 0.
        if (length <= 0) {
            playing_ = loop && clip;
            time_ = 0;
        } else if (time_ >= length) {
            if (loop) {
                // Keeps the overshoot so the loop holds its tempo: 2.01 s into a 2 s clip becomes
                // 0.01 s.
                time_ = std::fmod(time_, length);
            } else {
                playing_ = false;
                time_ = 0;
            }
        }
    }
    // Outside the pause test above: Pause holds the main clip only.
    for (auto& shot : oneShots_) shot.time += dt;
    std::erase_if(oneShots_, [](const OneShot& s) { return s.time >= s.clip->length(); });
}

void RegisterAudioTypes() {
    auto& registry = TypeRegistry::Instance();
    if (registry.Find("AudioSource")) return;
    TypeInfo& info = registry.Register<AudioSource>("AudioSource");
    info.fields["volume"] = FieldOf(&AudioSource::volume);
    info.fields["pitch"] = FieldOf(&AudioSource::pitch);
    info.fields["loop"] = FieldOf(&AudioSource::loop);
    info.fields["mute"] = FieldOf(&AudioSource::mute);
    info.fields["playOnAwake"] = FieldOf(&AudioSource::playOnAwake);
    info.fields["minDistance"] = FieldOf(&AudioSource::minDistance);
    info.fields["maxDistance"] = FieldOf(&AudioSource::maxDistance);
    info.fields["spread"] = FieldOf(&AudioSource::spread);
    info.fields["spatialBlend"] = FieldOf(&AudioSource::spatialBlend);
    // Takes a name or a number; a name it does not know becomes Logarithmic.
    info.fields["rolloffMode"] = [](Component& c, const nlohmann::json& j) {
        auto& s = static_cast<AudioSource&>(c);
        if (j.is_number())
            s.rolloffMode = static_cast<AudioRolloffMode>(j.get<int>());
        else if (j == "Linear")
            s.rolloffMode = AudioRolloffMode::Linear;
        else if (j == "Custom")
            s.rolloffMode = AudioRolloffMode::Custom;
        else
            s.rolloffMode = AudioRolloffMode::Logarithmic;
    };
    info.fields["rolloffMode"].shape = R"("Logarithmic", "Linear", "Custom" or its number)";
    registry.Register<AudioListener>("AudioListener");
}

}  // namespace eng
