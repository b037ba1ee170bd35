/*
 * Holds the queue of work for the main thread and remembers which thread that is. Post appends
 * under the lock, and RunPending takes the whole list at once and runs it in order.
 */
#include "engine/core/MainThread.hpp"

#include <atomic>

#include "engine/core/Assert.hpp"
#include "engine/core/Log.hpp"

namespace eng {
namespace {
struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> pending;
    // Read by every main-thread check, so without the lock.
    std::atomic<std::thread::id> mainId{std::this_thread::get_id()};
};
Queue& TheQueue() {
    // The thread that makes the first call here counts as the main one until BindToCurrentThread
    // changes it.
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
    VOR_ASSERT_MAIN_THREAD("the main-thread queue's consumer");
    auto& q = TheQueue();
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(q.mutex);
        // Swapped out so that the work runs without the lock: an item may call Post, and what it
        // posts lands in the emptied list.
        batch.swap(q.pending);
    }
    for (auto& work : batch) {
        try {
            work();
        } catch (const std::exception& e) {
            // A throwing item is logged and the rest of the batch still runs.
            Debug::LogException(e);
        }
    }
}

bool MainThread::IsMainThread() {
    return TheQueue().mainId.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

bool detail::OnMainThread() {
    return MainThread::IsMainThread();
}

void MainThread::BindToCurrentThread() {
    TheQueue().mainId.store(std::this_thread::get_id());
}

void MainThread::Clear() {
    auto& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.pending.clear();
}

}  // namespace eng
