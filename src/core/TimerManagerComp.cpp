/*
 * Adds frame time to one item per key and runs the callback bound to that key once its interval is
 * reached. Items and callbacks live in separate maps: an item without a callback just cycles, and
 * a callback whose key has no item is not run. The position callback compares against
 * position_last_, which OnEnable sets first, and passes changes on to partner components of the
 * same object.
 */
#include "src/core/TimerManagerComp.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"

TimerManagerComp::TimerManagerComp() {
    // Only the callback is bound here; an item has to be added with AddTimer before Update or
    // ForceTimer can run it.
    callbacks_[eTimer_SynPosition] = [this] { SynPosition(); };
}

void TimerManagerComp::AddTimer(eTimer e, float interval, float delay_time) {
    // An existing item keeps its pause flag too. The delay is only stored: with interval 2 and
    // delay 5 a new item first fires after 2 seconds, as ResumeTimer alone applies the delay.
    TimerItem& item = timers_[e];
    item.interval_ = interval;
    item.delay_time_ = delay_time;
}

void TimerManagerComp::PauseTimer(eTimer e) {
    if (auto it = timers_.find(e); it != timers_.end()) it->second.pause_ = true;
}

void TimerManagerComp::ResumeTimer(eTimer e) {
    if (auto it = timers_.find(e); it != timers_.end()) {
        // Starting below zero makes the delay: with delay 3 and interval 2, life_ climbs from -3
        // to 2, which takes 5 seconds. This also restarts a timer that was not paused.
        it->second.life_ = -it->second.delay_time_;
        it->second.pause_ = false;
    }
}

void TimerManagerComp::RemoveTimer(eTimer e) {
    timers_.erase(e);
}

void TimerManagerComp::ForceTimer(eTimer e) {
    auto it = timers_.find(e);
    if (it == timers_.end()) return;
    // Reset before the callback, which may erase this item; the iterator is not used afterwards.
    // The pause flag is not consulted, so a paused timer fires too.
    it->second.life_ = 0;
    if (auto cb = callbacks_.find(e); cb != callbacks_.end() && cb->second) cb->second();
}

void TimerManagerComp::SetTimerInterval(eTimer e, float interval) {
    if (auto it = timers_.find(e); it != timers_.end()) it->second.interval_ = interval;
}

void TimerManagerComp::OnEnable() {
    // Nothing is reported until the object moves from where it is now.
    position_last_ = transform()->GetPosition();
}

void TimerManagerComp::Update() {
    const auto dt = static_cast<float>(eng::Time::deltaTime);
    // Found again by key after each callback, so that a callback touching the map cannot leave
    // the walk on a dead entry.
    for (auto it = timers_.begin(); it != timers_.end();) {
        const eTimer key = it->first;
        TimerItem& item = it->second;
        if (!item.pause_) {
            item.life_ += dt;
            // The excess is dropped, not carried over: with interval 1, a life_ of 2.5 fires once
            // and restarts from 0.
            if (item.interval_ <= item.life_) {
                item.life_ = 0;
                if (auto cb = callbacks_.find(key); cb != callbacks_.end() && cb->second) cb->second();
            }
        }
        it = timers_.upper_bound(key);
    }
}

template <class T>
T* TimerManagerComp::Partner(eng::Ref<eng::Component>& cache) {
    // An empty cache casts to null and falls through to the search. A failed search stores
    // nothing, so it is repeated at the next call.
    if (auto* known = dynamic_cast<T*>(cache.Get())) return known;
    for (const auto& component : gameObject()->Components()) {
        if (component->IsDestroyQueued()) continue;
        if (auto* partner = dynamic_cast<T*>(component.get())) {
            cache = component.get();
            return partner;
        }
    }
    return nullptr;
}

void TimerManagerComp::SynPosition() {
    const eng::Vector3 position = transform()->GetPosition();
    // position_last_ advances only past this test, so a slow drift adds up until it counts as a
    // move.
    if (eng::Math::Approximately(position, position_last_)) return;
    position_last_ = position;
    auto* sync = Partner<IPositionSyncSender>(cacheSynComp);
    auto* nav = Partner<IRunDestinationSource>(cacheNavComp);
    if (!sync) return;
    sync->SyncPosition(position);
    if (nav && nav->HasRunDestination()) sync->SyncRun(nav->RunDestination());
}
