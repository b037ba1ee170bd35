#include "tools/vordev/update/UpdateServer.hpp"

#include <fmt/format.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "tools/vordev/ExclusivePort.hpp"

namespace fs = std::filesystem;

namespace vordev {
namespace {

// Requests are served one at a time per server thread: when the one on this thread began.
thread_local std::chrono::steady_clock::time_point requestStart;

// The comparison is case-sensitive; a file without an extension, such as "ui_bag", gets the binary
// type.
std::string ContentTypeFor(const fs::path& file) {
    std::string ext = file.extension().string();
    if (ext == ".xml") return "text/xml";
    if (ext == ".lua" || ext == ".txt" || ext == ".sig") return "text/plain";
    if (ext == ".json") return "application/json";
    return "application/octet-stream";
}

// A URL path under a mount, as a file; none when it tries to leave the folder.
std::optional<fs::path> Resolve(const fs::path& folder, std::string_view rest) {
    fs::path relative(rest);
    // Compares whole path components, so a name like "a..b" still passes.
    for (const auto& piece : relative)
        if (piece == ".." || piece == ".") return std::nullopt;
    // Joining an absolute path would discard the folder: "//x" under the mount "/" leaves "/x"
    // here.
    if (relative.is_absolute()) return std::nullopt;
    fs::path file = folder / relative;
    std::error_code ec;
    // The error_code overload keeps a failed lookup from throwing; folders and absent files both
    // give none.
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

// The HTTP library listens with a queue of 5 pending connections. The client opens twenty at once
// at start-up: the rest are dropped and their connects retried a second later. Linux lets a
// listening socket's queue be changed by listening again, so the socket bound to `port` is found
// among the process's descriptors and given a full-size queue.
void WidenListenQueue(int port) {
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
        int listening = 0;
        socklen_t size = sizeof listening;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) continue;
        int bound = -1;
        if (address.ss_family == AF_INET)
            bound = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        else if (address.ss_family == AF_INET6)
            bound = ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
        if (bound == port) ::listen(fd, SOMAXCONN);
    }
}

}  // namespace

struct UpdateServer::Impl {
    Options options;
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::vector<std::pair<std::string, fs::path>> mounts;  // later ones first
    // Keyed by the full request path, mount prefix included.
    std::map<std::string, Fault> faults;
    std::vector<CollectorRecord> records;
    std::vector<std::string> served;

    void Record(const httplib::Request& req) {
        CollectorRecord rec;
        rec.path = req.path;
        // The raw text after '?', still encoded: "/weblogin?a=1&b=2" gives "a=1&b=2".
        if (auto q = req.target.find('?'); q != std::string::npos) rec.query = req.target.substr(q + 1);
        for (const auto& [k, v] : req.params) rec.fields.emplace_back(k, v);
        for (const auto& [k, v] : req.files) rec.fields.emplace_back(k, v.content);
        rec.body = req.body;
        // One lock covers the file and the vector, so lines stay whole and in the same order as
        // the records.
        std::lock_guard lock(mutex);
        if (!options.recordFile.empty()) {
            nlohmann::json line = {{"path", rec.path}, {"query", rec.query}, {"body", rec.body}};
            // A repeated field name keeps its last value here, while rec.fields holds them all.
            for (const auto& [k, v] : rec.fields) line["fields"][k] = v;
            std::ofstream out(options.recordFile, std::ios::app);
            // Request bytes may be invalid UTF-8, on which a default dump throws; the replace
            // handler substitutes those bytes.
            out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        }
        records.push_back(std::move(rec));
    }

    // Waits for the stall to pass; false when the server stops first.
    bool Stall(std::chrono::milliseconds duration) {
        std::unique_lock lock(mutex);
        // wait_for returns the predicate, so true means stopping and is negated. The mutex is
        // released while waiting, so other requests go on.
        if (duration.count() > 0) return !stopped.wait_for(lock, duration, [&] { return stopping; });
        stopped.wait(lock, [&] { return stopping; });
        return false;
    }

