#include "engine/web/BodyFileWriter.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <thread>
#include <vector>

#include "engine/core/Digest.hpp"

namespace eng {
namespace {

// How far one file's writing may fall behind its transfer before the transfer waits.
constexpr std::size_t kMaxPending = 1u << 20;

// The writer threads. Never torn down: files may still be closing while the program exits, and
// a pool that outlives every static is one that nothing can wait on after it is gone.
class WriterPool {
  public:
    static WriterPool& Instance() {
        static WriterPool* pool = new WriterPool();
        return *pool;
    }
    void Post(std::shared_ptr<BodyFileWriter> writer, std::function<void(BodyFileWriter&)> run) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back({std::move(writer), std::move(run)});
        }
        wake_.notify_one();
    }

  private:
    WriterPool() {
        // Hashing is the work, so a few threads; fsync waits on the disk, so never fewer than two.
        unsigned count = std::clamp(std::thread::hardware_concurrency() / 2, 2u, 4u);
        for (unsigned i = 0; i < count; ++i) std::thread([this] { Run(); }).detach();
    }
    void Run() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [&] { return !jobs_.empty(); });
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job.run(*job.writer);
            job = {};
            lock.lock();
        }
    }
    struct Job {
        std::shared_ptr<BodyFileWriter> writer;
        std::function<void(BodyFileWriter&)> run;
    };
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
};

}  // namespace

struct BodyFileWriter::Impl {
    std::string path;
    std::FILE* out = nullptr;
    EVP_MD_CTX* md5 = nullptr;
    EVP_MD_CTX* sha256 = nullptr;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::string pending;     // taken in, not yet written
    std::string writing;     // being written by the thread whose turn it is
    bool scheduled = false;  // a thread has (or will get) its turn
    bool failed = false;
    bool closeRequested = false;
    bool keep = false;
    bool keepPartial = false;
    bool durable = false;
    std::function<void()> done;
    std::atomic<bool> closed{false};
    Result result;

    ~Impl() {
        if (out) std::fclose(out);
        if (md5) EVP_MD_CTX_free(md5);
        if (sha256) EVP_MD_CTX_free(sha256);
    }
};

BodyFileWriter::BodyFileWriter() : impl_(std::make_unique<Impl>()) {}

BodyFileWriter::~BodyFileWriter() = default;

namespace {
// The body goes to this very file: a symbolic link in its place is never followed.
std::FILE* OpenNoFollow(const std::string& path, bool keep) {
    int fd =
        ::open(path.c_str(), (keep ? O_RDWR : O_WRONLY | O_CREAT | O_TRUNC) | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, keep ? "r+b" : "wb");
    if (!file) ::close(fd);
    return file;
}
}  // namespace

std::shared_ptr<BodyFileWriter> BodyFileWriter::Open(std::string path, bool resume) {
    std::shared_ptr<BodyFileWriter> writer(new BodyFileWriter());
    Impl& w = *writer->impl_;
    w.path = std::move(path);
    w.md5 = EVP_MD_CTX_new();
    w.sha256 = EVP_MD_CTX_new();
    if (!w.md5 || EVP_DigestInit_ex(w.md5, EVP_md5(), nullptr) != 1 || !w.sha256 ||
        EVP_DigestInit_ex(w.sha256, EVP_sha256(), nullptr) != 1)
        return nullptr;
    if (resume) {
        w.out = OpenNoFollow(w.path, true);
        if (w.out) {
            std::vector<char> buffer(64 * 1024);
            std::size_t got = 0;
            while ((got = std::fread(buffer.data(), 1, buffer.size(), w.out)) > 0) {
                EVP_DigestUpdate(w.md5, buffer.data(), got);
                EVP_DigestUpdate(w.sha256, buffer.data(), got);
                writer->heldBefore_ += got;
            }
            if (std::ferror(w.out) || std::fseek(w.out, 0, SEEK_END) != 0) return nullptr;
            return writer;
        }
    }
    w.out = OpenNoFollow(w.path, false);
    return w.out ? writer : nullptr;
}

bool BodyFileWriter::Write(const char* data, std::size_t size) {
    Impl& w = *impl_;
    std::unique_lock lock(w.mutex);
    w.changed.wait(lock, [&] { return w.pending.size() < kMaxPending || !w.scheduled || w.failed; });
    if (w.failed || w.closeRequested) return false;
    w.pending.append(data, size);
    if (w.scheduled) return true;
    w.scheduled = true;
    lock.unlock();
    WriterPool::Instance().Post(shared_from_this(), [](BodyFileWriter& self) { self.Drain(); });
    return true;
}

