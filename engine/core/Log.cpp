/*
 * Writes log entries to standard error and hands them to the subscribed listeners. One mutex
 * guards the listener list, the token counter and the console switch, and Write holds it for the
 * whole entry. The exception observer is stored apart from that state and is called by
 * ObserveException, outside the log's lock.
 */
#include "engine/core/Log.hpp"

#include <cstdio>
#include <mutex>
#include <vector>

namespace eng {

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error:
            return "error";
        case LogType::Assert:
            return "assert";
        case LogType::Warning:
            return "warning";
        case LogType::Log:
            return "info";
        case LogType::Exception:
            return "exception";
    }
    // Reached only by a value outside the enumeration, such as a cast integer.
    return "info";
}

namespace {
struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Debug::Listener>> listeners;
    int nextToken = 1;
    bool console = true;
};
LogState& State() {
    // Built on first use, so logging works even from the constructors of other statics.
    static LogState state;
    return state;
}
}  // namespace

namespace Debug {

void Write(LogType type, std::string_view message, std::string_view stackTrace) {
    auto& s = State();
    // Held across both printing and the listeners, so entries do not interleave. The mutex is not
    // recursive: a listener must not call Subscribe, Unsubscribe or SetConsoleEnabled either.
    std::lock_guard lock(s.mutex);
    if (s.console) {
        // A string_view need not end in a zero byte, hence the explicit length.
        std::fprintf(stderr, "[%s] %.*s\n", LogTypeName(type), int(message.size()), message.data());
        if (!stackTrace.empty() && type != LogType::Log && type != LogType::Warning)
            std::fprintf(stderr, "%.*s\n", int(stackTrace.size()), stackTrace.data());
    }
    for (auto& [token, listener] : s.listeners) listener(type, message, stackTrace);
}

namespace {
std::function<void(const std::exception&)>& Observer() {
    static std::function<void(const std::exception&)> observer;
    return observer;
}
}  // namespace

void LogException(const std::exception& e) {
    // Write has released the lock when it returns, so the observer may itself log.
    Write(LogType::Exception, e.what());
    ObserveException(e);
}

void SetExceptionObserver(std::function<void(const std::exception&)> observer) {
    Observer() = std::move(observer);
}

void ObserveException(const std::exception& e) {
    if (Observer()) Observer()(e);
}

int Subscribe(Listener listener) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    int token = s.nextToken++;
    s.listeners.emplace_back(token, std::move(listener));
    return token;
}

void Unsubscribe(int token) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // A token that is not in the list removes nothing.
    std::erase_if(s.listeners, [token](auto& entry) { return entry.first == token; });
}

void SetConsoleEnabled(bool enabled) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.console = enabled;
}

}  // namespace Debug
}  // namespace eng
