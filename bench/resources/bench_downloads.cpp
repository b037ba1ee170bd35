// Start-up downloads: 200 bundles of 64 KB fetched by the update flow (twenty at once, digests
// checked, files written aside and renamed) against curl fetching the same files with twenty
// parallel transfers, in the same run from the same local server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "engine/core/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/device/Application.hpp"
#include "engine/web/WebRequest.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/resources/UpdateCheck.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBundles = 200;
constexpr std::size_t kSize = 64 * 1024;

// A small HTTP/1.0 file server: one thread per connection, the whole body in one go.
class FileServer {
public:
    // Once the constructor returns the server can be used: the port is known, so Url works, and
    // the socket is listening, so early connections queue until Accept takes them.
    explicit FileServer(std::map<std::string, std::string> files) : files_(std::move(files)) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // The zeroed address leaves the port at 0, which asks the system for any free one;
        // getsockname reads back the port it chose.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(listen_, 512);
        thread_ = std::thread([this] { Accept(); });
    }
    // The flag is set before the shutdown. That wakes the blocked accept with an error, and the
    // loop then sees the flag and ends, so join can return.
    ~FileServer() {
        stopping_ = true;
        shutdown(listen_, SHUT_RDWR);
        close(listen_);
        thread_.join();
    }
    // Adds a file while the server is running. The lock is needed because connection threads look
    // up the same map.
    void Put(const std::string& path, std::string body) {
        std::lock_guard lock(mutex_);
        files_[path] = std::move(body);
    }
    std::string Url(const std::string& path) const { return fmt::format("http://127.0.0.1:{0}{1}", port_, path); }

