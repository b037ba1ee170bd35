// The helper library's rendering, music and loading services, and the camera-move notification.
#include <fmt/format.h>

#include <cmath>
#include <cstdint>

#include "engine/assets/AssetBundle.hpp"
#include "engine/assets/Resources.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/ImageEffects.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/util/Helper.hpp"

Helper::DCameraMove Helper::eCameraMove;
// While this is null, LoadSOAsset reads from the built-in resources instead.
std::shared_ptr<eng::AssetBundle> Helper::SO_;

namespace {

// Calls f on enabled mesh and skinned-mesh renderers only, so a tint leaves other kinds of
// renderer under the same object untouched. A null object is a no-op.
template <class F>
void ForModelRenderers(eng::GameObject* obj, F&& f) {
    if (!obj) return;
    for (eng::Renderer* r : obj->GetComponentsInChildren<eng::Renderer>(false)) {
        if (!r->isActiveAndEnabled()) continue;
        if (dynamic_cast<eng::MeshRenderer*>(r) || dynamic_cast<eng::SkinnedMeshRenderer*>(r)) f(*r);
    }
}

// Finds the host by tag on each call and adds an audio source if it has none, so the first caller
// creates the one that later calls share. Null means there is no host.
eng::AudioSource* HostAudio() {
    eng::GameObject* host = eng::GameObject::FindWithTag("Main");
    if (!host) return nullptr;
    auto* source = host->GetComponent<eng::AudioSource>();
    if (!source) {
        source = host->AddComponent<eng::AudioSource>();
        source->playOnAwake = false;
    }
    return source;
}

// Everything is assigned before Play, so playback starts with the new clip and settings. What the
// source held before is overwritten.
void PlayOn(eng::AudioSource& source, std::shared_ptr<eng::AudioClip> clip, float volume, bool l) {
    source.clip = std::move(clip);
    source.volume = volume;
    source.rolloffMode = eng::AudioRolloffMode::Linear;
    source.spread = 360;
    source.loop = l;
    source.Play();
}

}  // namespace

// ---- the camera-move notification

int Helper::DCameraMove::Add(Handler handler) {
    // Tokens count upwards and are not handed out again after a removal, so a stale token can't
    // hit a newer subscriber.
    const int token = next_++;
    handlers_.emplace_back(token, std::move(handler));
    return token;
}

void Helper::DCameraMove::Remove(int token) {
    // Matches by token because std::function objects can't be compared with each other. An unknown
    // token removes nothing.
    std::erase_if(handlers_, [token](const auto& h) { return h.first == token; });
}

void Helper::DCameraMove::Invoke(float x, float y) const {
    // A subscriber may change the list: call a copy.
    const auto handlers = handlers_;
    // Because of the copy, a handler removed during this loop is still called this time, and one
    // added during it waits for the next Invoke.
    for (const auto& [token, handler] : handlers)
        if (handler) handler(x, y);
}

void Helper::FireCameraMove(float x, float y) {
    eCameraMove.Invoke(x, y);
}

// ---- rendering and effects

void Helper::SetModelColor(eng::GameObject* obj, float r, float g, float b, float a) {
    ForModelRenderers(obj, [&](eng::Renderer& renderer) {
        for (auto& m : renderer.materials)
            if (m) m->SetMainColor({r, g, b, a});
    });
}

void Helper::SetModelColorEx(eng::GameObject* obj, float r, float g, float b, float a) {
    ForModelRenderers(obj, [&](eng::Renderer& renderer) {
        if (!renderer.materials.empty() && renderer.materials.back())
            renderer.materials.back()->SetMainColor({r, g, b, a});
    });
}

// Goes through the renderers itself instead of using ForModelRenderers, since the queue has to
// reach every enabled renderer kind, not just meshes.
void Helper::SetObjectRenderQueue(eng::GameObject* obj, std::int32_t nRenderQueue) {
    if (!obj) return;
    for (eng::Renderer* r : obj->GetComponentsInChildren<eng::Renderer>(false)) {
        if (!r->isActiveAndEnabled()) continue;
        for (auto& m : r->materials)
            if (m) m->SetRenderQueue(nRenderQueue);
    }
}

void Helper::SetParticleScale(eng::GameObject* obj, float fScale) {
    if (!obj) return;
    for (eng::ParticleSystem* ps : obj->GetComponentsInChildren<eng::ParticleSystem>(true)) {
        if (ps->simulationSpace == eng::ParticleSystemSimulationSpace::Local) ps->startSize *= fScale;
        if (ps->shape.enabled && ps->shape.shapeType == eng::ParticleSystemShapeType::Box)
            ps->shape.box *= fScale;
    }
    for (eng::TrailRenderer* trail : obj->GetComponentsInChildren<eng::TrailRenderer>(true)) {
        trail->startWidth *= fScale;
        trail->endWidth *= fScale;
    }
}

void Helper::InitTerrain() {
    eng::GameObject* terrain = eng::GameObject::Find("CJ");
    if (!terrain) return;
    for (eng::Renderer* r : terrain->GetComponentsInChildren<eng::Renderer>(true))
        r->SetSortingLayerName("Terrain");
}

