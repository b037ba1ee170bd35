#pragma once
// The engine log: one line per entry on standard error, and listeners that may subscribe from any
// thread (entries are delivered on the thread that wrote them).
#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace eng {

/// Log kinds, numbered as the game's log centre numbers them.
enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

const char* LogTypeName(LogType type);

namespace Debug {

using Listener = std::function<void(LogType type, std::string_view message, std::string_view stackTrace)>;

void Write(LogType type, std::string_view message, std::string_view stackTrace = {});
inline void Log(std::string_view message) {
    Write(LogType::Log, message);
}
inline void LogWarning(std::string_view message) {
    Write(LogType::Warning, message);
}
inline void LogError(std::string_view message) {
    Write(LogType::Error, message);
}
void LogException(const std::exception& e);

/// Called with every exception that is logged (LogException, ObserveException), after its entry;
/// one observer, set by the composition (the client's strict mode); nullptr removes it.
void SetExceptionObserver(std::function<void(const std::exception&)> observer);
/// Tells the observer of an exception whose message was logged another way.
void ObserveException(const std::exception& e);

template <class... Args>
void LogFormat(LogType type, fmt::format_string<Args...> format, Args&&... args) {
    Write(type, fmt::format(format, std::forward<Args>(args)...));
}

/// Returns a token for Unsubscribe. Listeners run under the log's lock: they must not log.
int Subscribe(Listener listener);
void Unsubscribe(int token);

/// Standard error output can be silenced (tests) without affecting listeners.
void SetConsoleEnabled(bool enabled);

}  // namespace Debug
}  // namespace eng
