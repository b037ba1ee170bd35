#include "engine/web/WebRequest.hpp"

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "engine/core/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Text.hpp"
#include "engine/web/BodyFileWriter.hpp"

namespace eng {
namespace {

constexpr std::size_t kFileBytesPerPoll = 4u << 20;  // file bytes read per frame, all requests together
constexpr long kMaxRedirects = 10;
constexpr std::uint64_t kMaxReserve = std::uint64_t(256) << 20;  // announced lengths trusted this far

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// Line breaks or NUL in a header would let the text add headers of its own.
bool HeaderIsSafe(std::string_view text) {
    // The length 3 is given because a view built from the bare literal would stop at the NUL and
    // never search for it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == text.npos;
}

// The back also loses CR and LF, since curl hands over header lines with their line ending.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Gives -1 for anything but a hex digit, which makes FilePathFromUrl keep the '%' as plain text.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "file:///abs/path", "file://localhost/abs/path" or "file://relative/path" -> the path, with
// %XX sequences decoded and any query or fragment dropped.
std::string FilePathFromUrl(std::string_view url) {
    std::string_view rest = url.substr(7);  // after "file://"
    if (StartsWithIgnoreCase(rest, "localhost/")) rest.remove_prefix(9);
    // The cut comes before decoding, so a "%3F" in a file name turns into '?' without ending the
    // path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // For "a%20b" the '%' at index 1 is followed by 2 and 0, giving 2 * 16 + 0 = 32, a space;
        // i then skips both digits. A '%' without two hex digits after it is copied unchanged.
        if (rest[i] == '%' && i + 2 < rest.size()) {
            int hi = HexValue(rest[i + 1]);
            int lo = HexValue(rest[i + 2]);
            if (hi >= 0 && lo >= 0) {
                path += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        path += rest[i];
    }
    return path;
}

// Lives outside the driver so that curl's global setup runs once per process, even when the multi
// handle is made again after a shutdown.
std::once_flag curlInitOnce;

// The cap on network bodies whose request names none, and the setting it came from.
struct DefaultCap {
    std::mutex mutex;
    std::uint64_t bytes = 0;
    std::string name;
};
DefaultCap& TheDefaultCap() {
    static DefaultCap cap;
    return cap;
}

}  // namespace

// One request in flight: its curl handle or its open file. Curl handles belong to the transfer
// thread from the moment they are queued; file requests are read on the main thread by PollAll.
struct WebTransfer {
    std::shared_ptr<WebRequest> request;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string postBody;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool isFile = false;
    std::string filePath;
    std::FILE* file = nullptr;
    std::uint64_t fileSize = 0;
    std::string setupError;     // set when the request failed before it started
    bool finished = false;      // its result is in the request, to be handed over
    bool cancelled = false;     // aborted: the transfer thread drops it, nothing more is written
    bool added = false;         // in the multi handle
    std::uint64_t maxBody = 0;  // 0: no limit
    std::string maxBodyName;    // the setting the limit came from, for the reason given
    bool overLimit = false;
    std::string queue;  // empty: none
    int queueLimit = 0;
    std::string bodyPath;  // the body goes to this file
    std::shared_ptr<BodyFileWriter> bodyOut;
    bool writeFailed = false;
    bool keepPartial = false;  // a failed transfer leaves its file for a later resume
    bool syncBody = false;
    // The transfer is over and its file is being finished on a writer thread; the outcome waits.
    bool closing = false;
    std::string closingError;
    long closingCode = 0;
    bool closingComplete = false;
    long status = 0;  // of the response being received

    ~WebTransfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
        if (file) std::fclose(file);
        CloseBody(false);
    }

    bool OpenBody(std::string path, bool resume) {
        bodyPath = std::move(path);
        keepPartial = resume;
        bodyOut = BodyFileWriter::Open(bodyPath, resume);
        if (!bodyOut) return false;
        request->resumedFrom_ = bodyOut->heldBefore();
        request->bytesDownloaded_ = bodyOut->heldBefore();
        return true;
    }

    // The server sent the whole body after all: the file starts afresh.
    bool RestartBody() {
        request->resumedFrom_ = 0;
        request->bytesDownloaded_ = 0;
        return bodyOut->Restart();
    }

