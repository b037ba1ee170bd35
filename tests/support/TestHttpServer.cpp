/*
 * Runs an httplib server on its own thread and answers requests from tables that the test fills
 * through the public methods. Catch-all handlers pass requests to Impl::Handle, which records
 * them, copies the matching route, folder and fault under the mutex, builds a reply without the
 * lock and bends it as the fault says. Stalled, cut and slow bodies go out piece by piece through
 * Deliver. One mutex and one condition variable link the server's threads with the test's waiting
 * calls. The constructor must bind before it starts the accept thread; the destructor must wake
 * waiting responses before it joins.
 */
#include "support/TestHttpServer.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace test {
namespace {

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string FirstOf(const HttpHeaders& list, std::string_view name, bool ignoreCase) {
    for (const auto& [key, value] : list) {
        if (ignoreCase ? SameText(key, name) : key == name) return value;
    }
    return {};
}

// Gives access to the listening socket, whose backlog httplib keeps small.
template <class Base>
class Listener : public Base {
  public:
    using Base::Base;
    int Socket() const { return static_cast<int>(this->svr_sock_.load()); }
};

// The server side of one accepted connection, found by its two ports, is shut at once: the
// client sees the connection close before any byte of a reply.
void ShutConnection(int localPort, int remotePort) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (...) {
            continue;
        }
        sockaddr_in local{}, peer{};
        socklen_t size = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 || local.sin_family != AF_INET)
            continue;
        size = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) continue;
        // Both ports are compared because a client in this same process has a descriptor for the
        // same connection with the ports swapped: for a server on 5000 and a client on 40000, only
        // the pair 5000, 40000 matches.
        if (ntohs(local.sin_port) == localPort && ntohs(peer.sin_port) == remotePort) {
            // shutdown ends the connection but leaves the descriptor open, so httplib still closes
            // it itself and the number cannot be reused under it.
            shutdown(fd, SHUT_RDWR);
        }
    }
}

