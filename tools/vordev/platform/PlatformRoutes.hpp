#pragma once
// The development server's platform endpoints, mounted on its HTTP server:
//   POST /login/check.html    the channel aggregator's login check (form: sdk, app, uin, sess)
//                             answers "1" for a known session, "0" otherwise
//   GET  /api/cp/checkToken   the channel's token check (appid, umid, token, sig): JSON code
//   POST /voice/upload        stores a voice message (multipart field "file"): {"fileid": ...}
//   GET  /voice/download      ?fileid= : the stored bytes, 404 for an unknown id
//   GET  /voice/stt           ?fileid=&lang= : {"text": the fixed transcription}
// Session tokens, signatures and the app secret never appear in what it logs.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace vordev {

struct PlatformOptions {
    /// Sessions the login check accepts, by user id (uin). Empty: any non-empty session counts.
    std::map<std::string, std::string> sessions;
    /// The token check's app id and secret, for checking signatures (the client's
    /// token_app_id and token_app_secret settings). An empty secret accepts any signature.
    long long tokenAppId = 0;
    std::string tokenAppSecret;
    /// What every transcription says.
    std::string transcription = "大家集合，准备出发";
    /// Voice messages kept (the oldest go first) and the largest accepted, in bytes.
    std::size_t maxVoiceFiles = 256;
    std::size_t maxVoiceBytes = 1 << 20;
    /// One line per request handled; empty: nothing is logged.
    std::function<void(std::string_view)> log;
};

void MountPlatformRoutes(httplib::Server& server, const PlatformOptions& options);

/// The token check's signature: lowercase hex MD5 of "appid|secret|token|uid".
std::string TokenSignature(long long appId, std::string_view secret, std::string_view token,
                           std::string_view uid);

}  // namespace vordev
