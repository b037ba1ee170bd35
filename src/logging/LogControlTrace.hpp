#pragma once
// The pass-through trace: the log centre's own entries go to the engine log at the same level.
#include "src/logging/LogTrace.hpp"

class LogControlTrace : public LogTrace {
  public:
    LogTraceType Type() const override { return LogTraceType::Control; }
    /// Errors, warnings and messages; entries that came from the engine log are already there
    /// and are not written back (that would echo them without end).
    void AddLog(const LogTraceNode& node) override;
};
