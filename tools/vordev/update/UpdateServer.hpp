#pragma once
// The development update server: serves an update tree over HTTP (the remote manifest and its
// signature, bundles and ".zip" archives on one or more mirror paths, the zone scripts), records
// what the step and error collectors receive, answers the web login, and misbehaves on request
// per path (a status, a stall after N bytes, wrong bytes, a cut connection, slow delivery).
//
//   vordev::UpdateServer server({.root = "out/server"});
//   server.Mount("/mirror2/", "out/server/fenn/bundles");   // a second mirror of the same files
//   server.SetFault("/fenn/bundles/ui_bag", {.kind = vordev::Fault::Kind::WrongBytes});
//   server.Start();                                         // 127.0.0.1, a free port
//
// Every member is safe from any thread; requests are served on the server's own threads.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vordev {

/// How a path misbehaves.
struct Fault {
    enum class Kind { Status, Stall, WrongBytes, Cut, Slow };
    Kind kind = Kind::Status;
    int status = 500;                       ///< Status: the answer
    std::size_t bytes = 0;                  ///< Stall and Cut: bytes sent first; Slow: bytes per second
    std::chrono::milliseconds stallFor{0};  ///< Stall: how long (0: until the server stops)
};

/// One request that reached a collector.
struct CollectorRecord {
    std::string path;   ///< "/collector/StepRecord" or "/collector/reportex"
    std::string query;  ///< as sent
    std::vector<std::pair<std::string, std::string>> fields;  ///< query and form fields, decoded
    std::string body;
};

class UpdateServer {
  public:
    struct Options {
        std::filesystem::path root;  ///< served at "/"
        std::string host = "127.0.0.1";
        int port = 0;  ///< 0: any free port
        /// Appends each collector record as a JSON line when set.
        std::filesystem::path recordFile;
        /// The uid the web login hands out.
        std::string loginUid = "10001";
        /// Logs each request on standard error: method, path, status, bytes, milliseconds.
        bool logRequests = false;
    };

    explicit UpdateServer(Options options);
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    /// Serves `folder` under the URL prefix (which starts and ends with '/'); later mounts win.
    void Mount(std::string prefix, std::filesystem::path folder);
    void SetFault(std::string path, Fault fault);
    void ClearFault(const std::string& path);
    void ClearFaults();

    /// Binds and starts serving; false when the address cannot be bound.
    bool Start();
    void Stop();
    int Port() const;
    std::string BaseUrl() const;

    std::vector<CollectorRecord> Records() const;
    /// Files served (status 200), by path, in order.
    std::vector<std::string> Served() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vordev