    // Ends the body file: kept (and its digest recorded) for a complete answer, removed otherwise.
    // Waits for a close already under way on a writer thread.
    void CloseBody(bool keep) {
        if (!bodyOut) return;
        keep = keep && !writeFailed;
        bodyOut->CloseNow(keep, keepPartial && !writeFailed);
        BodyFileWriter::Result result = bodyOut->result();
        bodyOut.reset();
        if (!keep) return;
        if (result.written) {
            request->bodyMd5_ = std::move(result.md5);
            request->bodySha256_ = std::move(result.sha256);
        } else {
            writeFailed = true;
        }
    }

    // A finished transfer's file is finished off the transfer thread; the outcome is recorded
    // once it is (ApplyClosed).
    void FinishLater(std::string error, long code, bool complete, std::function<void()> wake) {
        if (!bodyOut || cancelled || finished) {
            Finish(std::move(error), code, complete);
            return;
        }
        closing = true;
        closingError = std::move(error);
        closingCode = code;
        closingComplete = complete;
        bodyOut->CloseLater(complete && !writeFailed, keepPartial && !writeFailed, syncBody, std::move(wake));
    }

    // True when a file being finished is done and the outcome recorded.
    bool ApplyClosed() {
        if (!closing || (bodyOut && !bodyOut->closed())) return false;
        closing = false;
        Finish(std::move(closingError), closingCode, closingComplete);
        return true;
    }

    // Takes a piece of the body into memory or the body file.
    bool Take(const char* data, std::size_t n) {
        auto& r = *request;
        if (!bodyOut) {
            r.body_.append(data, n);
            return true;
        }
        if (!bodyOut->Write(data, n)) {
            writeFailed = true;
            return false;
        }
        return true;
    }

    std::string OverLimitError() const {
        return "body exceeds " + std::to_string(maxBody) + " bytes" +
               (maxBodyName.empty() ? std::string() : " (" + maxBodyName + ")");
    }

    // Records the outcome in the request; it becomes visible (isDone) when handed over.
    void Finish(std::string error, long code, bool complete) {
        if (cancelled || finished) return;
        auto& r = *request;
        CloseBody(complete && !writeFailed);
        if (writeFailed) {
            error = "cannot write " + bodyPath;
            complete = false;
        }
        r.error_ = std::move(error);
        r.responseCode_ = code;
        // A body cut short is never handed out: only complete answers (an error page too) keep it.
        if (complete) {
            r.progress_ = 1;
        } else {
            std::string().swap(r.body_);
        }
        finished = true;
    }

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<WebTransfer*>(self);
        if (t->cancelled) return 0;
        auto& r = *t->request;
        std::size_t n = size * count;
        if (t->maxBody > 0 && r.bytesDownloaded_.load(std::memory_order_relaxed) + n > t->maxBody) {
            t->overLimit = true;
            return 0;  // curl ends the transfer with a write error
        }
        curl_off_t total = -1;
        bool known =
            curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total) == CURLE_OK && total > 0;
        // One allocation for an announced length (within the limit): no regrowth and copies.
        if (known && !t->bodyOut && r.body_.empty() &&
            (t->maxBody == 0 || std::uint64_t(total) <= t->maxBody) && std::uint64_t(total) <= kMaxReserve)
            r.body_.reserve(static_cast<std::size_t>(total));
        if (!t->Take(data, n)) return 0;
        std::uint64_t done = r.bytesDownloaded_.fetch_add(n, std::memory_order_relaxed) + n;
        if (known) {
            // A partial answer counts the bytes kept from before towards the whole.
            double whole =
                static_cast<double>(total) + (t->status == 206 ? static_cast<double>(r.resumedFrom_) : 0.0);
            r.progress_ = static_cast<float>(std::min(1.0, static_cast<double>(done) / whole));
        }
        return n;
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<WebTransfer*>(self);
        std::size_t n = size * count;
        if (t->cancelled) return n;
        auto& r = *t->request;
        std::string_view line(data, n);
        if (StartsWithIgnoreCase(line, "HTTP/")) {
            // A new response starts (after a redirect or an interim reply): keep only the last.
            r.responseHeaders_.clear();
            std::size_t space = line.find(' ');
            t->status = space == std::string_view::npos
                            ? 0
                            : std::atol(std::string(line.substr(space + 1, 3)).c_str());
            // Asked for the rest, given the whole: take it from the start.
            if (t->status == 200 && r.resumedFrom_ > 0 && !t->RestartBody()) t->writeFailed = true;
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            r.responseHeaders_.emplace_back(std::string(Trim(line.substr(0, colon))),
                                            std::string(Trim(line.substr(colon + 1))));
        }
        return n;
    }

    // Reads the next slice of a file request within `budget` bytes; finishes it at the end or on
    // an error.
    void StepFile(std::size_t& budget) {
        auto& r = *request;
        if (!file) {
            file = std::fopen(filePath.c_str(), "rb");
            if (!file) {
                Finish("Cannot open file " + filePath + ": " + std::strerror(errno), 0, false);
                return;
            }
            struct stat info {};
            if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
                Finish("Cannot open file " + filePath + ": not a regular file", 0, false);
                return;
            }
            fileSize = static_cast<std::uint64_t>(info.st_size);
            if (maxBody > 0 && fileSize > maxBody) {
                overLimit = true;
                Finish(OverLimitError(), 0, false);
                return;
            }
            if (!bodyOut) r.body_.reserve(fileSize);
        }
        char buffer[64 * 1024];
        while (budget > 0) {
            std::size_t want = std::min(budget, sizeof buffer);
            std::size_t got = std::fread(buffer, 1, want, file);
            if (!Take(buffer, got)) {
                Finish({}, 0, false);
                return;
            }
            r.bytesDownloaded_.fetch_add(got, std::memory_order_relaxed);
            budget -= got;
            if (got < want) {
                if (std::ferror(file)) {
                    Finish("Cannot read file " + filePath + ": " + std::strerror(errno), 0, false);
                } else {
                    Finish({}, 200, true);
                }
                return;
            }
        }
        if (fileSize > 0) {
            r.progress_ = static_cast<float>(std::min(
                1.0, static_cast<double>(r.bytesDownloaded_.load()) / static_cast<double>(fileSize)));
        }
    }
};

