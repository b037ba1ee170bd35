#include "engine/audio/AudioSource.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Time.hpp"
#include "engine/core/TypeRegistry.hpp"

namespace eng {

void AudioSource::Play() {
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
    if (!oneShot || !isActiveAndEnabled()) return;
    oneShots_.push_back({std::move(oneShot), volumeScale, 0});
}

void AudioSource::SetTime(float seconds) {
    const float length = clip ? clip->length() : 0.f;
    time_ = std::clamp(seconds, 0.f, length);
}

float AudioSource::VolumeAt(float distance) const {
    const float minD = std::max(minDistance, 0.0001f);
    float attenuation = 1;
    switch (rolloffMode) {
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
            attenuation = distance <= minD ? 1.f : (distance >= maxDistance ? 0.f : minD / distance);
            break;
    }
    return mute ? 0.f : volume * attenuation;
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Update() {
    if (AudioListener::pause) return;
    const float dt = static_cast<float>(Time::deltaTime) * pitch;
    if (playing_ && !paused_) {
        const float length = clip ? clip->length() : 0.f;
        float run = dt;
        if (delay_ > 0) {
            const float waited = std::min(delay_, run);
            delay_ -= waited;
            run -= waited;
        }
        time_ += run;
        if (length <= 0) {
            playing_ = loop && clip;
            time_ = 0;
        } else if (time_ >= length) {
            if (loop) {
                time_ = std::fmod(time_, length);
            } else {
                playing_ = false;
                time_ = 0;
            }
        }
    }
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
    registry.Register<AudioListener>("AudioListener");
}

}  // namespace eng
