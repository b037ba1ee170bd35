#pragma once
// Access to compressed bundles. Despite the name there is no ZIP here: each compressed bundle is a
// single file in the LZMA "alone" layout (see LzmaAlone.hpp), decoded into a plain file either on
// the calling thread or on one background decoder thread owned by this class.
//
// Threads: the main thread submits, waits and tunes; the decoder thread decodes. The job queue and
// the done set each have their own lock and nothing holds both at once.
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Routine.hpp"

class ZIPWrapper {
  public:
    /// What the done set knows about an output path.
    enum class DecodeResult { NotFinished, Done, Failed };

    /// The caller's side of one submitted job. A routine polls it every `waitYield` seconds (as
    /// AsyncDecode does); tools and tests may block on WaitFor.
    class DecodeWait {
      public:
        /// One look at the done set; true once the job has finished, whether decoded or failed.
        /// Finishing takes the output's mark out of the done set.
        bool Poll();
        /// Blocks until finished or until `timeout` passes; true when finished.
        bool WaitFor(std::chrono::milliseconds timeout);
        bool IsFinished() const { return finished_; }
        /// True when the output file is complete (or the name had been handled before).
        bool Succeeded() const { return finished_ && succeeded_; }
        const std::string& OutFile() const { return outFile_; }

      private:
        friend class ZIPWrapper;
        void Finish(bool succeeded);

        std::string outFile_;
        bool finished_ = false;
        bool succeeded_ = false;
    };

    /// Seconds between looks of a waiting caller.
    static constexpr double waitYield = 0.1;
    /// Idle poll of the decoder thread until a caller tunes it, in milliseconds.
    static constexpr int kDefaultSleepInterval = 500;

    /// Deletes `outFile` if it exists, then decodes `bytes` (a whole compressed file) into it on the
    /// calling thread. False (and logged) when the data cannot be decoded; no partial file is left.
    /// `expectedSize`: the plain size the manifest promises (the output must have exactly that
    /// many bytes), or -1 when unknown (the output is only capped).
    static bool DecompressFileLZMABytes(std::span<const std::uint8_t> bytes, const std::string& outFile,
                                        std::int64_t expectedSize = -1);

    /// Main thread, a routine: submits a job to the decoder thread and waits until its output is
    /// complete or has failed, looking every `waitYield` seconds of real time. A name already
    /// handled in this process ends at once as a success (nothing is decoded again) unless its
    /// earlier job failed, in which case it is decoded anew. Missing arguments end at once as a
    /// failure. `succeeded`, when given, receives the outcome and must outlive the routine.
    static eng::Routine AsyncDecode(std::string name, std::vector<std::uint8_t> bytes, std::string outFile,
                                    bool* succeeded = nullptr, std::int64_t expectedSize = -1);
    /// Main thread. The submitting half of AsyncDecode, for callers that wait their own way.
    static DecodeWait BeginAsyncDecode(const std::string& name, std::vector<std::uint8_t> bytes,
                                       const std::string& outFile, std::int64_t expectedSize = -1);
    /// Main thread. Submits without waiting; true when submitted. Collect the result with
    /// RemoveDecodeDone or TestDecodeResult.
    static bool AsyncDecodeDetached(const std::string& name, std::vector<std::uint8_t> bytes,
                                    const std::string& outFile, std::int64_t expectedSize = -1);

    /// Any thread. True while a job is queued or being decoded; stays true until its output is in
    /// the done set.
    static bool HasQueuedDecode();
    /// Any thread. Whether `file` was decoded completely; the mark stays.
    static bool TestDecodeDone(const std::string& file);
    /// Any thread. Whether `file` was decoded completely; takes its mark (done or failed) out.
    static bool RemoveDecodeDone(const std::string& file);
    /// Any thread. Done, failed, or neither yet; the mark stays. Lets a caller that waits with
    /// TestDecodeDone stop waiting for a job that cannot finish.
    static DecodeResult TestDecodeResult(const std::string& file);

    /// Any thread. The decoder thread's idle poll in milliseconds (at least 1).
    static void SetSleepInterval(int ms);

    /// Main thread. Stops the decoder thread and forgets it. The job in progress is abandoned and
    /// the jobs still queued are dropped; all of them are marked failed so that no waiter hangs.
    /// Nothing happens when there is no thread. A later submission starts a new thread.
    static void Close();

    /// Tooling: compresses `inFile` into the compressed bundle layout with default properties.
    static bool CompressFileLZMA(const std::string& inFile, const std::string& outFile);
    /// Tooling: the file-to-file form of the decoder.
    static bool DecompressFileLZMA(const std::string& inFile, const std::string& outFile);

    /// Main thread. Back to the state of a new process: Close, then forget the history, the done
    /// set and the tuning (so tests start clean).
    static void Reset();
};