struct WebRequest::Driver {
    std::mutex mutex;
    std::condition_variable finishedChanged;
    CURLM* multi = nullptr;
    std::thread thread;
    bool stopping = false;
    std::vector<std::unique_ptr<WebTransfer>> transfers;
    std::vector<std::shared_ptr<WebRequest>> finished;  // results waiting to be handed over
    std::vector<std::shared_ptr<WebRequest>> callbacksDue;
    std::string trustedPem;
    // Writer threads wake the transfer thread when a file is finished; they never take `mutex`.
    std::mutex wakeMutex;
    CURLM* wakeTarget = nullptr;

    ~Driver() { Shutdown(); }

    void Wake() {
        std::lock_guard lock(wakeMutex);
        if (wakeTarget) curl_multi_wakeup(wakeTarget);
    }

    // The multi handle and the thread that drives it. Caller holds the lock.
    CURLM* MultiLocked() {
        if (!multi) {
            std::call_once(curlInitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
            multi = curl_multi_init();
            std::lock_guard wakeLock(wakeMutex);
            wakeTarget = multi;
        }
        if (multi && !thread.joinable()) {
            stopping = false;
            thread = std::thread([this] { Run(); });
        }
        return multi;
    }

    // The transfer thread: adds new handles, moves every transfer on as data comes, and sleeps in
    // curl's poll (woken for new requests, cancels and shutdown) between.
    void Run() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            std::map<std::string, int> running;  // transfers under way per queue
            for (auto& t : transfers)
                if (t->added && !t->finished && !t->queue.empty()) ++running[t->queue];
            for (auto& t : transfers) {
                if (!t->easy || t->added || t->cancelled || t->finished) continue;
                if (!t->queue.empty() && running[t->queue] >= std::max(1, t->queueLimit)) continue;
                if (curl_multi_add_handle(multi, t->easy) == CURLM_OK) {
                    t->added = true;
                    t->request->started_.store(true, std::memory_order_release);
                    if (!t->queue.empty()) ++running[t->queue];
                } else {
                    t->Finish("Cannot start a web request", 0, false);
                }
            }
            int active = 0;
            curl_multi_perform(multi, &active);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                WebTransfer* t = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
                if (!t) continue;
                long code = 0;
                curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
                CURLcode result = msg->data.result;
                auto wake = [this] { Wake(); };
                if (t->overLimit || result == CURLE_FILESIZE_EXCEEDED) {
                    t->FinishLater(t->OverLimitError(), code, false, wake);
                } else if (result != CURLE_OK) {
                    std::string text =
                        t->errorBuffer[0] ? std::string(t->errorBuffer) : curl_easy_strerror(result);
                    t->FinishLater(std::move(text), code, false, wake);
                } else if (code >= 400) {
                    t->FinishLater("HTTP " + std::to_string(code), code, true, wake);
                } else {
                    t->FinishLater({}, code, true, wake);
                }
            }
            for (auto& t : transfers) t->ApplyClosed();
            bool ended = CollectLocked(true);
            if (ended) finishedChanged.notify_all();
            CURLM* handle = multi;
            lock.unlock();
            // A transfer that ended may let a queued one start: look again at once.
            if (!ended) curl_multi_poll(handle, nullptr, 0, 100, nullptr);
            lock.lock();
        }
    }

    // Moves finished transfers to the hand-over list and drops cancelled ones: those with a curl
    // handle on the transfer thread (which alone touches the multi handle), the others on the
    // main thread. True when something finished.
    bool CollectLocked(bool transferThread) {
        bool any = false;
        std::erase_if(transfers, [&](const std::unique_ptr<WebTransfer>& t) {
            if (bool(t->easy) != transferThread) return false;
            if (!t->finished && !t->cancelled) return false;
            if (t->added) curl_multi_remove_handle(multi, t->easy);
            if (t->finished && !t->cancelled) {
                finished.push_back(t->request);
                any = true;
            }
            return true;
        });
        return any;
    }

    // Main thread: reads file requests on, fails those that never started.
    void StepFilesLocked() {
        std::size_t fileBudget = kFileBytesPerPoll;
        for (auto& t : transfers) {
            if (t->easy || t->finished || t->cancelled) continue;
            if (!t->setupError.empty()) {
                t->Finish(t->setupError, 0, false);
            } else if (t->isFile) {
                t->StepFile(fileBudget);
            }
        }
        CollectLocked(false);
    }

    // Makes a finished request visible on the main thread.
    void HandOverLocked(const std::shared_ptr<WebRequest>& request) {
        request->transfer_ = nullptr;
        request->done_.store(true, std::memory_order_release);
        if (request->onComplete_) callbacksDue.push_back(request);
    }

    // Drops an in-flight request without completing it normally.
    void CancelLocked(WebRequest& request, const std::string& why) {
        std::erase_if(finished, [&](const auto& r) { return r.get() == &request; });
        auto it = std::find_if(transfers.begin(), transfers.end(),
                               [&](const auto& t) { return t->request.get() == &request && !t->cancelled; });
        if (it != transfers.end()) {
            WebTransfer& t = **it;
            t.CloseBody(false);  // now, so that a next attempt finds the file complete and shut
            t.cancelled = true;
            if (!t.easy) transfers.erase(it);  // the transfer thread drops curl handles
        }
        request.error_ = why;
        std::string().swap(request.body_);
        request.transfer_ = nullptr;
        request.done_.store(true, std::memory_order_release);
        if (multi) curl_multi_wakeup(multi);
    }

    void Shutdown() {
        std::thread stopped;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            if (multi) curl_multi_wakeup(multi);
            stopped = std::move(thread);
        }
        if (stopped.joinable()) stopped.join();
        std::lock_guard lock(mutex);
        for (auto& t : transfers) {
            if (t->added) curl_multi_remove_handle(multi, t->easy);
            if (!t->finished && !t->cancelled) {
                t->Finish("Request cancelled: web requests were shut down", 0, false);
                finished.push_back(t->request);
            }
        }
        transfers.clear();
        for (auto& r : finished) {
            r->onComplete_ = nullptr;
            r->transfer_ = nullptr;
            r->done_.store(true, std::memory_order_release);
        }
        finished.clear();
        for (auto& r : callbacksDue) r->onComplete_ = nullptr;
        callbacksDue.clear();
        if (multi) {
            {
                std::lock_guard wakeLock(wakeMutex);
                wakeTarget = nullptr;
            }
            curl_multi_cleanup(multi);
            multi = nullptr;
        }
        stopping = false;
    }
};

