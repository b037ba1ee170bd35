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
        /// Return addresses kept of the stack that added the timer.
        static constexpr int kStackDepth = 12;

        // What each step reads comes first, so that a step touches one cache line.
        std::int32_t times_ = 0;  ///< firings left; ignored when loop_forever_
        float interval_ = 0;      ///< seconds between firings
        float elapsed_ = 0;       ///< seconds towards the current delay or interval
        float delay_ = 0;         ///< start delay still to run, seconds; 0 for none
        bool loop_forever_ = false;
        bool is_valid_ = true;  ///< false after Remove
        bool pause_ = false;
        TimerEvent eOnTimer;          ///< raised at each firing
        TimerEvent eOnTimerDelayEnd;  ///< raised once when the start delay has run

        /// Seconds between firings.
        void SetDuration(float duration) { interval_ = duration; }
        /// Start delay in seconds. A given callback replaces every delay-end subscriber. A delay
        /// under 0.01 s is none: the delay end is raised at once, inside this call.
        void SetDelay(float d, DOnTimer cb = nullptr);
        /// One step of `deltaTime` seconds; fires at most once.
        void Tick(float deltaTime);
        /// The stack that added the timer, one symbolised frame a line; empty once removed.
        std::string Trace() const;

      private:
        friend class TimerManager;
        // Addresses only: naming them costs far more than adding a timer may, and is needed only
        // when a report asks.
        std::uint8_t stackSize_ = 0;
        void* stack_[kStackDepth];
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
    /// Timers in the list (removed ones included until a step drops them).
    std::size_t Count() const { return timers_.size() - holes_; }
    /// Calls f(timer) for each timer in the list, first added first.
    template <class F>
    void ForEach(F&& f) const {
        for (const auto& t : timers_)
            if (t) f(*t);
    }

  private:
    // A dropped timer leaves an empty slot that the walk skips; the list is closed up only when
    // a quarter of it is empty, so that replacing a few timers a frame never moves the rest.
    std::vector<TimerPtr> timers_;
    std::size_t holes_ = 0;
    int walking_ = 0;
    static std::unique_ptr<TimerManager> tSingleton_;
};

}  // namespace Zen
