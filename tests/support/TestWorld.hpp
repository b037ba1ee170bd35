#pragma once
// A clean engine with the manual clock for each test: step N frames of a known dt, and read
// what was logged.
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/World.hpp"

namespace test {

struct LogEntry {
    eng::LogType type;
    std::string message;
};

/// Collects every engine log entry while it lives.
class LogCapture {
  public:
    explicit LogCapture(bool quiet = true);
    ~LogCapture();
    std::vector<LogEntry> Entries() const;
    /// True when some entry of that type contains the text.
    bool Contains(std::string_view text) const;
    bool Contains(eng::LogType type, std::string_view text) const;
    int Count(std::string_view text) const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
    int token_;
    bool quiet_;
};

class TestWorld {
  public:
    explicit TestWorld(double dt = 0.02);
    ~TestWorld();
    /// Runs n frames of the manual clock.
    void Step(int frames = 1);
    /// Runs frames until the predicate holds or maxFrames pass; returns whether it held.
    template <class Pred>
    bool StepUntil(Pred&& pred, int maxFrames = 1000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            Step();
        }
        return pred();
    }
    LogCapture& Logs() { return logs_; }
    double Dt() const { return dt_; }

  private:
    double dt_;
    LogCapture logs_;
};

}  // namespace test
