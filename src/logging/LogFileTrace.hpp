#pragma once
// The file trace: "Log.html" in the data folder, written by a thread of its own. Producers and
// the writer meet only under m_guard.
#include <atomic>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "src/logging/LogTrace.hpp"

class LogFileTrace : public LogTrace {
  public:
    /// Entries written per round at most; a round comes every millisecond.
    static constexpr std::size_t kRoundSize = 30;

    ~LogFileTrace() override;
    LogTraceType Type() const override { return LogTraceType::File; }
    /// Creates (or truncates) the file and starts the writer; false when the file cannot be made.
    bool Init() override;
    void AddLog(const LogTraceNode& node) override;
    /// Stops the writer once it has written what is queued, and waits for it to close the file.
    void Release() override;

    const std::string& FilePath() const { return m_szFilePath; }
    /// The file name inside the folder.
    static std::string PathIn(const std::string& folder);
    /// One entry as the file holds it; empty for kinds the file leaves out.
    static std::string Element(const LogTraceNode& node);

  private:
    void WriterLoop();
    std::size_t WriteRound(std::size_t limit);

    std::atomic<bool> m_bThreadContinue{true};
    std::mutex m_guard;
    std::deque<LogTraceNode> m_LogList;
    std::ofstream m_Writer;
    std::thread m_LogThread;
    std::string m_szFilePath;
};
