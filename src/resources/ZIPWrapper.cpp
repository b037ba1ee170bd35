#include "src/resources/ZIPWrapper.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/core/Log.hpp"
#include "src/resources/LzmaAlone.hpp"

namespace {
namespace fs = std::filesystem;

using namespace std::chrono_literals;

/// After a job the decoder looks at the queue this often, this many times, before slowing down.
constexpr auto kShortPoll = 10ms;
constexpr int kShortPollCount = 30;
/// Completed waits between two releases of freed memory.
constexpr int kWaitsPerMemoryRelease = 30;

struct DecodeData {
    std::string name;  // kept so that a failed name may be submitted again
    std::vector<std::uint8_t> bytes;
    std::string outFile;
    std::int64_t expectedSize = -1;
};

struct ZIPState {
    ZIPState() {
        // Touch the log first so that it is torn down after us: the destructor below stops the
        // decoder thread, which may still be logging.
        eng::Debug::Unsubscribe(
            eng::Debug::Subscribe([](eng::LogType, std::string_view, std::string_view) {}));
    }
    ZIPState(const ZIPState&) = delete;
    ZIPState& operator=(const ZIPState&) = delete;
    ~ZIPState();

    std::mutex decode_thread_lock;  // start and stop of the thread
    std::thread decode_thread_;

    std::mutex m_decodeQueue_lock;
    std::condition_variable queueWake;  // cuts the decoder's sleeps short when it must stop
    std::deque<DecodeData> m_decodeQueue;
    std::atomic<std::size_t> queuedCount{0};  // read without the lock
    std::atomic<bool> stopping{false};

    std::mutex m_decodeDone_lock;
    std::condition_variable doneChanged;
    std::set<std::string> m_decodeDone;    // outputs decoded completely
    std::set<std::string> m_decodeFailed;  // outputs that could not be decoded
    std::set<std::string> m_failedNames;   // names whose job failed: they may be submitted again