    void ServeFile(const httplib::Request& req, httplib::Response& res) {
        std::optional<fs::path> file;
        std::optional<Fault> fault;
        {
            std::lock_guard lock(mutex);
            for (const auto& [prefix, folder] : mounts) {
                if (!req.path.starts_with(prefix)) continue;
                file = Resolve(folder, std::string_view(req.path).substr(prefix.size()));
                if (file) break;
            }
            if (auto it = faults.find(req.path); it != faults.end()) fault = it->second;
        }
        if (fault && fault->kind == Fault::Kind::Status) {
            res.status = fault->status;
            res.set_content(fmt::format("status {0}", fault->status), "text/plain");
            return;
        }
        if (!file) {
            res.status = 404;
            res.set_content("Not Found", "text/plain");
            return;
        }
        std::ifstream in(*file, std::ios::binary | std::ios::ate);
        auto data = std::make_shared<std::string>(
            static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())), '\0');
        in.seekg(0);
        in.read(data->data(), static_cast<std::streamsize>(data->size()));
        data->resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
        {
            std::lock_guard lock(mutex);
            served.push_back(req.path);
        }
        std::string type = ContentTypeFor(*file);
        if (!fault) {
            res.set_content(std::move(*data), type);
            return;
        }
        if (fault->kind == Fault::Kind::WrongBytes) {
            if (!data->empty()) (*data)[data->size() / 2] ^= '\xff';
            res.set_content(*data, type);
            return;
        }
        Fault rule = *fault;
        auto stallDone = std::make_shared<bool>(false);
        res.set_content_provider(
            data->size(), type,
            [this, data, rule, stallDone](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                std::size_t count = length;
                if (rule.kind == Fault::Kind::Cut) {
                    if (offset >= rule.bytes) return false;
                    count = std::min(length, rule.bytes - offset);
                } else if (rule.kind == Fault::Kind::Stall) {
                    if (!*stallDone && offset >= rule.bytes) {
                        *stallDone = true;
                        if (!Stall(rule.stallFor)) return false;
                    } else if (!*stallDone) {
                        count = std::min(length, rule.bytes - offset);
                    }
                } else if (rule.kind == Fault::Kind::Slow) {
                    count = std::min(length, std::max<std::size_t>(1, rule.bytes / 20));
                    if (offset > 0 && !Stall(std::chrono::milliseconds(50))) return false;
                }
                return count == 0 || sink.write(data->data() + offset, count);
            });
    }

    void Install() {
        server.Get("/collector/StepRecord", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.set_content("ok", "text/plain");
        });
        auto report = [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.set_content("ok", "text/plain");
        };
        server.Get("/collector/reportex", report);
        server.Post("/collector/reportex", report);
        server.Get("/weblogin", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            nlohmann::json reply = {{"retCode", 1}, {"data", {{"uid", options.loginUid}}}};
            res.set_content(reply.dump(), "application/json");
        });
        server.Get(".*",
                   [this](const httplib::Request& req, httplib::Response& res) { ServeFile(req, res); });
        if (options.logRequests) {
            server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
                requestStart = std::chrono::steady_clock::now();
                return httplib::Server::HandlerResponse::Unhandled;
            });
            server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStart)
                        .count();
                const std::size_t bytes = res.body.empty() ? res.content_length_ : res.body.size();
                std::fprintf(stderr, "%s %s %d %zu bytes %.1f ms\n", req.method.c_str(), req.path.c_str(),
                             res.status, bytes, ms);
            });
        }
        // Connections are kept for the next request, as a static web server keeps them: a new
        // connection per bundle made every download pay for a connect and a slow start. An idle
        // connection is closed after a second (the shortest wait the server knows; with none it
        // would close a fresh connection whose request is a moment late), so stopping waits at
        // most that long for it.
        server.set_keep_alive_max_count(1000);
        server.set_keep_alive_timeout(1);
        server.set_tcp_nodelay(true);
        server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    }
};

UpdateServer::UpdateServer(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->mounts.emplace_back("/", impl_->options.root);
    // A connection holds a thread while it is kept alive. The client opens twenty at once at
    // start-up and keeps them: with fewer threads the rest wait in the queue for a second or more.
    // And a connection reused for a whole update, not closed after five requests.
    impl_->server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    impl_->server.set_keep_alive_max_count(1000);
    impl_->Install();
}

UpdateServer::~UpdateServer() {
    Stop();
}

void UpdateServer::Mount(std::string prefix, fs::path folder) {
    std::lock_guard lock(impl_->mutex);
    impl_->mounts.insert(impl_->mounts.begin(), {std::move(prefix), std::move(folder)});
}

void UpdateServer::SetFault(std::string path, Fault fault) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults[std::move(path)] = fault;
}

void UpdateServer::ClearFault(const std::string& path) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.erase(path);
}

void UpdateServer::ClearFaults() {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
}

bool UpdateServer::Start() {
    if (impl_->thread.joinable()) return true;
    auto& o = impl_->options;
    HoldPortAlone(impl_->server);
    impl_->port = o.port > 0 ? (impl_->server.bind_to_port(o.host, o.port) ? o.port : -1)
                             : impl_->server.bind_to_any_port(o.host);
    if (impl_->port <= 0) return false;
    WidenListenQueue(impl_->port);
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    // A stop before the loop runs would be missed and the join would wait forever.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!impl_->server.is_running() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void UpdateServer::Stop() {
    {
        std::lock_guard lock(impl_->mutex);
        // Set under the mutex so that a response about to wait cannot miss the signal. This
        // precedes the join, which would otherwise hang on a stall without a time limit.
        impl_->stopping = true;
    }
    impl_->stopped.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

int UpdateServer::Port() const {
    return impl_->port;
}

std::string UpdateServer::BaseUrl() const {
    return fmt::format("http://{0}:{1}", impl_->options.host, impl_->port);
}

std::vector<CollectorRecord> UpdateServer::Records() const {
    std::lock_guard lock(impl_->mutex);
    // Returns a copy, so the caller can walk it while requests keep arriving.
    return impl_->records;
}

std::vector<std::string> UpdateServer::Served() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->served;
}

}  // namespace vordev
