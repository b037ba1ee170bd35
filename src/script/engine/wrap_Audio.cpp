/*
 * Exposes audio clips, sources and the listener to Lua. The engine shares ownership of clips, so a
 * raw clip pointer from a script is turned back into a shared one before a source keeps or plays
 * it. One-shot sounds at a point get a temporary game object, which a small behaviour destroys
 * once its source stops playing.
 */
#include "engine/audio/AudioSource.hpp"
#include "engine/core/GameObject.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineKinds.hpp"

namespace script::engine_wraps {
namespace {

using eng::AudioClip;
using eng::AudioListener;
using eng::AudioSource;

// The cast keeps the same ownership count as the asset pointer it came from; only the static type
// changes.
std::shared_ptr<AudioClip> SharedClip(AudioClip* clip) {
    return std::static_pointer_cast<AudioClip>(SharedAsset(clip));
}
std::shared_ptr<AudioClip> GetClip(const AudioSource& s) {
    return s.clip;
}
// Takes the Lua state because the owner is looked up from the call itself: index 2 is the assigned
// value, after the source at 1. The two-argument shared_ptr shares ownership with that owner while
// pointing at the clip. With no owner found, or a null clip, it falls back to SharedClip.
void SetClip(lua_State* L, AudioSource& s, AudioClip* clip) {
    // The script's own share of the clip first, so the source keeps what the script gave it.
    if (auto keep = bind::KeepOf(L, 2); keep && clip)
        s.clip = std::shared_ptr<AudioClip>(std::move(keep), clip);
    else
        s.clip = SharedClip(clip);
}
void OneShot1(AudioSource& s, AudioClip* clip) {
    s.PlayOneShot(SharedClip(clip));
}
void OneShot2(AudioSource& s, AudioClip* clip, float scale) {
    s.PlayOneShot(SharedClip(clip), scale);
}
/// A one-shot source at a point that goes away when the clip ends.
void PlayClipAtPoint2(AudioClip* clip, eng::Vector3 at);
void PlayClipAtPoint3(AudioClip* clip, eng::Vector3 at, float volume);
// Multiplies in double because a float holds whole numbers exactly only up to about 16.7 million.
// At 1.5 s and 44100 Hz the result is 66150; without a clip it is 0.
int TimeSamples(const AudioSource& s) {
    return s.clip ? static_cast<int>(static_cast<double>(s.GetTime()) * s.clip->frequency()) : 0;
}
// The last flag is accepted and ignored. Note the order: scripts pass samples before channels and
// frequency, while the constructor takes it last.
AudioClip* Create(std::string name, int samples, int channels, int frequency, bool) {
    return static_cast<AudioClip*>(
        KeepScriptAsset(std::make_shared<AudioClip>(std::move(name), channels, frequency, samples)));
}
int Samples(const AudioClip& c) {
    return static_cast<int>(c.samples());
}
bool ClipLoaded(const AudioClip& c) {
    return !c.IsReleased();
}

// Polls its own object each update and destroys it when the source is missing or no longer
// playing.
class ClipAtPoint final : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "OneShotAudio"; }
    void Update() override {
        auto* s = gameObject()->GetComponent<AudioSource>();
        if (!s || !s->isPlaying()) eng::GameObject::Destroy(gameObject());
    }
};

void PlayClipAtPoint3(AudioClip* clip, eng::Vector3 at, float volume) {
    // A null clip plays nothing and creates no object.
    if (!clip) return;
    eng::GameObject* go = eng::GameObject::Create("One shot audio");
    go->transform()->SetPosition(at);
    auto* source = go->AddComponent<AudioSource>();
    source->clip = SharedClip(clip);
    source->volume = volume;
    source->Play();
    // Added after Play, so its check can't meet a source that has yet to start and remove the
    // object early.
    go->AddComponent<ClipAtPoint>();
}
void PlayClipAtPoint2(AudioClip* clip, eng::Vector3 at) {
    PlayClipAtPoint3(clip, at, 1);
}

}  // namespace

void RegisterAudio(lua_State* L) {
    bind::Enum(L, "AudioRolloffMode", {{"Logarithmic", 0}, {"Linear", 1}, {"Custom", 2}});
    bind::Class<AudioClip, eng::Asset>(L, "AudioClip")
        .Static<&Create>("Create")
        .ReadOnly<&AudioClip::length>("length")
        .ReadOnly<&AudioClip::channels>("channels")
        .ReadOnly<&AudioClip::frequency>("frequency")
        .ReadOnly<&Samples>("samples")
        .ReadOnly<&ClipLoaded>("isReadyToPlay");
    // PlayClipAtPoint is static because it makes its own source. Assigning clip goes through
    // SetClip instead of a plain field, so ownership is settled first.
    bind::Class<AudioSource, eng::Behaviour>(L, "AudioSource")
        .Method<&AudioSource::Play>("Play")
        .Method<&AudioSource::PlayDelayed>("PlayDelayed")
        .Method<&AudioSource::Stop>("Stop")
        .Method<&AudioSource::Pause>("Pause")
        .Method<&AudioSource::UnPause>("UnPause")
        .Method<&OneShot1, &OneShot2>("PlayOneShot")
        .Static<&PlayClipAtPoint2, &PlayClipAtPoint3>("PlayClipAtPoint")
        .ReadOnly<&AudioSource::isPlaying>("isPlaying")
        .Property<&AudioSource::GetTime, &AudioSource::SetTime>("time")
        .ReadOnly<&TimeSamples>("timeSamples")
        .Property<&GetClip, &SetClip>("clip")
        .Field<&AudioSource::volume>("volume")
        .Field<&AudioSource::pitch>("pitch")
        .Field<&AudioSource::loop>("loop")
        .Field<&AudioSource::mute>("mute")
        .Field<&AudioSource::playOnAwake>("playOnAwake")
        .Field<&AudioSource::rolloffMode>("rolloffMode")
        .Field<&AudioSource::minDistance>("minDistance")
        .Field<&AudioSource::maxDistance>("maxDistance")
        .Field<&AudioSource::spread>("spread")
        .Field<&AudioSource::spatialBlend>("spatialBlend")
        .Method<&AudioSource::VolumeAt>("VolumeAt");
    // Volume and pause are static, so one setting applies to the listener type as a whole.
    bind::Class<AudioListener, eng::Behaviour>(L, "AudioListener")
        .StaticField<&AudioListener::volume>("volume")
        .StaticField<&AudioListener::pause>("pause");
}

}  // namespace script::engine_wraps
