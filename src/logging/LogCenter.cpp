/*
 * Keeps the one open sink and hands entries to it. Create hooks into the engine log, whose
 * messages then arrive through Push with a flag raised for the delivering thread. Push, Tick and
 * DrawOverlay fetch the sink under the lock and call it after unlocking. Opening and closing swap
 * the pointer first and release the old sink afterwards.
 */
#include "src/logging/LogCenter.hpp"

#include <mutex>
#include <utility>

#include "engine/core/Log.hpp"
#include "src/logging/LogControlTrace.hpp"
#include "src/logging/LogFileTrace.hpp"
#include "src/logging/LogScreenTrace.hpp"

namespace {

// Engine log listeners run under the engine log's lock, so nothing here logs while holding
// `mutex`: the lock only guards swapping the sink, and sinks are called outside it.
struct CenterState {
    std::mutex mutex;
    std::shared_ptr<LogTrace> m_CurTrace;
    // The engine log's token; 0 means not subscribed.
    int subscription = 0;
};

CenterState& State() {
    static CenterState state;
    return state;
}

// One flag per thread, so an engine message delivered on one thread does not mark entries that
// another pushes at the same moment.
thread_local bool inEngineDelivery = false;

// After the swap, next holds the previous sink. It goes back to the caller, who releases it with
// the mutex already free.
std::shared_ptr<LogTrace> Exchange(std::shared_ptr<LogTrace> next) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::swap(s.m_CurTrace, next);
    return next;
}

}  // namespace

const char* LogTraceTypeName(LogTraceType type) {
    switch (type) {
        case LogTraceType::Base:
            return "Base";
        case LogTraceType::Screen:
            return "Screen";
        case LogTraceType::File:
            return "File";
        case LogTraceType::Control:
            return "Control";
        case LogTraceType::Max:
            return "Max";
    }
    return "Unknown";
}

void LogCenter::Create() {
    auto& s = State();
    {
        std::lock_guard lock(s.mutex);
        if (s.subscription) return;
    }
    // Called without the mutex: a listener takes it while the engine log's lock is held, so
    // holding it here would take the two locks in the opposite order and could deadlock.
    int token = eng::Debug::Subscribe([](eng::LogType type, std::string_view message, std::string_view) {
        // The destructor lowers the flag even if Push throws.
        struct Delivery {
            Delivery() { inEngineDelivery = true; }
            ~Delivery() { inEngineDelivery = false; }
        } delivery;
        Push(static_cast<std::uint8_t>(type), message);
    });
    std::lock_guard lock(s.mutex);
    s.subscription = token;
}

void LogCenter::Release() {
    auto& s = State();
    int token = 0;
    {
        std::lock_guard lock(s.mutex);
        // Taking the token and leaving 0 makes a second Release skip the unsubscribe.
        token = std::exchange(s.subscription, 0);
    }
    if (token) eng::Debug::Unsubscribe(token);
    Close();
}

void LogCenter::Tick() {
    // The local shared pointer keeps the sink alive through the call, even if it is swapped out
    // meanwhile.
    if (auto trace = CurrentTrace()) trace->Tick();
}

void LogCenter::DrawOverlay() {
    if (auto trace = CurrentTrace()) trace->DrawOverlay();
}

void LogCenter::Push(std::uint8_t kind, std::string_view msg) {
    if (auto trace = CurrentTrace()) trace->AddLog({kind, std::string(msg)});
}

bool LogCenter::OpenTrace(LogTraceType type) {
    std::shared_ptr<LogTrace> trace;
    switch (type) {
        case LogTraceType::Screen:
            trace = std::make_shared<LogScreenTrace>();
            break;
        case LogTraceType::File:
            trace = std::make_shared<LogFileTrace>();
            break;
        case LogTraceType::Control:
            trace = std::make_shared<LogControlTrace>();
            break;
        default:
            return false;
    }
    if (!trace->Init()) {
        // The new sink is not installed yet, so after Create this error reaches the sink that is
        // still open.
        eng::Debug::LogError(std::string("LogCenter::OpenTrace init error, type=") + LogTraceTypeName(type));
        return false;
    }
    if (auto previous = Exchange(std::move(trace))) previous->Release();
    return true;
}

bool LogCenter::IsOpen() {
    return CurrentTrace() != nullptr;
}

void LogCenter::Close() {
    if (auto previous = Exchange(nullptr)) previous->Release();
}

std::shared_ptr<LogTrace> LogCenter::CurrentTrace() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.m_CurTrace;
}

bool LogCenter::InEngineLogDelivery() {
    return inEngineDelivery;
}