// Owns both OpenSSL objects. The free calls accept null, and MakeCertificate fills the object in
// place, so whatever was made before a throw is still freed.
struct Certificate {
    X509* cert = nullptr;
    EVP_PKEY* key = nullptr;
    std::string pem;
    ~Certificate() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// A self-signed certificate for 127.0.0.1 and localhost, valid for a day.
void MakeCertificate(Certificate& c) {
    c.key = EVP_EC_gen("P-256");
    c.cert = X509_new();
    if (!c.key || !c.cert) throw std::runtime_error("cannot make a test certificate");
    // The field counts from zero: 2 means X.509 version 3, which extensions need.
    X509_set_version(c.cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c.cert), 1);
    // Starts an hour in the past, so a clock slightly behind still finds it valid.
    X509_gmtime_adj(X509_getm_notBefore(c.cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c.cert), 24 * 3600);
    X509_set_pubkey(c.cert, c.key);
    X509_NAME* name = X509_get_subject_name(c.cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(c.cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, c.cert, c.cert, nullptr, nullptr, 0);
    const std::pair<int, const char*> extensions[] = {{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                                      {NID_basic_constraints, "critical,CA:TRUE"}};
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        if (!ext) throw std::runtime_error("cannot make a test certificate extension");
        X509_add_ext(c.cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signing comes last, since the signature covers the fields and extensions set above.
    if (X509_sign(c.cert, c.key, EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign a test certificate");
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, c.cert);
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    c.pem.assign(data, static_cast<std::size_t>(size));
    BIO_free(bio);
}

std::string ContentTypeFor(const std::filesystem::path& file) {
    static const std::map<std::string, std::string> types = {
        {".txt", "text/plain"}, {".xml", "text/xml"},  {".json", "application/json"},
        {".html", "text/html"}, {".png", "image/png"}, {".lua", "text/plain"}};
    auto it = types.find(file.extension().string());
    return it == types.end() ? "application/octet-stream" : it->second;
}

enum class FaultKind { Status, Stall, Corrupt, Cut, Slow, Refuse, Endless };

// One rule for a path, filled by position in the calls below, so the order of the fields matters.
// Which fields count depends on kind; Endless uses bytes as a flag, 1 for chunked and 0 for not.
struct Fault {
    FaultKind kind = FaultKind::Status;
    int status = 0;
    std::string body;
    std::size_t bytes = 0;  // stall or cut point; bytes per second when slow
    std::optional<std::chrono::milliseconds> maxStall;
};

}  // namespace

std::string RecordedRequest::Header(std::string_view name) const {
    return FirstOf(headers, name, true);
}
std::string RecordedRequest::Param(std::string_view name) const {
    return FirstOf(params, name, false);
}

// Options, certificate and port are set in the constructor before the accept thread starts and
// only read afterwards, so they need no lock. Everything from routes down is shared between the
// server's threads and the test's, and is touched only while holding mutex.
struct TestHttpServer::Impl {
    Options options;
    Certificate certificate;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;  // requests recorded, stalls entered, stalls released, stopping
    std::map<std::string, Handler> routes;    // "METHOD path" or "* path"
    std::optional<std::filesystem::path> folder;
    std::map<std::string, Fault> faults;
    std::vector<RecordedRequest> requests;
    std::size_t stalled = 0;
    // Counts ReleaseStalls calls. A stalled response waits for a change from the value it saw, so
    // a release does not carry over to later stalls.
    std::uint64_t releases = 0;
    bool stopping = false;

    void Handle(const httplib::Request& req, httplib::Response& res, std::string body,
                std::vector<RecordedPart> parts) {
        RecordedRequest rec;
        rec.method = req.method;
        rec.path = req.path;
        if (auto q = req.target.find('?'); q != std::string::npos) rec.query = req.target.substr(q + 1);
        for (const auto& [k, v] : req.params) rec.params.emplace_back(k, v);
        for (const auto& [k, v] : req.headers) rec.headers.emplace_back(k, v);
        rec.body = req.body.empty() ? std::move(body) : req.body;
        rec.parts = std::move(parts);

        Handler handler;
        std::optional<Fault> fault;
        std::optional<std::filesystem::path> root;
        {
            // Recording and lookup share one lock, and the results are copied out so that the
            // handler can run unlocked. A handler may therefore call this server's own methods,
            // and a route or fault changed meanwhile affects only later requests.
            std::lock_guard lock(mutex);
            requests.push_back(rec);
            if (auto it = faults.find(rec.path); it != faults.end()) fault = it->second;
            if (auto it = routes.find(rec.method + " " + rec.path); it != routes.end()) {
                handler = it->second;
            } else if (auto any = routes.find("* " + rec.path); any != routes.end()) {
                handler = any->second;
            }
            root = folder;
        }
        // Wakes WaitForRequests. This happens before the reply is made, so a test can wait for a
        // request whose response stalls.
        changed.notify_all();

        if (fault && fault->kind == FaultKind::Refuse) {
            ShutConnection(req.local_port, req.remote_port);
            res.status = 500;
            return;
        }

        HttpReply reply;
        if (handler) {
            reply = handler(rec);
        } else if (!ServeFile(root, rec.path, reply)) {
            reply = HttpReply{404, "Not Found", "text/plain", {}};
        }

        if (fault) {
            // Only status and body are replaced; a handler has already run by now, and its content
            // type and headers are kept.
            if (fault->kind == FaultKind::Status) {
                reply.status = fault->status;
                reply.body = fault->body;
            } else if (fault->kind == FaultKind::Corrupt && !reply.body.empty()) {
                // For a body of 5 bytes this is index 2. Inverting the bits changes the byte
                // whatever it was; an empty body has no middle and is left alone.
                auto& middle = reply.body[reply.body.size() / 2];
                middle = static_cast<char>(~static_cast<unsigned char>(middle));
            }
        }

        if (fault && fault->kind == FaultKind::Endless) {
            res.status = 200;
            auto endless = [this](std::size_t, httplib::DataSink& sink) {
                const std::string block(64 * 1024, 'x');
                {
                    std::lock_guard lock(mutex);
                    if (stopping) return false;
                }
                return sink.write(block.data(), block.size());
            };
            if (fault->bytes == 1) {
                res.set_chunked_content_provider("application/octet-stream", endless);
            } else {
                res.set_content_provider("application/octet-stream", endless);
            }
            return;
        }

        // A plain answer to a range request is the part asked for, with 206, as servers send it.
        res.status = reply.status == 200 && !req.ranges.empty() ? -1 : reply.status;
        for (const auto& [k, v] : reply.headers) res.set_header(k, v);
        bool paced = fault && (fault->kind == FaultKind::Stall || fault->kind == FaultKind::Cut ||
                               fault->kind == FaultKind::Slow);
        if (!paced) {
            res.set_content(reply.body, reply.contentType);
            return;
        }
        // httplib calls the provider after Handle has returned, so the body and the stall flag
        // live in shared pointers and the rule is copied. The flag belongs to this one response,
        // which therefore stalls at most once.
        auto data = std::make_shared<std::string>(std::move(reply.body));
        auto stallDone = std::make_shared<bool>(false);
        Fault rule = *fault;
        // The full size is announced even for a cut body, so the client can tell that bytes are
        // missing.
        res.set_content_provider(
            data->size(), reply.contentType,
            [this, data, stallDone, rule](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return Deliver(*data, offset, length, sink, rule, *stallDone);
            });
    }

    // One step of a paced body; false closes the connection.
    bool Deliver(const std::string& data, std::size_t offset, std::size_t length, httplib::DataSink& sink,
                 const Fault& rule, bool& stallDone) {
        // offset is a position in the whole body and length is the most that may be sent now.
        // Sending less is allowed: httplib then calls again with a larger offset.
        std::size_t count = length;
        switch (rule.kind) {
            case FaultKind::Cut:
                // With bytes 1000 and a body of 3000, the steps before this send exactly 1000
                // bytes, and the call at offset 1000 stops here.
                if (offset >= rule.bytes) return false;
                count = std::min(length, rule.bytes - offset);
                break;
            case FaultKind::Stall:
                // Steps before the mark are shortened to end exactly on it. The step that starts
                // at the mark waits, then sends its full length. With bytes 0 the wait comes
                // before the first byte of the body.
                if (!stallDone && offset >= rule.bytes) {
                    stallDone = true;
                    if (!Stall(rule.maxStall)) return false;
                } else if (!stallDone) {
                    count = std::min(length, rule.bytes - offset);
                }
                break;
            case FaultKind::Slow: {
                // 20 slices a second give the rate: 1000 bytes per second become 50 bytes every 50
                // ms. A slice has at least 1 byte, so a rate below 20 still moves on, at about 20
                // bytes per second.
                count = std::min(length, std::max<std::size_t>(1, rule.bytes / 20));
                std::unique_lock lock(mutex);
                // The first slice goes out at once. Waiting on the condition variable instead of
                // sleeping lets the destructor end the pause early; wait_for gives true only when
                // stopping is set.
                if (offset > 0 &&
                    changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return stopping; }))
                    return false;
                break;
            }
            default:
                break;
        }
        if (count == 0) return true;
        return sink.write(data.data() + offset, count);
    }

    // Waits for a release; false when the server is stopping.
    bool Stall(std::optional<std::chrono::milliseconds> maxStall) {
        std::unique_lock lock(mutex);
        // seen is read and stalled raised under the same lock, so a ReleaseStalls that follows a
        // successful WaitForStalls is sure to reach the responses it counted.
        auto seen = releases;
        ++stalled;
        changed.notify_all();
        auto released = [&] { return stopping || releases != seen; };
        if (maxStall) {
            changed.wait_for(lock, *maxStall, released);
        } else {
            changed.wait(lock, released);
        }
        // When maxStall runs out, the response goes on just as after a release; only stopping
        // gives false.
        --stalled;
        return !stopping;
    }

    static bool ServeFile(const std::optional<std::filesystem::path>& root, const std::string& path,
                          HttpReply& reply) {
        if (!root) return false;
        // Drops the leading slash; joining an absolute path to root would discard root.
        std::filesystem::path relative = std::filesystem::path(path).relative_path();
        for (const auto& piece : relative) {
            if (piece == "..") return false;
        }
        auto file = *root / relative;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) return false;
        std::ifstream in(file, std::ios::binary);
        reply.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        reply.contentType = ContentTypeFor(file);
        reply.status = 200;
        return true;
    }