private:
    void Accept() {
        while (!stopping_) {
            int fd = accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            // Each connection gets a detached thread, which owns the descriptor and closes it when
            // the reply is done.
            std::thread([this, fd] { Serve(fd); }).detach();
        }
    }
    void Serve(int fd) {
        std::string request;
        char buffer[4096];
        // A request may arrive in pieces, so reading goes on to the blank line that ends the
        // headers, or until the peer closes.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        // The path runs from the first space to the next space or "?", so a query string does not
        // affect the lookup: "GET /version.xml?1 HTTP/1.1" gives "/version.xml". With no space at
        // all, npos + 1 wraps to 0 and the odd path simply gets a 404.
        std::size_t start = request.find(' ') + 1;
        std::string path = request.substr(start, request.find_first_of(" ?", start) - start);
        // Held while the body is copied into the reply and released before sending, so a slow
        // client does not hold up the others.
        std::unique_lock lock(mutex_);
        auto it = files_.find(path);
        std::string reply = it == files_.end()
                                ? std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                                : fmt::format("HTTP/1.1 200 OK\r\nContent-Length: {0}\r\nConnection: close\r\n\r\n",
                                              it->second.size()) + it->second;
        lock.unlock();
        std::size_t sent = 0;
        // write may take only part of the reply, so the rest is sent from where it stopped.
        while (sent < reply.size()) {
            ssize_t n = write(fd, reply.data() + sent, reply.size() - sent);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        close(fd);
    }

    std::mutex mutex_;
    std::map<std::string, std::string> files_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

struct Fixture {
    // The process id keeps two benchmark runs on one machine out of each other's files.
    fs::path dir = fs::temp_directory_path() / fmt::format("vorbench-dl-{0}", getpid());
    std::unique_ptr<FileServer> server;
    fs::path curlConfig;

    // Makes 200 random bodies, a version list with their digests and sizes, and a curl config
    // naming the same URLs, so both benchmarks fetch identical files.
    Fixture() {
        std::map<std::string, std::string> files;
        std::mt19937 random(7);
        std::string xml = "<root url=\"MIRROR\">\n";
        for (int i = 0; i < kBundles; ++i) {
            std::string body(kSize, '\0');
            for (char& c : body) c = static_cast<char>(random());
            std::string name = fmt::format("ui_bench{0:03}", i);
            // Digest and size have to be taken here, because the body is moved into the map
            // straight after.
            xml += fmt::format("<file name=\"{0}\" type=\"ui\" md5=\"{1}\" size=\"{2}\" ver=\"1\"/>\n", name,
                               UpdateContext::GetStreamMd5({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()}),
                               body.size());
            files["/m1/" + name] = std::move(body);
        }
        server = std::make_unique<FileServer>(std::move(files));
        // The mirror's address is known once the server has its port.
        xml.replace(xml.find("MIRROR"), 6, server->Url("/m1/"));
        // The list goes in after the server has started, since its root element holds a URL with
        // the port. The closing tag is added at this point.
        server->Put("/version.xml", xml + "</root>\n");
        fs::create_directories(dir / "curl");
        curlConfig = dir / "curl.txt";
        std::ofstream list(curlConfig);
        for (int i = 0; i < kBundles; ++i) {
            std::string name = fmt::format("ui_bench{0:03}", i);
            list << "url = \"" << server->Url("/m1/" + name) << "\"\noutput = \"" << (dir / "curl" / name).string()
                 << "\"\n";
        }
    }
    ~Fixture() {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

// Mean seconds per curl run, written by BM_CurlParallel20. It stays 0 if that did not run, and
// vs_curl is then not reported.
double curlSeconds = 0;

void BM_CurlParallel20(benchmark::State& state) {
    auto& f = TheFixture();
    std::string command = "curl --parallel --parallel-max 20 -s -K '" + f.curlConfig.string() + "'";
    double seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    curlSeconds = seconds / double(state.iterations());
}

// Each iteration sets up an empty data folder and a reset engine with the timer paused, then steps
// frames until the update flow calls Go or reports a failed check. The ratio uses its own clock,
// started after the setup.
void BM_StartupDownloads(benchmark::State& state) {
    auto& f = TheFixture();
    eng::Debug::SetConsoleEnabled(false);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::path data = f.dir / "data";
        std::error_code ec;
        // Bundles left by the iteration before would otherwise already be in place, and there
        // would be less to download.
        fs::remove_all(data, ec);
        fs::create_directories(data);
        eng::Engine::Reset();
        eng::Engine::Instance().UseManualClock(1.0 / 30);
        // Requests are polled at the start of each frame, so the Step loop below is what drives
        // the transfers.
        eng::Engine::Instance().AddSystem(eng::FramePhase::FrameStart, [] { eng::WebRequest::PollAll(); });
        eng::Application::appDir = f.dir / "app";
        eng::Application::dataDir = data;
        HotResManager::Reset();
        UpdateContext ctx;
        ctx.versionUrl = [&](int) { return UpdateContext::WithTimeSuffix(f.server->Url("/version.xml")); };
        // Captured by reference in the hook, like ctx in the routine, so both have to live until
        // the loop has finished.
        bool done = false;
        ctx.hooks.Go = [&] { done = true; };
        state.ResumeTiming();
        auto start = Clock::now();
        eng::RoutineScheduler::Instance().Start(nullptr, ctx.LoadVersionRemote());
        // The check's two half-second pauses are 30 frames of the manual clock; the rest is transfer.
        while (!done && !ctx.checkFailed) eng::Engine::Instance().Step();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        // Bundles are numbered from 000, so this is the last of the 200. Its presence shows that
        // files really landed in the data folder.
        if (!done || !fs::exists(data / "ui_bench199")) state.SkipWithError("downloads did not finish");
    }
    eng::Engine::Reset();
    eng::Debug::SetConsoleEnabled(true);
    // Mean time per run over curl's: 1.5 s against 1.2 s gives 1.25, and below 1 is faster than
    // curl.
    if (curlSeconds > 0) state.counters["vs_curl"] = seconds / double(state.iterations()) / curlSeconds;
}

// The baseline runs first so that the other can report its ratio to it.
BENCHMARK(BM_CurlParallel20)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
// Wall time is what counts here, since much of the work is waiting for the transfers.
BENCHMARK(BM_StartupDownloads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
