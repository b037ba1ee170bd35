/*
 * Keeps one mutex-guarded queue of work that threads fill with Post and the frame loop empties
 * with RunPending, plus the id of the thread taken as the main one.
 */
#include "engine/core/MainThread.hpp"

#include "engine/core/Log.hpp"

namespace eng {
namespace {
struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> pending;
    std::thread::id mainId = std::this_thread::get_id();
};
Queue& TheQueue() {
    static Queue queue;
    return queue;
}
}  // namespace

void MainThread::Post(std::function<void()> work) {
    auto& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.pending.push_back(std::move(work));
}

void MainThread::RunPending() {
    auto& q = TheQueue();
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(q.mutex);
        // Swapping the list out lets the work run without the lock, so it can call Post without a
        // deadlock.
        batch.swap(q.pending);
    }
    for (auto& work : batch) {
        // A std::exception from one item is logged and the rest of the batch still runs.
        try {
            work();
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
    }
}

bool MainThread::IsMainThread() {
    auto& q = TheQueue();
    std::lock_guard lock(q.mutex);
    return q.mainId == std::this_thread::get_id();
}

void MainThread::BindToCurrentThread() {
    auto& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.mainId = std::this_thread::get_id();
}

void MainThread::Clear() {
    auto& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.pending.clear();
}

}  // namespace eng
