/*
 * Records what the engine logs and gives tests an engine that they step by hand. LogCapture
 * subscribes on construction and collects messages under a mutex until destruction; TestWorld
 * resets the engine before and after use and switches it to a manual clock.
 */
#include "support/TestWorld.hpp"

namespace test {

LogCapture::LogCapture(bool quiet) : quiet_(quiet) {
    if (quiet_) eng::Debug::SetConsoleEnabled(false);
    token_ = eng::Debug::Subscribe([this](eng::LogType type, std::string_view message, std::string_view) {
        std::lock_guard lock(mutex_);
        entries_.push_back({type, std::string(message)});
    });
}

LogCapture::~LogCapture() {
    // Must happen while the members still exist, since the callback holds this and writes to
    // entries_.
    eng::Debug::Unsubscribe(token_);
    if (quiet_) eng::Debug::SetConsoleEnabled(true);
}

std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

bool LogCapture::Contains(std::string_view text) const {
    // Count takes the lock itself, so it is not taken here.
    return Count(text) > 0;
}

bool LogCapture::Contains(eng::LogType type, std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (auto& e : entries_)
        if (e.type == type && e.message.find(text) != std::string::npos) return true;
    return false;
}

int LogCapture::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (auto& e : entries_)
        if (e.message.find(text) != std::string::npos) ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

TestWorld::TestWorld(double dt) : dt_(dt) {
    eng::Engine::Reset();
    eng::Engine::Instance().UseManualClock(dt);
}

TestWorld::~TestWorld() {
    eng::Engine::Reset();
}

void TestWorld::Step(int frames) {
    for (int i = 0; i < frames; ++i) eng::Engine::Instance().Step();
}

}  // namespace test
