#pragma once
// The client's log facade. Entries go to the one open trace sink (screen, file or pass-through to
// the engine log), or nowhere when none is open. After Create, every engine log message flows in
// as well. Log, LogWarning and LogError write only to the sink, never to the engine log.
//
// Push is safe from any thread; the rest is for the main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "src/logging/LogTrace.hpp"

class LogCenter {
  public:
    LogCenter() = delete;

    /// Subscribes to the engine log (each message becomes Push(kind, message); stack traces are
    /// dropped). A second Create does nothing.
    static void Create();
    /// Unsubscribes, then releases and forgets the open sink.
    static void Release();
    static void Tick();
    static void DrawOverlay();

    static void Log(std::string_view msg) { Push(3, msg); }
    static void LogWarning(std::string_view msg) { Push(2, msg); }
    static void LogError(std::string_view msg) { Push(0, msg); }
    static void Push(std::uint8_t kind, std::string_view msg);

    /// Opens a fresh sink of that type (Screen, File or Control) in place of the open one. False
    /// for other types, and (logged) when the new sink fails to start; the open one then stays.
    static bool OpenTrace(LogTraceType type);
    static bool IsOpen();
    static void Close();

    /// The open sink, or none (tests and tools).
    static std::shared_ptr<LogTrace> CurrentTrace();
    /// True on a thread that is delivering an engine log message into the centre right now.
    static bool InEngineLogDelivery();
};
