/*
 * Adds the platform's HTTP endpoints to a server: a login check, a token check, and upload,
 * download and transcription of voice messages. Each handler answers from its own copy of the
 * options. The voice handlers also share one store in memory, so an id returned by an upload works
 * for the other two until newer uploads push it out.
 */
#include "tools/vordev/platform/PlatformRoutes.hpp"

#include <fmt/format.h>
#include <httplib.h>
#include <openssl/evp.h>

#include <cctype>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>

#include "engine/core/Digest.hpp"

namespace vordev {
namespace {

// httplib runs handlers on several threads, so both methods take the mutex. files and order hold
// the same ids; order keeps them oldest first for eviction.
struct VoiceStore {
    std::mutex mutex;
    std::map<std::string, std::string> files;
    std::deque<std::string> order;
    std::mt19937_64 random{std::random_device{}()};

    // Draws random 16-digit hex ids until one is unused, stores the bytes and evicts the oldest
    // files beyond the limit. With a limit of 2, uploading A, B and C removes A. A limit of 0
    // removes the new file too, so its id is unknown at once.
    std::string Add(std::string bytes, std::size_t limit) {
        std::lock_guard lock(mutex);
        std::string id;
        do {
            id = fmt::format("{:016x}", random());
        } while (files.contains(id));
        files[id] = std::move(bytes);
        order.push_back(id);
        while (order.size() > limit) {
            files.erase(order.front());
            order.pop_front();
        }
        return id;
    }
    // Returns a copy, so an eviction on another thread cannot take the bytes away while a response
    // is being built.
    std::optional<std::string> Get(const std::string& id) {
        std::lock_guard lock(mutex);
        auto it = files.find(id);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
};

/// The aggregator's session field arrives percent-escaped inside the form field.
std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two hex digits after the '%': "%41" becomes "A", while "%4" or "%zz" is
        // kept as it stands. This test also keeps stoi from throwing.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

void Log(const PlatformOptions& options, std::string line) {
    if (options.log) options.log(line);
}

// Returns nothing, which lets a handler send an error and leave in a single return statement.
void Json(httplib::Response& res, const nlohmann::json& body, int status = 200) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

}  // namespace

// Joins the parts with '|' in this fixed order before hashing: app id 7, secret "s", token "t" and
// uid "u" give the MD5 of "7|s|t|u" in hex. A client must join them the same way to match.
std::string TokenSignature(long long appId, std::string_view secret, std::string_view token,
                           std::string_view uid) {
    std::string text = fmt::format("{0}|{1}|{2}|{3}", appId, secret, token, uid);
    return eng::Md5Hex(text);
}

// The handlers outlive this call, so they capture options by value and the store by shared_ptr;
// the store lasts as long as the handlers do.
void MountPlatformRoutes(httplib::Server& server, const PlatformOptions& options) {
    auto store = std::make_shared<VoiceStore>();

    server.Post("/login/check.html", [options](const httplib::Request& req, httplib::Response& res) {
        const std::string uin = req.get_param_value("uin");
        // httplib has already decoded the form once; this removes the second layer, so "%2541" on
        // the wire arrives as "%41" and becomes "A".
        const std::string sess = Unescape(req.get_param_value("sess"));
        bool ok = !uin.empty() && !sess.empty() && !req.get_param_value("sdk").empty();
        // With no sessions configured, any non-empty uin, sess and sdk pass; otherwise the uin
        // must be listed with exactly this session. A refusal is the body "0", still with status
        // 200.
        if (ok && !options.sessions.empty()) {
            auto it = options.sessions.find(uin);
            ok = it != options.sessions.end() && it->second == sess;
        }
        Log(options, fmt::format("login check sdk={0} app={1} uin={2}: {3}", req.get_param_value("sdk"),
                                 req.get_param_value("app"), uin, ok ? "1" : "0"));
        res.set_content(ok ? "1" : "0", "text/plain");
    });

    server.Get("/api/cp/checkToken", [options](const httplib::Request& req, httplib::Response& res) {
        const std::string umid = req.get_param_value("umid");
        const std::string token = req.get_param_value("token");
        const std::string sig = req.get_param_value("sig");
        long long appId = 0;
        try {
            appId = std::stoll(req.get_param_value("appid"));
        } catch (const std::exception&) {
            // A missing or non-numeric appid must not throw out of the handler; it becomes -1 and
            // is then compared like any other id.
            appId = -1;
        }
        bool ok = !umid.empty() && !token.empty() && appId == options.tokenAppId;
        // The signature counts only when a secret is configured, with umid in the place of the
        // uid.
        if (ok && !options.tokenAppSecret.empty())
            ok = sig == TokenSignature(appId, options.tokenAppSecret, token, umid);
        Log(options, fmt::format("token check appid={0} umid={1}: {2}", appId, umid, ok ? "ok" : "refused"));
        // Both outcomes have status 200; the caller has to read "code", where 0 means accepted.
        Json(res, {{"code", ok ? 0 : 1}, {"msg", ok ? "ok" : "bad token"}});
    });

    server.Post("/voice/upload", [options, store](const httplib::Request& req, httplib::Response& res) {
        if (!req.has_file("file")) return Json(res, {{"error", "no file"}}, 400);
        httplib::MultipartFormData file = req.get_file_value("file");
        if (file.content.empty() || file.content.size() > options.maxVoiceBytes)
            return Json(res, {{"error", "empty or too large"}}, 413);
        // Read before the move below, which leaves the content unspecified.
        std::size_t size = file.content.size();
        std::string id = store->Add(std::move(file.content), options.maxVoiceFiles);
        Log(options, fmt::format("voice upload {0} bytes: {1}", size, id));
        Json(res, {{"fileid", id}});
    });

    server.Get("/voice/download", [options, store](const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.get_param_value("fileid");
        auto bytes = store->Get(id);
        Log(options, fmt::format("voice download {0}: {1}", id, bytes ? "found" : "unknown"));
        if (!bytes) return Json(res, {{"error", "unknown file"}}, 404);
        res.set_content(*bytes, "audio/wav");
    });

    // The audio itself is not examined: each stored id gets the same configured text, and an
    // unknown or evicted one gets 404.
    server.Get("/voice/stt", [options, store](const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.get_param_value("fileid");
        bool known = store->Get(id).has_value();
        Log(options, fmt::format("voice transcription {0}: {1}", id, known ? "found" : "unknown"));
        if (!known) return Json(res, {{"error", "unknown file"}}, 404);
        Json(res, {{"text", options.transcription}});
    });
}

}  // namespace vordev