namespace {
WebRequest::Driver& TheDriver() {
    // Built on the first call; the language makes that initialisation thread-safe.
    static WebRequest::Driver driver;
    return driver;
}
}  // namespace

std::shared_ptr<WebRequest> WebRequest::Get(std::string url, Options options) {
    return Start("GET", std::move(url), {}, {}, std::move(options));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, const WebForm& form, Options options) {
    // The order in which the arguments are evaluated does not matter: whichever call comes first
    // picks the boundary and the other keeps it.
    return Start("POST", std::move(url), form.data(), form.headers(), std::move(options));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, Options options) {
    // Without a Content-Type in the options, curl sends its default for POST,
    // application/x-www-form-urlencoded.
    return Start("POST", std::move(url), std::move(body), {}, std::move(options));
}

std::shared_ptr<WebRequest> WebRequest::Start(std::string method, std::string url, std::string body,
                                              Headers headers, Options options) {
    std::shared_ptr<WebRequest> request(new WebRequest());
    request->method_ = std::move(method);
    request->url_ = std::move(url);
    request->onComplete_ = std::move(options.onComplete);

    // The caller's headers replace the form's ones of the same name.
    for (auto& header : options.headers) {
        std::erase_if(headers, [&](const auto& h) { return EqualsIgnoreCase(h.first, header.first); });
        headers.emplace_back(std::move(header.first), std::move(header.second));
    }

    auto transfer = std::make_unique<WebTransfer>();
    transfer->request = request;
    const bool overNetwork = !StartsWithIgnoreCase(request->url_, "file://");
    if (options.maxBodyBytes == 0 && overNetwork) {
        // Servers do not decide our memory: every network body has a cap.
        DefaultCap& cap = TheDefaultCap();
        std::lock_guard capLock(cap.mutex);
        options.maxBodyBytes = cap.bytes;
        transfer->maxBodyName = cap.name;
    }
    transfer->maxBody = options.maxBodyBytes;
    transfer->queue = options.queue;
    transfer->queueLimit = options.queueLimit;
    transfer->syncBody = options.syncBodyFile;

    const std::string& target = request->url_;

    auto& d = TheDriver();
    std::lock_guard lock(d.mutex);
    if (target.empty()) {
        transfer->setupError = "Empty URL";
    } else if (StartsWithIgnoreCase(target, "file://")) {
        request->started_.store(true, std::memory_order_release);
        transfer->isFile = true;
        transfer->filePath = FilePathFromUrl(target);
        if (transfer->filePath.empty()) transfer->setupError = "Bad file URL: " + target;
    } else {
        CURL* easy = curl_easy_init();
        if (!d.MultiLocked() || !easy) {
            if (easy) curl_easy_cleanup(easy);
            transfer->setupError = "Cannot start a web request";
        } else {
            transfer->easy = easy;
            WebTransfer* t = transfer.get();
            curl_easy_setopt(easy, CURLOPT_URL, target.c_str());
            curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebTransfer::OnBody);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WebTransfer::OnHeader);
            curl_easy_setopt(easy, CURLOPT_HEADERDATA, t);
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
            // Only the web: a server's redirect must not turn a request into a file read or worse.
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
            // A redirect never turns an https request into a plain one.
            curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                             StartsWithIgnoreCase(target, "https://") ? "https" : "http,https");
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
            if (!d.trustedPem.empty()) {
                curl_blob blob{d.trustedPem.data(), d.trustedPem.size(), CURL_BLOB_COPY};
                curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
            }
            // An announced length above the limit fails before any of the body is taken.
            if (options.maxBodyBytes > 0)
                curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                                 static_cast<curl_off_t>(options.maxBodyBytes));
            if (options.timeoutSeconds > 0) {
                curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                                 static_cast<long>(options.timeoutSeconds * 1000.0));
            }
            if (request->method_ == "POST") {
                t->postBody = std::move(body);
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(t->postBody.size()));
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->postBody.data());
            }
            for (const auto& [name, value] : headers) {
                if (name.empty() || !HeaderIsSafe(name) || !HeaderIsSafe(value) ||
                    name.find(':') != std::string::npos) {
                    Debug::LogFormat(LogType::Error, "WebRequest: header \"{}\" dropped: bad name or value",
                                     name.substr(0, name.find_first_of("\r\n")));
                    continue;
                }
                // "Name;" is curl's way to send a header with an empty value.
                std::string line = value.empty() ? name + ";" : name + ": " + value;
                t->headerList = curl_slist_append(t->headerList, line.c_str());
            }
            // No "Expect: 100-continue" round trip before bodies.
            t->headerList = curl_slist_append(t->headerList, "Expect:");
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headerList);
        }
    }
    if (!options.bodyFile.empty() && transfer->setupError.empty() &&
        !transfer->OpenBody(options.bodyFile, options.resumeBodyFile && transfer->easy)) {
        transfer->setupError = "cannot write " + options.bodyFile;
        if (transfer->easy) curl_easy_cleanup(std::exchange(transfer->easy, nullptr));
    }
    if (transfer->easy && request->resumedFrom_ > 0) {
        std::string range = std::to_string(request->resumedFrom_) + "-";
        curl_easy_setopt(transfer->easy, CURLOPT_RANGE, range.c_str());  // curl copies the text
    }
    request->transfer_ = transfer.get();
    bool network = transfer->easy != nullptr;
    d.transfers.push_back(std::move(transfer));
    if (network) curl_multi_wakeup(d.multi);  // the transfer thread adds it
    return request;
}

