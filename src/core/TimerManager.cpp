#include "src/core/TimerManager.hpp"

#include <dlfcn.h>
#include <execinfo.h>
#include <fmt/format.h>

#include <cstdlib>
#include <cstring>

#include "src/logging/LogCenter.hpp"

namespace Zen {
namespace {

using StackWalker = int (*)(void** frames, int size);

// libunwind walks a stack in tens of nanoseconds where glibc's backtrace takes over a
// microsecond. It is opened on its own (RTLD_LOCAL): linked in, its exception unwinder and its
// backtrace would replace the ones the rest of the process (and LuaJIT's errors) use. Without it,
// glibc's backtrace does the same, slower. It probes the memory it reads by writing it to a pipe,
// which memory checkers report as a fault: under a sanitizer or valgrind, glibc's walk is used.
bool UnderMemoryChecker() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
    return true;
#endif
#endif
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "vgpreload");
}

StackWalker Walker() {
    static const StackWalker walker = []() -> StackWalker {
        if (UnderMemoryChecker()) return &::backtrace;
        if (void* library = ::dlopen("libunwind.so.8", RTLD_NOW | RTLD_LOCAL))
            if (void* f = ::dlsym(library, "unw_backtrace")) return reinterpret_cast<StackWalker>(f);
        return &::backtrace;
    }();
    return walker;
}

}  // namespace

TimerEvent::Token TimerEvent::Add(DOnTimer callback) {
    if (!callback) return 0;
    Token token = next_++;
    subscribers_.emplace_back(token, std::move(callback));
    return token;
}

bool TimerEvent::Remove(Token token) {
    for (auto it = subscribers_.begin(); it != subscribers_.end(); ++it) {
        if (it->first == token) {
            subscribers_.erase(it);
            return true;
        }
    }
    return false;
}

void TimerEvent::Set(DOnTimer callback) {
    subscribers_.clear();
    Add(std::move(callback));
}

void TimerEvent::Invoke() const {
    if (subscribers_.empty()) return;
    if (subscribers_.size() == 1) {
        // Copy: the callback may replace or drop itself.
        DOnTimer only = subscribers_.front().second;
        only();
        return;
    }
    auto snapshot = subscribers_;
    for (auto& [token, callback] : snapshot) callback();
}

void TimerManager::Timer::SetDelay(float d, DOnTimer cb) {
    delay_ = d;
    if (cb) eOnTimerDelayEnd.Set(std::move(cb));
    if (d < kDelayThreshold) {
        delay_ = 0;
        eOnTimerDelayEnd.Invoke();
    }
}

void TimerManager::Timer::Tick(float deltaTime) {
    if (pause_) return;
    if (!loop_forever_ && times_ <= 0) return;
    elapsed_ += deltaTime;
    if (delay_ > kDelayThreshold) {
        // The rest of this step's time past the delay is not carried into the interval.
        if (elapsed_ >= delay_) {
            delay_ = 0;
            elapsed_ = 0;
            eOnTimerDelayEnd.Invoke();
        }
        return;
    }
    if (elapsed_ >= interval_) {
        // A firing uses up a count only when someone listened.
        if (eOnTimer.HasSubscribers()) {
            eOnTimer.Invoke();
            if (!loop_forever_) --times_;
        }
        elapsed_ = 0;
    }
}

std::unique_ptr<TimerManager> TimerManager::tSingleton_;

TimerManager& TimerManager::GetTimerManager() {
    if (!tSingleton_) tSingleton_ = std::make_unique<TimerManager>();
    return *tSingleton_;
}

void TimerManager::DestroyInstance() {
    tSingleton_.reset();
}

TimerManager::TimerPtr TimerManager::Add() {
    auto timer = std::make_shared<Timer>();
    void* frames[Timer::kStackDepth + 1];
    // Frame 0 is this function. Addresses only: naming them waits for a report.
    const int count = Walker()(frames, Timer::kStackDepth + 1);
    for (int i = 1; i < count; ++i) timer->stack_[i - 1] = frames[i];
    timer->stackSize_ = static_cast<std::uint8_t>(count > 1 ? count - 1 : 0);
    timers_.push_back(timer);
    return timer;
}

void TimerManager::Remove(Timer* t) {
    if (!t) return;
    t->stackSize_ = 0;
    t->is_valid_ = false;
}

void TimerManager::Tick(float deltaTime) {
    // Backwards: timers added by a callback wait for the next frame. A slot is emptied, never
    // erased, during the walk, so no timer still to be visited moves, and a callback may even
    // step the manager again.
    ++walking_;
    struct Done {
        int& depth;
        ~Done() { --depth; }
    } done{walking_};
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = timers_.size(); i-- > 0;) {
        // The timers lie scattered on the heap once some were replaced: fetch ahead of the walk.
        if (i >= kAhead) __builtin_prefetch(timers_[i - kAhead].get(), 1);
        Timer* timer = timers_[i].get();
        if (!timer) continue;
        if (timer->is_valid_) {
            timer->Tick(deltaTime);
        } else {
            timers_[i].reset();
            ++holes_;
        }
    }
    if (walking_ == 1 && holes_ > 0 && holes_ * 4 >= timers_.size()) {
        std::erase(timers_, nullptr);
        holes_ = 0;
    }
}

std::string TimerManager::Timer::Trace() const {
    std::string text;
    if (stackSize_ == 0) return text;
    char** symbols = backtrace_symbols(stack_, stackSize_);
    if (!symbols) return text;
    for (int i = 0; i < stackSize_; ++i) {
        text += symbols[i];
        text += '\n';
    }
    std::free(symbols);
    return text;
}

void TimerManager::PrintStack() const {
    for (const auto& timer : timers_) {
        if (!timer || timer->stackSize_ == 0) continue;
        LogCenter::Log(fmt::format("Timer {}\n{}", static_cast<const void*>(timer.get()), timer->Trace()));
    }
}

}  // namespace Zen
