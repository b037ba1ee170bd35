#pragma once
// Sound sources and the listener. A source's time advances with game time while it plays; a clip
// that does not loop stops at its end. What a source sounds like is rendered by the mixer
// (AudioMixer), which reads each enabled source's state once a frame.
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.hpp"
#include "engine/core/Component.hpp"

namespace eng {

enum class AudioRolloffMode { Logarithmic = 0, Linear = 1, Custom = 2 };

class AudioSource final : public Behaviour {
  public:
    std::string_view GetKindName() const override { return "AudioSource"; }

    std::shared_ptr<AudioClip> clip;
    float volume = 1;  ///< 0 to 1
    float pitch = 1;   ///< playback rate
    bool loop = false;
    bool mute = false;
    bool playOnAwake = true;  ///< starts playing when enabled
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
    float minDistance = 1;    ///< world units
    float maxDistance = 500;  ///< world units
    float spread = 0;         ///< degrees, 0 to 360
    float spatialBlend = 0;   ///< 0 = 2D, 1 = 3D

    /// From the start of the clip (a paused source resumes instead).
    void Play();
    /// Plays from the start once `delay` game seconds have passed (playing, at time 0, until then).
    void PlayDelayed(float delay);
    void Stop();
    void Pause();
    void UnPause();
    /// Plays a clip once beside the main clip; volumeScale multiplies the volume.
    void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1);
    /// True while the main clip or a one-shot plays.
    bool isPlaying() const { return playing_ || !oneShots_.empty(); }
    /// Seconds into the main clip.
    float GetTime() const { return time_; }
    void SetTime(float seconds);
    /// The volume heard at `distance` from the listener under the roll-off (the device's law).
    float VolumeAt(float distance) const;

    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        float volumeScale = 1;
        float time = 0;
    };
    const std::vector<OneShot>& oneShots() const { return oneShots_; }

    /// Adds what this source plays over the next stereo.size() / 2 frames of the mix, from its
    /// present state, as `listener` hears it (none: every source is heard as 2D).
    void Render(std::span<float> stereo, const class AudioListener* listener) const;
    /// The enabled sources, in no order.
    static std::span<AudioSource* const> Playing();

    ~AudioSource() override;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0;
    float delay_ = 0;  // seconds before the clip's time starts to run
    std::vector<OneShot> oneShots_;
    std::ptrdiff_t mixIndex_ = -1;  // place in the enabled list, for removal in constant time
};

/// Where sounds are heard from. Process-wide volume and pause, as the platform has them.
class AudioListener final : public Behaviour {
  public:
    std::string_view GetKindName() const override { return "AudioListener"; }
    static inline float volume = 1;
    static inline bool pause = false;
    /// The listener sounds are heard from: the one enabled last; none when none is.
    static const AudioListener* Current();
    ~AudioListener() override;

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

/// Registers "AudioSource" and "AudioListener" with their template fields. Safe to call more
/// than once.
void RegisterAudioTypes();

}  // namespace eng
