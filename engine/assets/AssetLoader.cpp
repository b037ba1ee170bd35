/*
 * Runs queued jobs one at a time, in the order they arrive, on a single background thread that
 * starts with the first job. The queue, the two flags and the thread handle are shared under one
 * mutex, which is released while a job runs. Stopping drains the queue before joining.
 */
#include "engine/assets/AssetLoader.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/Log.hpp"

namespace eng {

namespace {

struct Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> queue;
    std::thread thread;
    bool stopping = false;
    bool busy = false;

    // Destroying a joinable std::thread ends the program, so the thread is joined first.
    ~Worker() { Stop(); }

    void Stop() {
        {
            std::lock_guard lock(mutex);
            if (!thread.joinable()) return;
            stopping = true;
        }
        wake.notify_all();
        thread.join();
        std::lock_guard lock(mutex);
        // Cleared so that a thread started by a later Enqueue does not quit as soon as its queue
        // is empty.
        stopping = false;
    }

    void Run() {
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty()) break;  // stopping, and everything queued has run
            auto work = std::move(queue.front());
            queue.pop_front();
            busy = true;
            lock.unlock();
            try {
                work();
            } catch (const std::exception& e) {
                Debug::LogException(e);
            }
            lock.lock();
            // An empty queue alone does not mean idle, because the last job has left it while
            // still running.
            busy = false;
            if (queue.empty()) idle.notify_all();
        }
    }
};

Worker& TheWorker() {
    static Worker worker;
    return worker;
}

}  // namespace

void AssetLoader::Enqueue(std::function<void()> work) {
    Worker& w = TheWorker();
    {
        std::lock_guard lock(w.mutex);
        w.queue.push_back(std::move(work));
        if (!w.thread.joinable()) w.thread = std::thread([&w] { w.Run(); });
    }
    w.wake.notify_one();
}

void AssetLoader::Shutdown() {
    TheWorker().Stop();
}

void AssetLoader::WaitIdle() {
    Worker& w = TheWorker();
    std::unique_lock lock(w.mutex);
    w.idle.wait(lock, [&w] { return w.queue.empty() && !w.busy; });
}

}  // namespace eng
