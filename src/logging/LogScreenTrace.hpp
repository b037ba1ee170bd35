#pragma once
// The on-screen trace: the newest lines in rows over the middle five sixths of the screen,
// coloured by log kind.
#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "engine/math/Math.hpp"
#include "src/logging/LogTrace.hpp"

class LogScreenTrace : public LogTrace {
  public:
    struct Style {
        int fontSize = 14;
        eng::Color textColor{1, 1, 1, 1};
    };

    static constexpr char SPLIT = '\n';
    /// Lines dropped per frame at most while more are queued than rows fit.
    static constexpr int kTrimPerTick = 7;

    LogTraceType Type() const override { return LogTraceType::Screen; }
    /// Measures the screen as it is now.
    bool Init() override;
    /// Each line of the message becomes a line of its own (empty ones too).
    void AddLog(const LogTraceNode& node) override;
    void Tick() override;
    void DrawOverlay() override;

    std::uint8_t RowCount() const { return m_nRectCount; }
    const std::vector<eng::Rect>& Rows() const { return m_RectList; }
    /// A copy of the queued lines, oldest first.
    std::vector<LogTraceNode> Lines() const;
    const Style& StyleOf(std::uint8_t kind) const;

  private:
    std::array<Style, 5> m_StyleList{};
    std::vector<eng::Rect> m_RectList;
    std::uint8_t m_nRectCount = 0;
    // Engine log entries may arrive from other threads.
    mutable std::mutex m_lock;
    std::deque<LogTraceNode> m_ShowList;
};