    void Install() {
        auto plain = [this](const httplib::Request& req, httplib::Response& res) {
            Handle(req, res, {}, {});
        };
        auto withBody = [this](const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& reader) {
            std::string body;
            std::vector<RecordedPart> parts;
            if (req.is_multipart_form_data()) {
                // The first callback opens a part; the second receives its content, perhaps in
                // several chunks, and appends it to the part opened last.
                reader(
                    [&](const httplib::MultipartFormData& part) {
                        parts.push_back(RecordedPart{part.name, part.filename, part.content_type, {}});
                        return true;
                    },
                    [&](const char* data, std::size_t size) {
                        if (!parts.empty()) parts.back().content.append(data, size);
                        return true;
                    });
            } else {
                reader([&](const char* data, std::size_t size) {
                    body.append(data, size);
                    return true;
                });
            }
            Handle(req, res, std::move(body), std::move(parts));
        };
        server->Get(".*", plain);
        server->Delete(".*", plain);
        server->Options(".*", plain);
        server->Post(".*", withBody);
        server->Put(".*", withBody);
        server->Patch(".*", withBody);
        // One request per connection: an idle kept-alive connection would hold up stopping.
        server->set_keep_alive_max_count(1);
        std::size_t threads = options.threads;
        server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    }
};

TestHttpServer::TestHttpServer() : TestHttpServer(Options{}) {}

