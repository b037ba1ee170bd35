/*
 * Tracks a particle system as a small state machine driven by game time. The public calls apply a
 * per-system step to this system alone or to those found through its object's children. Update
 * then advances the clock while playing, or counts down the remaining lifetime after a stop.
 * Enabling may start the system, and disabling resets it.
 */
#include "engine/render/ParticleSystem.hpp"

#include <cmath>

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"

namespace eng {

template <class F>
void ParticleSystem::ForEach(bool withChildren, F&& f) {
    if (!withChildren) {
        f(*this);
        return;
    }
    for (ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) f(*ps);
}

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) { ps.PlayOne(); });
}
void ParticleSystem::Pause(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) { ps.PauseOne(); });
}
void ParticleSystem::Stop(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) { ps.StopOne(); });
}
void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) { ps.ClearOne(); });
}

// Walks the systems itself instead of using ForEach, which is not const and could not stop at the
// first live one.
bool ParticleSystem::IsAlive(bool withChildren) const {
    if (!withChildren) return AliveOne();
    for (ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
        if (ps->AliveOne()) return true;
    return false;
}

void ParticleSystem::PlayOne() {
    // A system on an inactive object does not run; the platform ignores the call.
    if (!gameObject()->activeInHierarchy()) return;
    // Resuming keeps time_, so the cycle continues where it paused. A stopped or dying system
    // starts again from 0, and one already playing is left alone.
    if (state_ == State::Paused) {
        state_ = State::Playing;
        return;
    }
    if (state_ == State::Playing) return;
    state_ = State::Playing;
    time_ = 0;
    dyingLeft_ = 0;
}

void ParticleSystem::PauseOne() {
    if (state_ == State::Playing) state_ = State::Paused;
}

void ParticleSystem::StopOne() {
    // A second stop is ignored, so it cannot restart the countdown of a dying system.
    if (state_ != State::Playing && state_ != State::Paused) return;
    state_ = State::Dying;
    // The newest particle may have been born just now, so a full lifetime is allowed; a lifetime
    // of 0 stops at once.
    dyingLeft_ = startLifetime;
    if (dyingLeft_ <= 0) state_ = State::Stopped;
}

void ParticleSystem::ClearOne() {
    // Only a dying system ends here: a playing or paused one can still make particles and keeps
    // its state.
    if (state_ == State::Dying) state_ = State::Stopped;
    dyingLeft_ = 0;
}

bool ParticleSystem::AliveOne() const {
    switch (state_) {
        case State::Playing:
        case State::Paused:
            return true;
        case State::Dying:
            return dyingLeft_ > 0;
        case State::Stopped:
            return false;
    }
    return false;
}

float ParticleSystem::GetTime() const {
    // With a delay of 1, a duration of 5 and 13 seconds played, a looping system reads 12 mod 5 =
    // 2 and a single cycle reads 5. The duration check avoids a remainder by zero, and during the
    // delay the result is 0.
    if (loop && duration > 0 && time_ > startDelay) return std::fmod(time_ - startDelay, duration);
    return time_ > startDelay ? std::fmin(time_ - startDelay, duration) : 0.f;
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) PlayOne();
}

void ParticleSystem::OnDisable() {
    // Deactivating drops every particle, as the platform does.
    state_ = State::Stopped;
    // The reset lets playOnAwake start from the beginning at the next enable.
    time_ = 0;
    dyingLeft_ = 0;
}

void ParticleSystem::Update() {
    const float dt = static_cast<float>(Time::deltaTime);
    // A paused system matches neither branch, so its clock stands still. With the default times, a
    // single cycle stops after 0 + 5 + 5 = 10 seconds.
    if (state_ == State::Playing) {
        time_ += dt;
        // The last particle of a single cycle dies a lifetime after the emission ends.
        if (!loop && time_ >= startDelay + duration + startLifetime) state_ = State::Stopped;
    } else if (state_ == State::Dying) {
        dyingLeft_ -= dt;
        if (dyingLeft_ <= 0) state_ = State::Stopped;
    }
}

}  // namespace eng
