#include "src/core/TimerManager.hpp"

#include <execinfo.h>
#include <fmt/format.h>

#include <cstdlib>

#include "src/logging/LogCenter.hpp"

namespace Zen {
namespace {

std::string CaptureStack() {
    void* frames[24];
    int count = backtrace(frames, 24);
    std::string text;
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols) return text;
    // Frame 0 is this function and frame 1 is Add.
    for (int i = 2; i < count; ++i) {
        text += symbols[i];
        text += '\n';
    }
    std::free(symbols);
    return text;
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
    timers_.push_back(timer);
    traces_[timer.get()] = CaptureStack();
    return timer;
}

void TimerManager::Remove(Timer* t) {
    if (!t) return;
    traces_.erase(t);
    t->is_valid_ = false;
}

void TimerManager::Tick(float deltaTime) {
    // Backwards: timers added by a callback wait for the next frame, and erasing here never
    // moves a timer that is still to be visited.
    for (std::size_t i = timers_.size(); i-- > 0;) {
        if (i >= timers_.size()) continue;
        Timer* timer = timers_[i].get();
        if (timer->is_valid_) {
            timer->Tick(deltaTime);
        } else {
            traces_.erase(timer);
            timers_.erase(timers_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void TimerManager::PrintStack() const {
    for (const auto& timer : timers_) {
        auto it = traces_.find(timer.get());
        if (it != traces_.end())
            LogCenter::Log(fmt::format("Timer {}\n{}", static_cast<const void*>(timer.get()), it->second));
    }
}

}  // namespace Zen
