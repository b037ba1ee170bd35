#pragma once
// The local development server in one piece: the update server over HTTP (the server tree, the
// collectors, the web login) and the game server over TCP, both on loopback.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vordev {

struct DevServerOptions {
    std::filesystem::path serverRoot;  ///< the update server's tree
    std::filesystem::path scenario;    ///< game server scenario (JSON); none: no scripted events
    int httpPort = 0;                  ///< 0: any free port
    int gamePort = 0;
    std::filesystem::path recordFile;  ///< collector records, one JSON line each (optional)
    int platformPort = 0;              ///< aggregator login check, token check, voice messages
    long long tokenAppId = 0;          ///< the token check's app id and secret
    std::string tokenAppSecret;
    /// More folders served under URL prefixes ("/a/b/", starting and ending with '/'); later ones win.
    std::vector<std::pair<std::string, std::filesystem::path>> mounts;
    bool logRequests = false;  ///< one line per HTTP request on standard error
};

class DevServer {
  public:
    explicit DevServer(DevServerOptions options);
    ~DevServer();
    /// Starts both servers; throws std::runtime_error when either cannot start.
    void Start();
    void Stop();
    std::string HttpBaseUrl() const;
    int GamePort() const;
    std::string PlatformBaseUrl() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vordev
