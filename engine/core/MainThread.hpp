#pragma once
// The main-thread queue: other threads post work here; the frame loop runs it at the start of
// each frame, in posting order.
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace eng {

class MainThread {
  public:
    /// Safe from any thread.
    static void Post(std::function<void()> work);
    /// Runs everything posted so far; work posted while running waits for the next call.
    static void RunPending();
    static bool IsMainThread();
    /// The calling thread becomes the main thread (engine start, tests).
    static void BindToCurrentThread();
    static void Clear();
};

}  // namespace eng
