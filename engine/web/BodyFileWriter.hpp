#pragma once
// A download's body on its way to a file: bytes are taken in by the transfer thread and written,
// digested (MD5) and, when asked, flushed to disk by a small pool of writer threads, so that one
// transfer thread can keep many downloads moving while their files are written side by side.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace eng {

class BodyFileWriter : public std::enable_shared_from_this<BodyFileWriter> {
  public:
    /// Opens `path` for the body: made or truncated, or with `resume`, kept and appended to (what
    /// it holds enters the digest first). Null when the file cannot be opened.
    static std::shared_ptr<BodyFileWriter> Open(std::string path, bool resume);
    ~BodyFileWriter();

    /// Bytes the file held when it was opened for a resume.
    std::uint64_t heldBefore() const { return heldBefore_; }
    /// Queues bytes to be written; waits while this file is far behind (bounded memory). False
    /// once a write has failed or the file was closed.
    bool Write(const char* data, std::size_t size);
    /// Starts the file afresh (empty, digest reset). False when it cannot.
    bool Restart();

    struct Result {
        bool written = false;  ///< every byte reached the file (and the disk, if asked)
        std::string md5;       ///< lower-case hex digest of the whole file when written
        std::string sha256;    ///< the same with SHA-256
    };
    /// Ends the file once everything queued is written, on a writer thread: kept (and, with
    /// `durable`, flushed to disk) when `keep`, else removed unless `keepPartial`. `done` runs on
    /// that thread with the outcome; result() holds it afterwards.
    void CloseLater(bool keep, bool keepPartial, bool durable, std::function<void()> done);
    /// The same, finished before it returns. A close already under way is waited for; `keep` is
    /// then ignored.
    void CloseNow(bool keep, bool keepPartial);
    bool closed() const;
    Result result() const;

    BodyFileWriter(const BodyFileWriter&) = delete;
    BodyFileWriter& operator=(const BodyFileWriter&) = delete;

  private:
    struct Impl;
    BodyFileWriter();
    void Drain();  // a writer thread's turn with this file
    void FinishLocked(std::unique_lock<std::mutex>& lock);

    std::unique_ptr<Impl> impl_;
    std::uint64_t heldBefore_ = 0;
};

}  // namespace eng