TestHttpServer::TestHttpServer(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    int socket = -1;
    if (options.tls) {
        MakeCertificate(impl_->certificate);
        auto server =
            std::make_unique<Listener<httplib::SSLServer>>(impl_->certificate.cert, impl_->certificate.key);
        impl_->server = std::move(server);
    } else {
        impl_->server = std::make_unique<Listener<httplib::Server>>();
    }
    impl_->Install();
    impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
    // This must be checked before the thread starts: destroying a std::thread that is still
    // joinable would end the program.
    if (impl_->port <= 0) throw std::runtime_error("test server: cannot bind to 127.0.0.1");
    // The casts must name the types created above, and options.tls decides both. Binding has
    // already put the socket in the listening state, so the listen call below only raises its
    // backlog.
    socket = options.tls ? static_cast<Listener<httplib::SSLServer>*>(impl_->server.get())->Socket()
                         : static_cast<Listener<httplib::Server>*>(impl_->server.get())->Socket();
    if (socket >= 0) ::listen(socket, 256);  // many parallel clients must not wait for SYN retries
    impl_->thread = std::thread([server = impl_->server.get()] { server->listen_after_bind(); });
    // stop() does nothing until the accept loop runs, so a server stopped right away would hang.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!impl_->server->is_running() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TestHttpServer::~TestHttpServer() {
    {
        // stopping is set under the mutex so that a waiter between its check and its sleep cannot
        // miss it.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->changed.notify_all();
    // The wake-up above must come before the join: a response stalled without maxStall would
    // otherwise hold its worker, and the accept thread ends only once its workers are done.
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

int TestHttpServer::Port() const {
    return impl_->port;
}

std::string TestHttpServer::BaseUrl() const {
    return std::string(impl_->options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

std::string TestHttpServer::Url(std::string_view path) const {
    return BaseUrl() + std::string(path);
}

const std::string& TestHttpServer::CertificatePem() const {
    return impl_->certificate.pem;
}

void TestHttpServer::Serve(std::string path, std::string body, std::string contentType) {
    Route(std::move(path),
          [body = std::move(body), contentType = std::move(contentType)](const RecordedRequest&) {
              return HttpReply{200, body, contentType, {}};
          });
}

void TestHttpServer::Route(std::string path, Handler handler) {
    Route("*", std::move(path), std::move(handler));
}

void TestHttpServer::Route(std::string method, std::string path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes[method + " " + path] = std::move(handler);
}

void TestHttpServer::Redirect(std::string from, std::string to, int status) {
    Route(std::move(from), [to = std::move(to), status](const RecordedRequest&) {
        return HttpReply{status, {}, "text/plain", {{"Location", to}}};
    });
}

void TestHttpServer::ServeFolder(std::filesystem::path folder) {
    std::lock_guard lock(impl_->mutex);
    impl_->folder = std::move(folder);
}

namespace {
void SetFault(std::mutex& mutex, std::map<std::string, Fault>& faults, std::string path, Fault fault) {
    std::lock_guard lock(mutex);
    faults[std::move(path)] = std::move(fault);
}
}  // namespace

void TestHttpServer::FailWithStatus(std::string path, int status, std::string body) {
    SetFault(impl_->mutex, impl_->faults, std::move(path),
             Fault{FaultKind::Status, status, std::move(body), 0, {}});
}

void TestHttpServer::StallAfter(std::string path, std::size_t bytes,
                                std::optional<std::chrono::milliseconds> maxStall) {
    SetFault(impl_->mutex, impl_->faults, std::move(path), Fault{FaultKind::Stall, 0, {}, bytes, maxStall});
}

void TestHttpServer::ReleaseStalls() {
    {
        std::lock_guard lock(impl_->mutex);
        ++impl_->releases;
    }
    impl_->changed.notify_all();
}

std::size_t TestHttpServer::StalledCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->stalled;
}

bool TestHttpServer::WaitForStalls(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    // The condition is checked before sleeping, so this returns at once if enough are stalled
    // already. It counts responses stalled at this moment, not those that have since gone on.
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->stalled >= count; });
}

void TestHttpServer::Corrupt(std::string path) {
    SetFault(impl_->mutex, impl_->faults, std::move(path), Fault{FaultKind::Corrupt, 0, {}, 0, {}});
}

void TestHttpServer::CutAfter(std::string path, std::size_t bytes) {
    SetFault(impl_->mutex, impl_->faults, std::move(path), Fault{FaultKind::Cut, 0, {}, bytes, {}});
}

void TestHttpServer::Slow(std::string path, std::size_t bytesPerSecond) {
    SetFault(impl_->mutex, impl_->faults, std::move(path), Fault{FaultKind::Slow, 0, {}, bytesPerSecond, {}});
}

void TestHttpServer::Endless(std::string path, bool chunked) {
    SetFault(impl_->mutex, impl_->faults, std::move(path),
             Fault{FaultKind::Endless, 0, {}, chunked ? 1u : 0u, {}});
}

void TestHttpServer::Refuse(std::string path) {
    SetFault(impl_->mutex, impl_->faults, std::move(path), Fault{FaultKind::Refuse, 0, {}, 0, {}});
}

void TestHttpServer::ClearFault(const std::string& path) {
    // Responses already under way keep their own copy of the rule: a stalled one still waits for
    // ReleaseStalls, its maxStall or the end of the server.
    std::lock_guard lock(impl_->mutex);
    impl_->faults.erase(path);
}

void TestHttpServer::ClearFaults() {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
}

std::vector<RecordedRequest> TestHttpServer::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

std::vector<RecordedRequest> TestHttpServer::RequestsTo(std::string_view path) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<RecordedRequest> out;
    for (const auto& r : impl_->requests) {
        if (r.path == path) out.push_back(r);
    }
    return out;
}

std::size_t TestHttpServer::RequestCount(std::string_view path) const {
    std::lock_guard lock(impl_->mutex);
    if (path.empty()) return impl_->requests.size();
    return static_cast<std::size_t>(std::count_if(impl_->requests.begin(), impl_->requests.end(),
                                                  [&](const auto& r) { return r.path == path; }));
}

bool TestHttpServer::WaitForRequests(std::size_t count, std::string_view path,
                                     std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] {
        // The count includes requests recorded before this call, back to the last ClearRequests,
        // so a test that expects new ones must clear first or add the number already seen.
        if (path.empty()) return impl_->requests.size() >= count;
        return static_cast<std::size_t>(std::count_if(impl_->requests.begin(), impl_->requests.end(),
                                                      [&](const auto& r) { return r.path == path; })) >=
               count;
    });
}

void TestHttpServer::ClearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

}  // namespace test
