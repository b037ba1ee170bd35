#include "src/logging/LogFileTrace.hpp"

#include <fmt/format.h>

#include <chrono>

#include "engine/device/Application.hpp"

namespace {

// Messages come from anywhere (server texts, file names): escaped, so that none can add markup
// or script to a page that people open in a browser.
std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

LogFileTrace::~LogFileTrace() {
    Release();
}

std::string LogFileTrace::PathIn(const std::string& folder) {
    return fmt::format("{0}//Log.html", folder);
}

std::string LogFileTrace::Element(const LogTraceNode& node) {
    switch (node.type) {
        case 0:
            return fmt::format("<div style=\"color:#FF0000\">{0}</div>", EscapeHtml(node.msg));
        case 2:
            return fmt::format("<div style=\"color:#FF00FF\">{0}</div>", EscapeHtml(node.msg));
        case 3:
            return fmt::format("<div style=\"color:#0000FF\">{0}</div>", EscapeHtml(node.msg));
        default:
            return {};
    }
}

bool LogFileTrace::Init() {
    m_szFilePath = eng::Application::persistentDataPath().string();
    // Opened here rather than on the writer thread, so that a folder we cannot write to shows as
    // a failed open instead of a silent empty trace.
    m_Writer.open(PathIn(m_szFilePath), std::ios::out | std::ios::trunc | std::ios::binary);
    if (!m_Writer) return false;
    m_bThreadContinue = true;
    m_LogThread = std::thread([this] { WriterLoop(); });
    return true;
}

void LogFileTrace::AddLog(const LogTraceNode& node) {
    std::lock_guard lock(m_guard);
    m_LogList.push_back(node);
}

void LogFileTrace::Release() {
    m_bThreadContinue = false;
    if (m_LogThread.joinable()) m_LogThread.join();
}

std::size_t LogFileTrace::WriteRound(std::size_t limit) {
    std::lock_guard lock(m_guard);
    std::size_t taken = 0;
    while (taken < limit && !m_LogList.empty()) {
        m_Writer << Element(m_LogList.front());
        m_LogList.pop_front();
        ++taken;
    }
    if (taken) m_Writer.flush();
    return taken;
}

void LogFileTrace::WriterLoop() {
    m_Writer << "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"
                "<title>Log</title></head><body>";
    m_Writer.flush();
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        WriteRound(kRoundSize);
    } while (m_bThreadContinue);
    // What was queued before the release is written too, so the file ends with the last entries.
    WriteRound(SIZE_MAX);
    m_Writer << "</body></html>";
    m_Writer.close();
}
