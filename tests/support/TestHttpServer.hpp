#pragma once
// A local HTTP (or HTTPS) server for tests, on 127.0.0.1 at a free port, running on its own
// threads from construction to destruction. It serves fixed bodies, handlers and a folder,
// records every request, and can misbehave per path: answer with a status, stall, corrupt,
// cut the connection, deliver slowly or close at once.
//
//   test::TestHttpServer server;
//   server.Serve("/hello.txt", "hello", "text/plain");
//   server.StallAfter("/big.bin", 1000);               // 1000 bytes, then waits for ReleaseStalls()
//   auto url = server.Url("/hello.txt");                // "http://127.0.0.1:PORT/hello.txt"
//   ... run requests ...
//   EXPECT_EQ(server.RequestsTo("/hello.txt").size(), 1u);
//
// Paths are matched exactly, without the query. Routes beat the folder; a path with neither is
// answered 404. Every member is safe from any thread. Handlers run on the server's threads.
// The destructor releases stalls, cuts slow deliveries short and stops the server.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

/// One part of a multipart/form-data body.
struct RecordedPart {
    std::string name;
    std::string fileName;     ///< empty for a plain field
    std::string contentType;  ///< as the part's header gave it
    std::string content;
};

struct RecordedRequest {
    std::string method;  ///< "GET", "POST", ...
    std::string path;    ///< decoded, without the query
    std::string query;   ///< as sent, without the '?'
    HttpHeaders params;  ///< the query's name/value pairs, decoded
    HttpHeaders headers;
    std::string body;  ///< raw body; empty for multipart bodies (see parts)
    std::vector<RecordedPart> parts;

    /// First header of that name (letter case ignored), or empty.
    std::string Header(std::string_view name) const;
    /// First query parameter of that name, or empty.
    std::string Param(std::string_view name) const;
};

struct HttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    HttpHeaders headers;
};

class TestHttpServer {
  public:
    using Handler = std::function<HttpReply(const RecordedRequest&)>;

    struct Options {
        bool tls = false;          ///< HTTPS with a fresh self-signed certificate (see CertificatePem)
        std::size_t threads = 32;  ///< connections served at once; a stalled one holds a thread
    };

    TestHttpServer();
    explicit TestHttpServer(Options options);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int Port() const;
    /// "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT".
    std::string BaseUrl() const;
    /// BaseUrl() + path; the path should start with '/'.
    std::string Url(std::string_view path) const;
    /// With tls: the server's certificate in PEM, to be trusted by the client under test.
    const std::string& CertificatePem() const;

    // ---- what is served (a later call for the same path and method replaces the earlier) ----
    /// A fixed body for any method.
    void Serve(std::string path, std::string body, std::string contentType = "application/octet-stream");
    /// A handler for any method, or for one method ("GET", "POST", ...).
    void Route(std::string path, Handler handler);
    void Route(std::string method, std::string path, Handler handler);
    /// Answers `status` with Location: `to`.
    void Redirect(std::string from, std::string to, int status = 302);
    /// Serves files under `folder` by their path relative to it (".." refused) for unrouted paths.
    void ServeFolder(std::filesystem::path folder);

    // ---- faults, one per path (a new one replaces the old) ----
    /// Answers `status` with `body` in place of what the path would serve.
    void FailWithStatus(std::string path, int status, std::string body = {});
    /// Sends the headers and `bytes` bytes of the body, then waits until ReleaseStalls(), until
    /// `maxStall` has passed, or until the server stops; then sends the rest.
    void StallAfter(std::string path, std::size_t bytes,
                    std::optional<std::chrono::milliseconds> maxStall = std::nullopt);
    /// Lets every response stalled now go on (later ones stall again while the rule stands).
    void ReleaseStalls();
    /// Responses stalled right now.
    std::size_t StalledCount() const;
    /// Waits until at least `count` responses are stalled; false on timeout.
    bool WaitForStalls(std::size_t count = 1,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    /// Flips every bit of the body's middle byte (length unchanged).
    void Corrupt(std::string path);
    /// Announces the full length, sends `bytes` bytes of the body, then closes the connection.
    void CutAfter(std::string path, std::size_t bytes);
    /// Delivers the body at about `bytesPerSecond`, in slices every 50 ms.
    void Slow(std::string path, std::size_t bytesPerSecond);
    /// Sends a body that never ends, with no announced length: chunked, or (not chunked) a
    /// body that only the closing of the connection would end.
    void Endless(std::string path, bool chunked = true);
    /// Closes the connection as soon as the request is read, sending nothing.
    void Refuse(std::string path);
    void ClearFault(const std::string& path);
    void ClearFaults();

    // ---- what was asked (recorded before the reply is sent) ----
    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> RequestsTo(std::string_view path) const;
    /// All requests, or those to one path.
    std::size_t RequestCount(std::string_view path = {}) const;
    /// Waits until at least `count` requests (to `path`, if given) were recorded; false on timeout.
    bool WaitForRequests(std::size_t count, std::string_view path = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    void ClearRequests();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace test
