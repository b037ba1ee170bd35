#pragma once
// The asset-loading worker: one background thread for the slow half of asynchronous loads
// (opening archives, reading and decoding entries). Work handed to it must post its results back
// with MainThread::Post; so an asynchronous load always completes on a later frame.
#include <functional>

namespace eng {

class AssetLoader {
  public:
    /// Any thread. Queues `work` for the worker, starting it on first use.
    static void Enqueue(std::function<void()> work);
    /// Main thread. Lets queued work finish, then stops the worker (exit, tests). A later Enqueue
    /// starts a new one.
    static void Shutdown();
    /// Any thread. Blocks until the worker has nothing queued or running (tests).
    static void WaitIdle();
};

}  // namespace eng
