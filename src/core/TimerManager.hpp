#pragma once
// Process-wide timers, stepped once per frame by the frame's scaled delta time in seconds.
//
//   auto t = Zen::TimerManager::GetTimerManager().Add();
//   t->times_ = 1;                       // one firing; a new timer has none and never fires
//   t->SetDuration(10);                  // seconds
//   t->eOnTimer.Add([] { ... });
//   ...
//   Zen::TimerManager::GetTimerManager().Remove(t.get());   // leaves the list at the next Tick
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Zen {

using DOnTimer = std::function<void()>;

/// The subscribers of one timer event, raised in the order they were added.
class TimerEvent {
  public:
    using Token = std::int32_t;

    /// Returns a token for Remove.
    Token Add(DOnTimer callback);
    bool Remove(Token token);
    /// Makes `callback` the only subscriber (none when it is empty).
    void Set(DOnTimer callback);
    void Clear() { subscribers_.clear(); }
    bool HasSubscribers() const { return !subscribers_.empty(); }
    std::size_t Count() const { return subscribers_.size(); }
    /// Subscribers added or removed by a callback take effect from the next raise.
    void Invoke() const;

  private:
    std::vector<std::pair<Token, DOnTimer>> subscribers_;
    Token next_ = 1;
};

class TimerManager {
  public:
    class Timer {
      public:
        /// Delays (and the delay phase) below this many seconds count as none.
        static constexpr float kDelayThreshold = 0.01f;

        TimerEvent eOnTimer;          ///< raised at each firing
        TimerEvent eOnTimerDelayEnd;  ///< raised once when the start delay has run
        std::int32_t times_ = 0;      ///< firings left; ignored when loop_forever_
        bool loop_forever_ = false;
        float interval_ = 0;    ///< seconds between firings
        float elapsed_ = 0;     ///< seconds towards the current delay or interval
        bool is_valid_ = true;  ///< false after Remove
        bool pause_ = false;
        float delay_ = 0;  ///< start delay still to run, seconds; 0 for none

        /// Seconds between firings.
        void SetDuration(float duration) { interval_ = duration; }
        /// Start delay in seconds. A given callback replaces every delay-end subscriber. A delay
        /// under 0.01 s is none: the delay end is raised at once, inside this call.
        void SetDelay(float d, DOnTimer cb = nullptr);
        /// One step of `deltaTime` seconds; fires at most once.
        void Tick(float deltaTime);
    };
    using TimerPtr = std::shared_ptr<Timer>;

    /// The singleton, made on first use.
    static TimerManager& GetTimerManager();
    /// Tears the singleton down; the next GetTimerManager makes a fresh one (tests, shutdown).
    static void DestroyInstance();

    /// A new timer with the defaults, appended to the list, with the caller's stack recorded.
    TimerPtr Add();
    /// Marks the timer invalid; it leaves the list at the next Tick. None does nothing.
    void Remove(Timer* t);
    void Remove(const TimerPtr& t) { Remove(t.get()); }
    /// Steps every valid timer, last added first; drops the removed ones. An error raised by a
    /// callback propagates and the timers not yet reached are not stepped this frame.
    void Tick(float deltaTime);
    /// Logs the recorded stack of every timer still in the list to the log centre.
    void PrintStack() const;

    std::vector<TimerPtr> timers_;
    std::map<const Timer*, std::string> traces_;

  private:
    static std::unique_ptr<TimerManager> tSingleton_;
};

}  // namespace Zen