bool BodyFileWriter::Restart() {
    Impl& w = *impl_;
    std::unique_lock lock(w.mutex);
    w.changed.wait(lock, [&] { return !w.scheduled; });
    if (w.closeRequested) return false;
    w.pending.clear();
    // Emptied in place: the file opened is the one written, whatever its name points to now.
    w.failed = !w.out || std::fflush(w.out) != 0 || ::ftruncate(::fileno(w.out), 0) != 0 ||
               std::fseek(w.out, 0, SEEK_SET) != 0 || EVP_DigestInit_ex(w.md5, EVP_md5(), nullptr) != 1 ||
               EVP_DigestInit_ex(w.sha256, EVP_sha256(), nullptr) != 1;
    heldBefore_ = 0;
    return !w.failed;
}

void BodyFileWriter::Drain() {
    Impl& w = *impl_;
    std::unique_lock lock(w.mutex);
    while (!w.pending.empty() && !w.failed) {
        w.writing.swap(w.pending);
        w.changed.notify_all();  // room for the transfer again
        lock.unlock();
        bool ok = std::fwrite(w.writing.data(), 1, w.writing.size(), w.out) == w.writing.size() &&
                  EVP_DigestUpdate(w.md5, w.writing.data(), w.writing.size()) == 1 &&
                  EVP_DigestUpdate(w.sha256, w.writing.data(), w.writing.size()) == 1;
        w.writing.clear();
        lock.lock();
        if (!ok) w.failed = true;
    }
    w.pending.clear();
    if (w.closeRequested && !w.closed) {
        FinishLocked(lock);
        // Still this thread's turn while the owner is told, so that a CloseNow returns only once
        // nothing here touches the owner any more.
        if (std::function<void()> done = std::move(w.done)) {
            lock.unlock();
            done();
            lock.lock();
        }
    }
    w.scheduled = false;
    w.changed.notify_all();
}

// Closes the file; the caller's thread has the turn. Slow parts (flush to disk, removal) run
// unlocked.
void BodyFileWriter::FinishLocked(std::unique_lock<std::mutex>& lock) {
    Impl& w = *impl_;
    bool keep = w.keep && !w.failed;
    bool keepPartial = w.keepPartial && !w.failed;
    bool durable = w.durable;
    lock.unlock();
    Result result;
    bool flushed = false;
    if (w.out) {  // gone when a restart could not reopen it
        flushed = std::fflush(w.out) == 0 && (!durable || !keep || ::fsync(fileno(w.out)) == 0);
        flushed = std::fclose(w.out) == 0 && flushed;
        w.out = nullptr;
    }
    if (keep && flushed) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        unsigned char sha[EVP_MAX_MD_SIZE];
        unsigned int shaSize = 0;
        if (EVP_DigestFinal_ex(w.md5, digest, &size) == 1 &&
            EVP_DigestFinal_ex(w.sha256, sha, &shaSize) == 1) {
            result.written = true;
            result.md5 = HexEncode(std::span<const std::uint8_t>(digest, size));
            result.sha256 = HexEncode(std::span<const std::uint8_t>(sha, shaSize));
        }
    }
    if (!result.written && !keepPartial) std::remove(w.path.c_str());
    lock.lock();
    w.result = std::move(result);
    w.closed.store(true, std::memory_order_release);
}

void BodyFileWriter::CloseLater(bool keep, bool keepPartial, bool durable, std::function<void()> done) {
    Impl& w = *impl_;
    std::unique_lock lock(w.mutex);
    if (w.closeRequested) {
        lock.unlock();
        if (done) done();
        return;
    }
    w.closeRequested = true;
    w.keep = keep;
    w.keepPartial = keepPartial;
    w.durable = durable;
    w.done = std::move(done);
    if (w.scheduled) return;  // the thread at work closes it when it has written everything
    w.scheduled = true;
    lock.unlock();
    WriterPool::Instance().Post(shared_from_this(), [](BodyFileWriter& self) { self.Drain(); });
}

void BodyFileWriter::CloseNow(bool keep, bool keepPartial) {
    Impl& w = *impl_;
    std::unique_lock lock(w.mutex);
    if (!w.closeRequested) {
        w.closeRequested = true;
        w.keep = keep;
        w.keepPartial = keepPartial;
        if (!keep) w.pending.clear();  // nothing of it is wanted: the running write is the last
    }
    if (w.scheduled) {
        w.changed.wait(lock, [&] { return w.closed.load() && !w.scheduled; });
        return;
    }
    if (w.closed) return;
    w.scheduled = true;
    lock.unlock();
    Drain();
}

bool BodyFileWriter::closed() const {
    return impl_->closed.load(std::memory_order_acquire);
}

BodyFileWriter::Result BodyFileWriter::result() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->result;
}

}  // namespace eng
