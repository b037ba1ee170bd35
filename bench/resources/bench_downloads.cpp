// Start-up downloads, 200 bundles of 64 KB and 20 of 4 MB, fetched by the update flow (twenty at
// once, digests checked, files written aside and renamed) in the real frame loop, against curl
// fetching the same files with twenty parallel transfers, in the same run from the same local
// server.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchRatio.hpp"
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
    explicit FileServer(std::map<std::string, std::string> files) : files_(std::move(files)) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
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
    ~FileServer() {
        stopping_ = true;
        shutdown(listen_, SHUT_RDWR);
        close(listen_);
        thread_.join();
    }
    void Put(const std::string& path, std::string body) {
        std::lock_guard lock(mutex_);
        files_[path] = std::move(body);
    }
    std::string Url(const std::string& path) const {
        return fmt::format("http://127.0.0.1:{0}{1}", port_, path);
    }

  private:
    void Accept() {
        while (!stopping_) {
            int fd = accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            std::thread([this, fd] { Serve(fd); }).detach();
        }
    }
    void Serve(int fd) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        std::size_t start = request.find(' ') + 1;
        std::string path = request.substr(start, request.find_first_of(" ?", start) - start);
        std::unique_lock lock(mutex_);
        auto it = files_.find(path);
        std::string reply =
            it == files_.end()
                ? std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                : fmt::format("HTTP/1.1 200 OK\r\nContent-Length: {0}\r\nConnection: close\r\n\r\n",
                              it->second.size()) +
                      it->second;
        lock.unlock();
        std::size_t sent = 0;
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

// The two shapes of start-up downloads: many small bundles, and a few large ones.
struct Shape {
    int count;
    std::size_t size;
};
constexpr Shape kShapes[] = {{200, 64 * 1024}, {20, 4 * 1024 * 1024}};
constexpr double kGoal = 1.1;

struct Fixture {
    Shape shape;
    fs::path dir;
    std::unique_ptr<FileServer> server;
    fs::path curlConfig;

    explicit Fixture(Shape s) : shape(s) {
        dir = fs::temp_directory_path() / fmt::format("vorbench-dl-{0}-{1}", getpid(), s.count);
        std::map<std::string, std::string> files;
        std::mt19937 random(7);
        std::string xml = "<root url=\"MIRROR\">\n";
        for (int i = 0; i < s.count; ++i) {
            std::string body(s.size, '\0');
            for (char& c : body) c = static_cast<char>(random());
            std::string name = fmt::format("ui_bench{0:03}", i);
            xml += fmt::format("<file name=\"{0}\" type=\"ui\" md5=\"{1}\" size=\"{2}\" ver=\"1\"/>\n", name,
                               UpdateContext::GetStreamMd5(
                                   {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()}),
                               body.size());
            files["/m1/" + name] = std::move(body);
        }
        server = std::make_unique<FileServer>(std::move(files));
        // The mirror's address is known once the server has its port.
        xml.replace(xml.find("MIRROR"), 6, server->Url("/m1/"));
        server->Put("/version.xml", xml + "</root>\n");
        fs::create_directories(dir / "curl");
        curlConfig = dir / "curl.txt";
        std::ofstream list(curlConfig);
        for (int i = 0; i < s.count; ++i) {
            std::string name = fmt::format("ui_bench{0:03}", i);
            list << "url = \"" << server->Url("/m1/" + name) << "\"\noutput = \""
                 << (dir / "curl" / name).string() << "\"\n";
        }
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string LastName() const { return fmt::format("ui_bench{0:03}", shape.count - 1); }
};

Fixture& TheFixture(std::size_t shape) {
    static std::map<std::size_t, std::unique_ptr<Fixture>> fixtures;
    auto& f = fixtures[shape];
    if (!f) f = std::make_unique<Fixture>(kShapes[shape]);
    return *f;
}

double curlSeconds[std::size(kShapes)] = {};

void BM_CurlParallel20(benchmark::State& state) {
    auto shape = static_cast<std::size_t>(state.range(0));
    auto& f = TheFixture(shape);
    std::string command =
        "curl --parallel --parallel-max 20 -s --no-progress-meter -K '" + f.curlConfig.string() + "'";
    double seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    curlSeconds[shape] = seconds / double(state.iterations());
    state.SetLabel(fmt::format("{0} x {1} KB", f.shape.count, f.shape.size / 1024));
}

// The client as it runs: the real frame loop at 30 frames a second, sleeping between frames.
// Timed from the start of the frame in which the download queue began to the hand-over, so that
// the check's own pauses before it are left out.
void BM_StartupDownloads(benchmark::State& state) {
    auto shape = static_cast<std::size_t>(state.range(0));
    auto& f = TheFixture(shape);
    eng::Debug::SetConsoleEnabled(false);
    double seconds = 0;
    for (auto _ : state) {
        fs::path data = f.dir / "data";
        std::error_code ec;
        fs::remove_all(data, ec);
        fs::create_directories(data);
        eng::Engine::Reset();
        eng::Application::Reset();
        eng::Application::targetFrameRate = 30;
        eng::Engine::Instance().UseRealClock();
        eng::Application::appDir = f.dir / "app";
        eng::Application::dataDir = data;
        HotResManager::Reset();
        UpdateContext ctx;
        ctx.versionUrl = [&](int) { return UpdateContext::WithTimeSuffix(f.server->Url("/version.xml")); };
        std::optional<Clock::time_point> queueStart, handOver;
        ctx.hooks.Go = [&] {
            handOver = Clock::now();
            eng::Application::Quit(0);
        };
        // Files may start the moment they are queued: timed from the start of that frame.
        Clock::time_point frameStart;
        eng::Engine::Instance().AddSystem(eng::FramePhase::FrameStart, [&] { frameStart = Clock::now(); });
        eng::Engine::Instance().AddSystem(eng::FramePhase::FrameEnd, [&] {
            if (!queueStart && ctx.GetDownloadQueueStatus()) queueStart = frameStart;
        });
        eng::RoutineScheduler::Instance().Start(nullptr, ctx.LoadVersionRemote());
        eng::Engine::Instance().Run({.timeLimit = 120});
        if (!handOver || !queueStart || !fs::exists(data / f.LastName())) {
            state.SkipWithError("downloads did not finish");
            break;
        }
        seconds += std::chrono::duration<double>(*handOver - *queueStart).count();
        state.SetIterationTime(std::chrono::duration<double>(*handOver - *queueStart).count());
    }
    eng::Engine::Reset();
    eng::Application::Reset();
    eng::Debug::SetConsoleEnabled(true);
    if (curlSeconds[shape] > 0 && state.iterations() > 0) {
        double ratio = seconds / double(state.iterations()) / curlSeconds[shape];
        state.counters["vs_curl"] = ratio;
        state.counters["goal"] = kGoal;
        state.SetLabel(fmt::format("{0} x {1} KB: {2:.2f}x curl (goal <= {3}x){4}", f.shape.count,
                                   f.shape.size / 1024, ratio, kGoal, ratio <= kGoal ? "" : " MISSED"));
        bench::PrintRatio(fmt::format("{0} x {1} KB at start, real time / curl --parallel", f.shape.count,
                                      f.shape.size / 1024),
                          ratio, bench::AtMost(kGoal));
    }
}

// The baselines run first so that the others can report their ratio to them.
BENCHMARK(BM_CurlParallel20)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_StartupDownloads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
