#pragma once
// The trace sinks of the log centre: at most one is open at a time and receives every entry.
#include <cstdint>
#include <string>

/// Log kinds as the engine numbers them: 0 error, 1 assertion, 2 warning, 3 message, 4 exception.
struct LogTraceNode {
    std::uint8_t type = 3;
    std::string msg;
};

enum class LogTraceType : std::int32_t { Base = -1, Screen = 0, File = 1, Control = 2, Max = 3 };

/// "Screen", "File", "Control", "Base", or "Unknown".
const char* LogTraceTypeName(LogTraceType type);

class LogTrace {
  public:
    virtual ~LogTrace() = default;
    virtual LogTraceType Type() const { return LogTraceType::Base; }
    virtual bool Init() { return true; }
    /// May be called from any thread.
    virtual void AddLog(const LogTraceNode& /*node*/) {}
    /// Once per frame, main thread.
    virtual void Tick() {}
    /// While the engine draws its overlay, main thread.
    virtual void DrawOverlay() {}
    virtual void Release() {}
};
