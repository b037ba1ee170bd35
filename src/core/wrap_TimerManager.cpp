// What scripts see of the timers: the manager, its timers and their events (each held by a share
// of its timer, so a timer or event a script keeps stays usable after the manager drops it).
#include "src/core/CoreBindings.hpp"
#include "src/core/TimerBindings.hpp"
#include "src/core/TimerManager.hpp"
#include "src/script/bind/Kit.hpp"

namespace {

namespace bind = script::bind;
using Zen::TimerEvent;
using Zen::TimerManager;
using Timer = TimerManager::Timer;

// A pointer obtained before DestroyInstance belongs to the manager torn down, so scripts have to
// fetch it again afterwards.
TimerManager* GetTimerManager() {
    return &TimerManager::GetTimerManager();
}
TimerHandle Add(TimerManager& m) {
    return {m.Add()};
}
void Remove(TimerManager& m, std::optional<TimerHandle> t) {
    // An empty optional is ignored. Otherwise the timer is only marked invalid; the script's
    // handle keeps it alive and readable.
    if (t) m.Remove(t->timer.get());
}
void Tick(TimerManager& m, float deltaTime) {
    m.Tick(deltaTime);
}

TimerEvent::Token EventAdd(TimerEventHandle& e, Zen::DOnTimer f) {
    return e.Event().Add(std::move(f));
}
bool EventRemove(TimerEventHandle& e, TimerEvent::Token token) {
    return e.Event().Remove(token);
}
void EventSet(TimerEventHandle& e, Zen::DOnTimer f) {
    e.Event().Set(std::move(f));
}
void EventClear(TimerEventHandle& e) {
    e.Event().Clear();
}
std::int32_t EventCount(TimerEventHandle& e) {
    return static_cast<std::int32_t>(e.Event().Count());
}

// One template serves every plain field through its member pointer; the auto return type yields a
// copy, never a reference into the timer.
template <auto Member>
auto Read(TimerHandle& h) {
    return (*h.timer).*Member;
}
// Stores straight into the field and bypasses the setters: writing 0 to delay_ raises nothing,
// while SetDelay(0) raises the delay end at once.
template <auto Member, class V>
void Write(TimerHandle& h, V v) {
    (*h.timer).*Member = v;
}
// The flag selects the event: false for eOnTimer, true for eOnTimerDelayEnd. The handle carries
// the timer itself, which keeps the event alive with it.
TimerEventHandle OnTimer(TimerHandle& h) {
    return {h.timer, false};
}
TimerEventHandle OnDelayEnd(TimerHandle& h) {
    return {h.timer, true};
}
void SetDuration(TimerHandle& h, float d) {
    h.timer->SetDuration(d);
}
// A default argument is lost when a function is bound by pointer, hence two overloads. This one
// leaves the delay-end subscribers alone, while SetDelay2 replaces them when its callback is not
// empty.
void SetDelay1(TimerHandle& h, float d) {
    h.timer->SetDelay(d);
}
void SetDelay2(TimerHandle& h, float d, Zen::DOnTimer cb) {
    h.timer->SetDelay(d, std::move(cb));
}
// Steps this timer apart from the manager's walk. One that is still listed gets both steps, so
// calling this every frame as well makes its time run twice as fast.
void TimerTick(TimerHandle& h, float deltaTime) {
    h.timer->Tick(deltaTime);
}

}  // namespace

void RegisterTimerBindings(lua_State* L) {
    bind::Class<TimerEventHandle>(L, "TimerEvent")
        .Method<&EventAdd>("Add")
        .Method<&EventRemove>("Remove")
        .Method<&EventSet>("Set")
        .Method<&EventClear>("Clear")
        .ReadOnly<&EventCount>("Count");
    // The events are read-only because reading one makes a handle; subscribers are changed through
    // that handle's methods.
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
