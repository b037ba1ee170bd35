/*
 * Shows log lines as coloured labels on the screen. Init lays out the rows, AddLog appends lines,
 * Tick trims the oldest and DrawOverlay puts line i into row i. Entries may come from any thread,
 * so the line list is used only under m_lock.
 */
#include "src/logging/LogScreenTrace.hpp"

#include <algorithm>

#include "engine/device/Application.hpp"
#include "engine/device/Overlay.hpp"

bool LogScreenTrace::Init() {
    constexpr eng::Color red{1, 0, 0, 1};
    constexpr eng::Color yellow{1, 1, 0, 1};
    constexpr eng::Color green{0, 1, 0, 1};
    m_StyleList = {};
    m_StyleList[0].textColor = red;     // error
    m_StyleList[2].textColor = yellow;  // warning
    m_StyleList[3].textColor = green;   // message
    m_StyleList[4].textColor = red;     // exception
    // Assertions keep the overlay's plain white.

    const float width = static_cast<float>(eng::Screen::width);
    const float height = static_cast<float>(eng::Screen::height);
    // The rows take five sixths of the height, centred. At a height of 1080 that is about 900,
    // starting near 90, which gives 64 rows of 14.
    const float used = height * 0.8333333f;
    const float top = (height - used) / 2.0f;
    // An 8-bit count: very tall screens stop at 255 rows rather than wrap round.
    const float rows = std::clamp(used / 14.0f, 0.0f, 255.0f);
    m_nRectCount = static_cast<std::uint8_t>(rows);
    m_RectList.clear();
    for (int i = 0; i < m_nRectCount; ++i)
        m_RectList.push_back({20.0f, top + 14.0f * static_cast<float>(i), width - 40.0f, 14.0f});
    return true;
}

void LogScreenTrace::AddLog(const LogTraceNode& node) {
    std::lock_guard lock(m_lock);
    std::size_t start = 0;
    // Each part becomes a line with the entry's kind. An empty message still adds one line, and a
    // text that ends in SPLIT adds an empty last one.
    while (true) {
        std::size_t at = node.msg.find(SPLIT, start);
        m_ShowList.push_back(
            {node.type, node.msg.substr(start, at == std::string::npos ? std::string::npos : at - start)});
        if (at == std::string::npos) break;
        start = at + 1;
    }
}

void LogScreenTrace::Tick() {
    std::lock_guard lock(m_lock);
    // Only a limited number goes per tick, so a burst scrolls past instead of vanishing at once.
    for (int dropped = 0; dropped < kTrimPerTick && m_ShowList.size() > m_nRectCount; ++dropped)
        m_ShowList.pop_front();
}

void LogScreenTrace::DrawOverlay() {
    std::lock_guard lock(m_lock);
    // Drawing starts at the oldest line, so newer ones beyond the last row wait until Tick has
    // made room.
    std::size_t count = std::min<std::size_t>(m_ShowList.size(), m_nRectCount);
    for (std::size_t i = 0; i < count; ++i)
        eng::Overlay::Label(m_RectList[i], m_ShowList[i].msg, StyleOf(m_ShowList[i].type).textColor);
}

std::vector<LogTraceNode> LogScreenTrace::Lines() const {
    std::lock_guard lock(m_lock);
    return {m_ShowList.begin(), m_ShowList.end()};
}

// A kind beyond the table gets the plain style, which is static so that the returned reference
// stays valid.
const LogScreenTrace::Style& LogScreenTrace::StyleOf(std::uint8_t kind) const {
    static const Style plain{};
    return kind < m_StyleList.size() ? m_StyleList[kind] : plain;
}