// Reuses the camera's vignette, so repeated calls during a fade change one effect instead of
// stacking new ones. A value of 0 sets the intensity but leaves the component enabled.
void Helper::SetCameraFadeBlack(float fValue) {
    eng::Camera* camera = eng::Camera::main();
    if (!camera) return;
    eng::GameObject* go = camera->gameObject();
    auto* vignette = go->GetComponent<eng::Vignette>();
    if (!vignette) vignette = go->AddComponent<eng::Vignette>();
    vignette->SetEnabled(true);
    vignette->intensity = fValue;
}

std::string Helper::FormatTimeSpan(double seconds) {
    // A duration from seconds keeps whole milliseconds, as the platform's time span does.
    constexpr std::int64_t kTicksPerMs = 10'000;
    // Rounds to the nearest millisecond, halves away from zero: 0.0006 s becomes 1 ms.
    const auto ms = static_cast<std::int64_t>(std::llround(seconds * 1000.0));
    std::int64_t ticks = ms * kTicksPerMs;
    std::string out;
    // The sign is taken off first, because / and % on a negative count would give negative parts
    // in every field.
    if (ticks < 0) {
        out += '-';
        ticks = -ticks;
    }
    constexpr std::int64_t kTicksPerSecond = 10'000'000;
    // For 90061.5 s there are 900615000000 ticks: the fraction is 5000000 and the total 90061,
    // which splits into 1 second, 1 minute, 1 hour and 1 day, printed as "1.01:01:01.5000000".
    const std::int64_t fraction = ticks % kTicksPerSecond;
    std::int64_t total = ticks / kTicksPerSecond;
    const std::int64_t secs = total % 60;
    total /= 60;
    const std::int64_t mins = total % 60;
    total /= 60;
    const std::int64_t hours = total % 24;
    const std::int64_t days = total / 24;
    // Days and fraction appear only when non-zero, so the text varies in length: 75 s gives
    // "00:01:15" and -75 s gives "-00:01:15".
    if (days != 0) out += fmt::format("{}.", days);
    out += fmt::format("{:02}:{:02}:{:02}", hours, mins, secs);
    if (fraction != 0) out += fmt::format(".{:07}", fraction);
    return out;
}

// An absent prefix or suffix counts as empty text. A float such as 0.1 is not exact, but the
// rounding in FormatTimeSpan still yields "00:00:00.1000000".
void Helper::SetTimeText(eng::UILabel* label, float fTime, std::optional<std::string> prefix,
                         std::optional<std::string> suffix) {
    if (!label) return;
    label->SetText(prefix.value_or("") + FormatTimeSpan(fTime) + suffix.value_or(""));
}

// Searches the host's components by dynamic_cast for one that implements FrameRateSource, skipping
// those queued for destruction. The first match answers; without a host or a match the result is
// 0.
float Helper::GetCurFPS() {
    eng::GameObject* host = mainLogicObj.Get();
    if (!host) return 0;
    for (const auto& c : host->Components())
        if (auto* monitor = dynamic_cast<const FrameRateSource*>(c.get()); monitor && !c->IsDestroyQueued())
            return monitor->GetCurFPS();
    return 0;
}

// ---- music on the host object

void Helper::OnLoadObject(std::shared_ptr<eng::Asset> o, float volume, bool l) {
    eng::AudioSource* source = HostAudio();
    if (!source) return;
    PlayOn(*source, std::dynamic_pointer_cast<eng::AudioClip>(std::move(o)), volume, l);
}

// Plays on the same source as OnLoadObject, so a new track replaces the one before it.
void Helper::PlayMusic(std::string_view musicFile, float volume, bool l) {
    eng::AudioSource* source = HostAudio();
    if (!source) return;
    PlayOn(*source, eng::Resources::Load<eng::AudioClip>(musicFile), volume, l);
}

// Unlike the host version, this doesn't add a missing source. The clip is read before PlayOn, so a
// failed read leaves the current sound playing.
void Helper::PlayMusic(eng::GameObject* go, std::string_view musicFile, float volume, bool l) {
    if (!go) return;
    auto* source = go->GetComponent<eng::AudioSource>();
    if (!source) return;
    auto clip = HotResManager::ReadSound(musicFile);
    if (!clip) return;
    PlayOn(*source, std::move(clip), volume, l);
}

// Looks the source up directly instead of through HostAudio, so stopping never adds a source to a
// host that has none.
void Helper::StopMusic() {
    eng::GameObject* host = eng::GameObject::FindWithTag("Main");
    if (!host) return;
    if (auto* source = host->GetComponent<eng::AudioSource>()) source->Stop();
}

// ---- loading

std::shared_ptr<eng::Asset> Helper::LoadBuiltIn(std::string_view pathName) {
    return eng::Resources::Load(pathName);
}

// Once the bundle is set it alone answers, with no fallback to the resources. The bundle takes the
// bare name, while the resources need the folder: "items" is loaded as "SO/items".
std::shared_ptr<eng::Asset> Helper::LoadSOAsset(std::string_view fn) {
    if (SO_) return SO_->LoadAsset(fn);
    return eng::Resources::Load("SO/" + std::string(fn));
}