void WebRequest::SetDefaultMaxBodyBytes(std::uint64_t bytes, std::string settingName) {
    DefaultCap& cap = TheDefaultCap();
    std::lock_guard lock(cap.mutex);
    cap.bytes = bytes;
    cap.name = bytes > 0 ? std::move(settingName) : std::string();
}

namespace {
// Finished transfers are handed over once a frame, after the main-thread queue.
const bool kWebHooks = [] {
    Engine::AddFrameHooks({.afterMainThreadQueue = &WebRequest::PollAll, .reset = &WebRequest::Shutdown});
    return true;
}();
}  // namespace

void WebRequest::PollAll() {
    auto& d = TheDriver();
    std::vector<std::shared_ptr<WebRequest>> due;
    {
        std::lock_guard lock(d.mutex);
        d.StepFilesLocked();
        for (auto& request : d.finished) d.HandOverLocked(request);
        d.finished.clear();
        due.swap(d.callbacksDue);
    }
    for (auto& request : due) {
        Callback callback;
        {
            std::lock_guard lock(d.mutex);
            callback = std::move(request->onComplete_);
            request->onComplete_ = nullptr;  // also breaks a cycle through a captured pointer
        }
        if (!callback) continue;
        try {
            callback(*request);
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
    }
}

bool WebRequest::WaitUntilDone(std::chrono::milliseconds step, std::chrono::milliseconds limit) {
    auto& d = TheDriver();
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(d.mutex);
    while (!isDone()) {
        d.StepFilesLocked();
        auto it = std::find_if(d.finished.begin(), d.finished.end(),
                               [&](const auto& r) { return r.get() == this; });
        if (it != d.finished.end()) {
            std::shared_ptr<WebRequest> self = *it;
            d.finished.erase(it);
            d.HandOverLocked(self);
            break;
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        d.finishedChanged.wait_for(lock, std::min<std::chrono::steady_clock::duration>(step, deadline - now));
    }
    return isDone();
}

void WebRequest::Shutdown() {
    TheDriver().Shutdown();
}

std::size_t WebRequest::InFlightCount() {
    auto& d = TheDriver();
    std::lock_guard lock(d.mutex);
    std::size_t count = d.finished.size();
    for (const auto& t : d.transfers)
        if (!t->cancelled) ++count;
    return count;
}

void WebRequest::SetTrustedCertificates(std::string pem) {
    auto& d = TheDriver();
    std::lock_guard lock(d.mutex);
    d.trustedPem = std::move(pem);
}

void WebRequest::Abort() {
    auto& d = TheDriver();
    std::lock_guard lock(d.mutex);
    // Clearing the callback also silences a request already queued in callbacksDue, as PollAll()
    // skips empty ones. A request that is done keeps its result.
    onComplete_ = nullptr;
    if (!isDone()) d.CancelLocked(*this, "Request aborted");
}

void WebRequest::Dispose() {
    Abort();
    // Frees the body, so views obtained from text() or bytes() must not be used afterwards.
    std::string().swap(body_);
}

void WebRequest::SetOnComplete(Callback callback) {
    auto& d = TheDriver();
    std::lock_guard lock(d.mutex);
    onComplete_ = std::move(callback);
    // A finished request is no longer stepped, so its new callback is queued here for the next
    // PollAll(). The search avoids a second entry, and shared_from_this() needs the request to be
    // owned by a shared_ptr.
    if (isDone() && onComplete_) {
        auto self = shared_from_this();
        if (std::find(d.callbacksDue.begin(), d.callbacksDue.end(), self) == d.callbacksDue.end()) {
            d.callbacksDue.push_back(std::move(self));
        }
    }
}

WebRequest::~WebRequest() = default;

std::string_view WebRequest::text() const {
    std::string_view view(body_);
    // Skips a UTF-8 byte order mark. The view points into body_ and ends with it; bytes() keeps
    // the mark.
    if (view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
    return view;
}

std::span<const std::uint8_t> WebRequest::bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(body_.data()), body_.size()};
}

std::string WebRequest::TakeBody() {
    // Hands the body over without copying and leaves the request's own one empty.
    return std::exchange(body_, {});
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
    for (const auto& [key, value] : responseHeaders_) {
        // The first match wins when a header is repeated. A missing header and one with an empty
        // value both give an empty string.
        if (EqualsIgnoreCase(key, name)) return value;
    }
    return {};
}

}  // namespace eng