    std::atomic<bool> isDecoding{false};
    std::set<std::string> decodeHistory;  // main thread only
    std::atomic<int> nDecodeCount{0};
    std::atomic<int> nSleepInterval{ZIPWrapper::kDefaultSleepInterval};
    int nLastDecodeCount = 0;  // decoder thread only (reset after it has been joined)
};

ZIPState& State() {
    static ZIPState state;
    return state;
}

void ReleaseFreeMemory() {
    // Queued bundles are whole files in memory; hand their pages back once a batch is through.
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void CountCompletedWait() {
    auto& s = State();
    if (s.nDecodeCount.fetch_add(1) + 1 > kWaitsPerMemoryRelease) {
        s.nDecodeCount.store(0);
        ReleaseFreeMemory();
    }
}

void RemoveIfExists(const std::string& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

bool DecodeInto(std::span<const std::uint8_t> bytes, const std::string& outFile,
                const std::atomic<bool>* cancel, const char* what, std::int64_t expectedSize) {
    LzmaAlone::OutputLimit limit;
    if (expectedSize >= 0) limit.exactBytes = static_cast<std::uint64_t>(expectedSize);
    // The old copy stays until the new one replaces it whole: a run killed meanwhile keeps it.
    LzmaAlone::Result result = LzmaAlone::DecodeToFile(bytes, outFile, cancel, limit);
    if (!result) {
        eng::Debug::LogError(std::string(what) + " failed outFile=" + outFile + " err=" + result.error);
        RemoveIfExists(outFile);
    }
    return result.ok;
}

void MarkFinished(ZIPState& s, const std::string& name, const std::string& outFile, bool decoded) {
    {
        std::lock_guard lock(s.m_decodeDone_lock);
        if (decoded) {
            s.m_decodeDone.insert(outFile);
        } else {
            s.m_decodeFailed.insert(outFile);
            s.m_failedNames.insert(name);
        }
    }
    s.doneChanged.notify_all();
}

/// Sleeps up to `duration`; returns false at once when the thread must stop.
bool SleepUnlessStopping(std::chrono::milliseconds duration) {
    auto& s = State();
    std::unique_lock lock(s.m_decodeQueue_lock);
    return !s.queueWake.wait_for(lock, duration, [&] { return s.stopping.load(); });
}

void DecoderLoop() {
    auto& s = State();
    while (!s.stopping.load()) {
        std::optional<DecodeData> job;
        {
            std::lock_guard lock(s.m_decodeQueue_lock);
            if (!s.m_decodeQueue.empty()) {
                // Busy before the job leaves the queue, so that HasQueuedDecode never sees a gap.
                s.isDecoding.store(true);
                job = std::move(s.m_decodeQueue.front());
                s.m_decodeQueue.pop_front();
                s.queuedCount.fetch_sub(1);
            }
        }
        if (!job) {
            std::chrono::milliseconds idle(s.nSleepInterval.load());
            if (s.nLastDecodeCount > 0) {
                --s.nLastDecodeCount;
                idle = kShortPoll;
            }
            SleepUnlessStopping(idle);
            continue;
        }
        bool decoded = DecodeInto(job->bytes, job->outFile, &s.stopping, "AsyncDecode", job->expectedSize);
        MarkFinished(s, job->name, job->outFile, decoded);
        job.reset();
        if (!SleepUnlessStopping(kShortPoll)) break;
        s.isDecoding.store(false);
        s.nLastDecodeCount = kShortPollCount;
    }
}

void StartDecoderThread() {
    auto& s = State();
    std::lock_guard lock(s.decode_thread_lock);
    if (!s.decode_thread_.joinable()) s.decode_thread_ = std::thread(DecoderLoop);
}

void StopDecoder(ZIPState& s) {
    std::lock_guard threadLock(s.decode_thread_lock);
    if (!s.decode_thread_.joinable()) return;
    {
        std::lock_guard lock(s.m_decodeQueue_lock);
        s.stopping.store(true);
    }
    s.queueWake.notify_all();
    // The job in progress sees the stop between two chunks and is marked failed by the thread.
    s.decode_thread_.join();
    s.decode_thread_ = std::thread();

    std::deque<DecodeData> dropped;
    {
        std::lock_guard lock(s.m_decodeQueue_lock);
        dropped.swap(s.m_decodeQueue);
        s.stopping.store(false);
    }
    // Marked before the counts drop, so that HasQueuedDecode turning false still means "all marked".
    for (const DecodeData& job : dropped) MarkFinished(s, job.name, job.outFile, false);
    s.queuedCount.fetch_sub(dropped.size());
    s.isDecoding.store(false);
    s.nLastDecodeCount = 0;
    if (!dropped.empty())
        eng::Debug::LogWarning("ZIPWrapper closed with " + std::to_string(dropped.size()) + " jobs queued");
}

ZIPState::~ZIPState() {
    StopDecoder(*this);
}

enum class Submission { Queued, Refused, Repeated };

/// Steps shared by both asynchronous forms.
Submission Submit(const std::string& name, std::vector<std::uint8_t>&& bytes, const std::string& outFile,
                  std::int64_t expectedSize) {
    if (name.empty() || bytes.empty() || outFile.empty()) return Submission::Refused;
    StartDecoderThread();
    auto& s = State();
    if (s.decodeHistory.count(name)) {
        std::lock_guard lock(s.m_decodeDone_lock);
        // A name is decoded once per process; one whose job failed gets another try.
        if (!s.m_failedNames.erase(name)) return Submission::Repeated;
    }
    s.decodeHistory.insert(name);
    {
        // A mark left from an earlier job on the same output must not answer this one's waiter.
        std::lock_guard lock(s.m_decodeDone_lock);
        s.m_decodeDone.erase(outFile);
        s.m_decodeFailed.erase(outFile);
    }
    {
        std::lock_guard lock(s.m_decodeQueue_lock);
        s.m_decodeQueue.push_back(DecodeData{name, std::move(bytes), outFile, expectedSize});
        s.queuedCount.fetch_add(1);
    }
    return Submission::Queued;
}

}  // namespace

void ZIPWrapper::DecodeWait::Finish(bool succeeded) {
    finished_ = true;
    succeeded_ = succeeded;
}

bool ZIPWrapper::DecodeWait::Poll() {
    if (finished_) return true;
    auto& s = State();
    std::optional<bool> decoded;
    {
        std::lock_guard lock(s.m_decodeDone_lock);
        if (s.m_decodeDone.erase(outFile_)) {
            decoded = true;
        } else if (s.m_decodeFailed.erase(outFile_)) {
            decoded = false;
        }
    }
    if (!decoded) return false;
    Finish(*decoded);
    CountCompletedWait();
    return true;
}

bool ZIPWrapper::DecodeWait::WaitFor(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    auto& s = State();
    while (!Poll()) {
        std::unique_lock lock(s.m_decodeDone_lock);
        bool marked = s.doneChanged.wait_until(lock, deadline, [&] {
            return s.m_decodeDone.count(outFile_) || s.m_decodeFailed.count(outFile_);
        });
        if (!marked) return false;
    }
    return true;
}

bool ZIPWrapper::DecompressFileLZMABytes(std::span<const std::uint8_t> bytes, const std::string& outFile,
                                         std::int64_t expectedSize) {
    if (outFile.empty()) {
        eng::Debug::LogError("DecompressFileLZMABytes no outFile");
        return false;
    }
    return DecodeInto(bytes, outFile, nullptr, "DecompressFileLZMABytes", expectedSize);
}

eng::Routine ZIPWrapper::AsyncDecode(std::string name, std::vector<std::uint8_t> bytes, std::string outFile,
                                     bool* succeeded, std::int64_t expectedSize) {
    DecodeWait wait = BeginAsyncDecode(name, std::move(bytes), outFile, expectedSize);
    // Real time: unpacking goes on while the game is paused.
    while (!wait.Poll()) co_await eng::SecondsRealtime(waitYield);
    if (succeeded) *succeeded = wait.Succeeded();
}

ZIPWrapper::DecodeWait ZIPWrapper::BeginAsyncDecode(const std::string& name, std::vector<std::uint8_t> bytes,
                                                    const std::string& outFile, std::int64_t expectedSize) {
    DecodeWait wait;
    wait.outFile_ = outFile;
    switch (Submit(name, std::move(bytes), outFile, expectedSize)) {
        case Submission::Refused:
            eng::Debug::LogError("AsyncDecode sth==null");
            wait.Finish(false);
            break;
        case Submission::Repeated:
            wait.Finish(true);
            break;
        case Submission::Queued:
            break;
    }
    return wait;
}

bool ZIPWrapper::AsyncDecodeDetached(const std::string& name, std::vector<std::uint8_t> bytes,
                                     const std::string& outFile, std::int64_t expectedSize) {
    if (Submit(name, std::move(bytes), outFile, expectedSize) == Submission::Queued) return true;
    eng::Debug::LogError("AsyncDecodeDetached failed name=" + name + " outFile=" + outFile);
    return false;
}

bool ZIPWrapper::HasQueuedDecode() {
    auto& s = State();
    // Queue first: the decoder marks itself busy before the count drops.
    return s.queuedCount.load() > 0 || s.isDecoding.load();
}

bool ZIPWrapper::TestDecodeDone(const std::string& file) {
    return TestDecodeResult(file) == DecodeResult::Done;
}

bool ZIPWrapper::RemoveDecodeDone(const std::string& file) {
    auto& s = State();
    std::lock_guard lock(s.m_decodeDone_lock);
    s.m_decodeFailed.erase(file);
    return s.m_decodeDone.erase(file) > 0;
}

ZIPWrapper::DecodeResult ZIPWrapper::TestDecodeResult(const std::string& file) {
    auto& s = State();
    std::lock_guard lock(s.m_decodeDone_lock);
    if (s.m_decodeDone.count(file)) return DecodeResult::Done;
    if (s.m_decodeFailed.count(file)) return DecodeResult::Failed;
    return DecodeResult::NotFinished;
}

void ZIPWrapper::SetSleepInterval(int ms) {
    State().nSleepInterval.exchange(std::max(ms, 1));
}

void ZIPWrapper::Close() {
    StopDecoder(State());
}

bool ZIPWrapper::CompressFileLZMA(const std::string& inFile, const std::string& outFile) {
    LzmaAlone::Result result = LzmaAlone::EncodeFile(inFile, outFile);
    if (!result) eng::Debug::LogError("CompressFileLZMA failed inFile=" + inFile + " err=" + result.error);
    return result.ok;
}

bool ZIPWrapper::DecompressFileLZMA(const std::string& inFile, const std::string& outFile) {
    LzmaAlone::Result result = LzmaAlone::DecodeFile(inFile, outFile);
    if (!result) eng::Debug::LogError("DecompressFileLZMA failed inFile=" + inFile + " err=" + result.error);
    return result.ok;
}

void ZIPWrapper::Reset() {
    Close();
    auto& s = State();
    {
        std::lock_guard lock(s.m_decodeDone_lock);
        s.m_decodeDone.clear();
        s.m_decodeFailed.clear();
        s.m_failedNames.clear();
    }
    s.decodeHistory.clear();
    s.nDecodeCount.store(0);
    s.nSleepInterval.store(kDefaultSleepInterval);
}
