// What scripts see of the timers: the manager, its timers (held by a share, so a timer a script
// keeps stays usable after the manager drops it) and their events.
#include "src/core/CoreBindings.hpp"
#include "src/core/TimerBindings.hpp"
#include "src/core/TimerManager.hpp"
#include "src/script/bind/Kit.hpp"

namespace {

namespace bind = script::bind;
using Zen::TimerEvent;
using Zen::TimerManager;
using Timer = TimerManager::Timer;

bind::Service<TimerManager> GetTimerManager() {
    return {&TimerManager::GetTimerManager()};
}
TimerHandle Add(TimerManager& m) {
    return {m.Add()};
}
void Remove(TimerManager& m, std::optional<TimerHandle> t) {
    if (t) m.Remove(t->timer.get());
}
void Tick(TimerManager& m, float deltaTime) {
    m.Tick(deltaTime);
}

TimerEvent::Token EventAdd(TimerEvent& e, Zen::DOnTimer f) {
    return e.Add(std::move(f));
}
bool EventRemove(TimerEvent& e, TimerEvent::Token token) {
    return e.Remove(token);
}
void EventSet(TimerEvent& e, Zen::DOnTimer f) {
    e.Set(std::move(f));
}
std::int32_t EventCount(TimerEvent& e) {
    return static_cast<std::int32_t>(e.Count());
}

template <auto Member>
auto Read(TimerHandle& h) {
    return (*h.timer).*Member;
}
template <auto Member, class V>
void Write(TimerHandle& h, V v) {
    (*h.timer).*Member = v;
}
// An event keeps its timer alive while a script holds it.
bind::Kept<TimerEvent> OnTimer(TimerHandle& h) {
    return {&h.timer->eOnTimer, h.timer};
}
bind::Kept<TimerEvent> OnDelayEnd(TimerHandle& h) {
    return {&h.timer->eOnTimerDelayEnd, h.timer};
}
void SetDuration(TimerHandle& h, float d) {
    h.timer->SetDuration(d);
}
void SetDelay1(TimerHandle& h, float d) {
    h.timer->SetDelay(d);
}
void SetDelay2(TimerHandle& h, float d, Zen::DOnTimer cb) {
    h.timer->SetDelay(d, std::move(cb));
}
void TimerTick(TimerHandle& h, float deltaTime) {
    h.timer->Tick(deltaTime);
}

}  // namespace

void RegisterTimerBindings(lua_State* L) {
    bind::Class<TimerEvent>(L, "TimerEvent")
        .Method<&EventAdd>("Add")
        .Method<&EventRemove>("Remove")
        .Method<&EventSet>("Set")
        .Method<&TimerEvent::Clear>("Clear")
        .ReadOnly<&EventCount>("Count");
    bind::Class<TimerHandle>(L, "Timer")
        .ReadOnly<&OnTimer>("eOnTimer")
        .ReadOnly<&OnDelayEnd>("eOnTimerDelayEnd")
        .Property<&Read<&Timer::times_>, &Write<&Timer::times_, std::int32_t>>("times_")
        .Property<&Read<&Timer::loop_forever_>, &Write<&Timer::loop_forever_, bool>>("loop_forever_")
        .Property<&Read<&Timer::interval_>, &Write<&Timer::interval_, float>>("interval_")
        .Property<&Read<&Timer::elapsed_>, &Write<&Timer::elapsed_, float>>("elapsed_")
        .Property<&Read<&Timer::is_valid_>, &Write<&Timer::is_valid_, bool>>("is_valid_")
        .Property<&Read<&Timer::pause_>, &Write<&Timer::pause_, bool>>("pause_")
        .Property<&Read<&Timer::delay_>, &Write<&Timer::delay_, float>>("delay_")
        .Method<&SetDuration>("SetDuration")
        .Method<&SetDelay1, &SetDelay2>("SetDelay")
        .Method<&TimerTick>("Tick");
    bind::Class<TimerManager>(L, "TimerManager")
        .Static<&GetTimerManager>("GetTimerManager")
        .Method<&Add>("Add")
        .Method<&Remove>("Remove")
        .Method<&Tick>("Tick")
        .Method<&TimerManager::PrintStack>("PrintStack");
}
