#pragma once
// Routines: C++20 coroutines started on a behaviour and resumed by the frame loop.
//
//   eng::Routine Blink(Light* light) {
//       while (true) { light->Toggle(); co_await eng::Seconds(0.5); }
//   }
//   behaviour->StartRoutine(Blink(light));
//
// A routine ends when it returns, when its behaviour's object is destroyed or deactivated, or when
// it throws (the exception is logged and ends that routine only). Awaiting another Routine runs
// it to its end first.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/Object.hpp"

namespace eng {

class Behaviour;
struct RoutineTask;

class [[nodiscard]] Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    ~Routine();

    bool Valid() const { return bool(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }

    // Awaiting a routine from another routine runs it to its end.
    bool await_ready() const noexcept { return Done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume();

  private:
    friend class RoutineScheduler;
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

/// What a suspended routine is waiting for.
enum class WaitKind { None, NextFrame, Seconds, SecondsRealtime, EndOfFrame, Until };

struct RoutineTask {
    Routine root;
    std::coroutine_handle<> leaf;  // innermost routine, the one to resume
    Ref<Behaviour> owner;
    bool hasOwner = false;
    WaitKind wait = WaitKind::None;
    int frame = 0;     // NextFrame: frame on which it was suspended
    double until = 0;  // Seconds / SecondsRealtime: time to reach
    std::function<bool()> predicate;
    bool done = false;
    bool stopped = false;
    int id = 0;
};

/// Identifies a started routine, for StopRoutine.
struct RoutineId {
    int value = 0;
    explicit operator bool() const { return value != 0; }
};

class RoutineScheduler {
  public:
    static RoutineScheduler& Instance();

    /// Runs the routine at once up to its first wait. Owner may be null (runs until done).
    RoutineId Start(Behaviour* owner, Routine routine);
    void Stop(RoutineId id);
    void StopAll(const Behaviour* owner);
    /// Frame loop: resumes routines whose waits are over (all but end-of-frame).
    void ResumeFrameWaits();
    void ResumeEndOfFrame();
    std::size_t Count() const;
    void Clear();

  private:
    void Resume(RoutineTask& task);
    void Compact();
    std::vector<std::unique_ptr<RoutineTask>> tasks_;
    int nextId_ = 1;
    int depth_ = 0;
};

namespace detail {
struct WaitAwaiter {
    WaitKind kind;
    double amount = 0;
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Resumes on the next frame, after Update.
detail::WaitAwaiter NextFrame();
/// Seconds of game time (scaled).
detail::WaitAwaiter Seconds(double seconds);
/// Seconds of unscaled time.
detail::WaitAwaiter SecondsRealtime(double seconds);
/// At the end of this frame, after the overlay.
detail::WaitAwaiter EndOfFrame();
/// Checked once per frame after Update until it returns true. The predicate must be a named
/// variable: g++ 12 destroys temporaries inside a co_await expression twice, which corrupts
/// what a temporary lambda captures (a shared_ptr's count, say).
///   auto done = [request] { return request->isDone(); };
///   co_await eng::Until(done);
detail::WaitAwaiter UntilPredicate(std::function<bool()> predicate);
template <class F>
detail::WaitAwaiter Until(F& predicate) {
    return UntilPredicate(std::function<bool()>(predicate));
}
template <class F>
requires(!std::is_lvalue_reference_v<F>) detail::WaitAwaiter Until(F&&) {
    static_assert(std::is_lvalue_reference_v<F>, "name the predicate in a local variable first (see Until)");
    return {};
}

}  // namespace eng
