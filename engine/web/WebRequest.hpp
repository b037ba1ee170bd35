#pragma once
// Web requests: http and https (certificates checked) through curl's multi interface, and
// file:// for files on the device. Nothing here blocks: http transfers advance on a transfer
// thread that owns the curl multi handle, at the network's pace rather than the frame rate; the
// frame loop calls PollAll once per frame on the main thread, which reads file requests on and
// hands over every finished request (isDone, then its callback). A request is always finished by
// a later PollAll, never inside the call that made it. Requests may be started from any thread;
// their results are meant for the main thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/web/WebForm.hpp"

namespace eng {

class WebRequest;

struct WebRequestOptions {
    using Headers = std::vector<std::pair<std::string, std::string>>;
    using Callback = std::function<void(WebRequest&)>;

    /// Sent as given (after the form's own headers, so these win). A header whose name or
    /// value holds a line break is dropped with an error: it could add headers of its own.
    Headers headers;
    /// Whole-request limit in seconds; 0 means none.
    double timeoutSeconds = 0;
    /// Longest body accepted, in bytes; 0 means the default cap (SetDefaultMaxBodyBytes) for
    /// network requests and none for files. A longer one (announced or received, with or without
    /// an announced length) fails the request with "body exceeds N bytes" and is never held whole.
    std::uint64_t maxBodyBytes = 0;
    /// Requests that name the same queue run at most `queueLimit` at once, started in the order
    /// they were made; the others wait (not started) until one ends. No queue: started at once.
    std::string queue;
    int queueLimit = 0;
    /// When set, the body is written to this file as it arrives (made or truncated; its folder
    /// must exist) instead of being kept in memory, and its MD5 is worked out on the way (writing
    /// and digest run on writer threads, beside the transfers). A transfer that fails or is
    /// aborted removes the file.
    std::string bodyFile;
    /// With a body file: keep what it already holds and ask only for the rest (a range
    /// request); a server that answers with the whole body starts the file afresh. A transfer
    /// that fails keeps the file for the next attempt. The caller checks the final size and
    /// digest and removes a file that does not match.
    bool resumeBodyFile = false;
    /// With a body file: flushed to disk before the request is done, so that a file recorded as
    /// downloaded survives a power cut. The flush runs beside the other transfers.
    bool syncBodyFile = false;
    /// Runs on the main thread inside PollAll once the request has finished, whether it
    /// succeeded or not. Not run for a request that was aborted or shut down.
    Callback onComplete;
};

class WebRequest : public std::enable_shared_from_this<WebRequest> {
  public:
    using Headers = WebRequestOptions::Headers;
    using Callback = WebRequestOptions::Callback;
    using Options = WebRequestOptions;

    static std::shared_ptr<WebRequest> Get(std::string url, Options options = {});
    /// POST of the form's encoded body with the form's Content-Type.
    static std::shared_ptr<WebRequest> Post(std::string url, const WebForm& form, Options options = {});
    /// POST of raw bytes; the content type is whatever the headers say (curl's form default otherwise).
    static std::shared_ptr<WebRequest> Post(std::string url, std::string body, Options options = {});

    /// Moves every transfer on and finishes those that are done, then runs their callbacks.
    /// Main thread, once per frame; never waits.
    static void PollAll();
    /// Cancels everything in flight (their error says so, no callback runs) and frees curl's
    /// state. Requests made afterwards start a fresh driver. For exit and tests.
    static void Shutdown();
    /// Requests started and not yet finished.
    static std::size_t InFlightCount();
    /// The cap on network bodies of requests that set none; 0 (the start) means none. The error
    /// of a body over it names `settingName`.
    static void SetDefaultMaxBodyBytes(std::uint64_t bytes, std::string settingName = {});
    /// PEM text of the certificate authorities to trust for https in place of the system's
    /// (tests with their own certificate); empty returns to the system's store.
    static void SetTrustedCertificates(std::string pem);

    /// Blocks the calling (main) thread, moving every transfer on, until this request is done or
    /// `limit` has passed; checks every `step`. Callbacks of requests that finish meanwhile,
    /// this one's included, run at the next PollAll. Returns isDone().
    bool WaitUntilDone(std::chrono::milliseconds step = std::chrono::milliseconds(50),
                       std::chrono::milliseconds limit = std::chrono::hours(1));

    /// Cancels the request: it is done at once with the error "Request aborted"; no callback runs.
    void Abort();
    /// Aborts if still running and frees the received body.
    void Dispose();
    /// Replaces the completion callback; if the request is already done it runs at the next PollAll.
    void SetOnComplete(Callback callback);

    bool isDone() const { return done_.load(std::memory_order_acquire); }
    /// Whether the transfer has begun (false while it waits its turn in its queue).
    bool started() const { return started_.load(std::memory_order_acquire); }
    /// 0..1 of the download; 0 while its length is unknown, 1 once complete (a failed transfer
    /// keeps what it had reached).
    float progress() const { return progress_.load(std::memory_order_relaxed); }
    std::uint64_t bytesDownloaded() const { return bytesDownloaded_.load(std::memory_order_relaxed); }
    /// Empty on success; curl's message for transport failures, "HTTP <code>" for status >= 400.
    const std::string& error() const { return error_; }
    /// The final HTTP status (after redirects); 200 for a file read; 0 when nothing was answered.
    long responseCode() const { return responseCode_; }
    /// The body as text (a leading UTF-8 byte order mark skipped). Empty when the transfer
    /// failed; kept for HTTP error statuses.
    std::string_view text() const;
    std::span<const std::uint8_t> bytes() const;
    /// The body as received, for callers that want to keep it without a copy.
    std::string TakeBody();
    /// Headers of the final response, in order received.
    const Headers& responseHeaders() const { return responseHeaders_; }
    /// With a resumed body file: the bytes it held before this transfer (0 when it started afresh).
    std::uint64_t resumedFrom() const { return resumedFrom_; }
    /// With a body file: the body's MD5 as 32 lower-case hex digits, once done; else empty.
    const std::string& bodyMd5() const { return bodyMd5_; }
    /// The same with SHA-256 (64 hex digits), worked out beside the MD5.
    const std::string& bodySha256() const { return bodySha256_; }
    /// First header of that name, ignoring letter case; empty if none.
    std::string GetResponseHeader(std::string_view name) const;
    const std::string& url() const { return url_; }
    const std::string& method() const { return method_; }

    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    ~WebRequest();

    struct Driver;  // the curl multi driver, in the .cpp

  private:
    WebRequest() = default;
    static std::shared_ptr<WebRequest> Start(std::string method, std::string url, std::string body,
                                             Headers headers, Options options);

    friend struct Driver;
    friend struct WebTransfer;

    std::string method_;
    std::string url_;
    std::string body_;
    Headers responseHeaders_;
    std::string error_;
    std::string bodyMd5_;
    std::string bodySha256_;
    std::uint64_t resumedFrom_ = 0;
    Callback onComplete_;
    std::atomic<std::uint64_t> bytesDownloaded_{0};  // moved on by the transfer thread
    long responseCode_ = 0;
    std::atomic<float> progress_{0};
    std::atomic<bool> done_{false};
    std::atomic<bool> started_{false};
    void* transfer_ = nullptr;  // the driver's record while in flight
};

}  // namespace eng
