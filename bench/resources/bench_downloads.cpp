// Start-up downloads, 200 bundles of 64 KB and 20 of 4 MB, fetched by the update flow (twenty at
// once, digests checked, files written aside, flushed to disk and renamed) in the real frame loop,
// against libcurl's multi interface in the same process doing the same: twenty transfers at once,
// each file written aside while its MD5 is worked out, flushed to disk, checked and renamed. Both
// are timed on the wall clock from the start of the transfers to the last file in place, in the
// same run from the same local server. Then the whole check a player waits for when nothing is
// new: its two half-second pauses and the frames around them.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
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
    std::vector<std::string> md5s;

    explicit Fixture(Shape s) : shape(s) {
        dir = fs::temp_directory_path() / fmt::format("vorbench-dl-{0}-{1}", getpid(), s.count);
        std::map<std::string, std::string> files;
        std::mt19937 random(7);
        std::string xml = "<root url=\"MIRROR\">\n";
        for (int i = 0; i < s.count; ++i) {
            std::string body(s.size, '\0');
            for (char& c : body) c = static_cast<char>(random());
            std::string name = fmt::format("ui_bench{0:03}", i);
            md5s.push_back(UpdateContext::GetStreamMd5(
                {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()}));
            xml += fmt::format("<file name=\"{0}\" type=\"ui\" md5=\"{1}\" size=\"{2}\" ver=\"1\"/>\n", name,
                               md5s.back(), body.size());
            files["/m1/" + name] = std::move(body);
        }
        server = std::make_unique<FileServer>(std::move(files));
        // The mirror's address is known once the server has its port.
        xml.replace(xml.find("MIRROR"), 6, server->Url("/m1/"));
        server->Put("/version.xml", xml + "</root>\n");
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

// One transfer of the baseline: written aside as it arrives, its digest worked out on the way.
struct MultiFile {
    CURL* easy = nullptr;
    std::FILE* out = nullptr;
    EVP_MD_CTX* md5 = nullptr;
    fs::path temp, target;
    std::string expected;
    std::string url;
};

std::size_t WriteAside(char* data, std::size_t size, std::size_t count, void* self) {
    auto* f = static_cast<MultiFile*>(self);
    const std::size_t n = size * count;
    EVP_DigestUpdate(f->md5, data, n);
    return std::fwrite(data, 1, n, f->out);
}

std::string HexOf(const unsigned char* digest, unsigned size) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < size; ++i) (out += hex[digest[i] >> 4]) += hex[digest[i] & 15];
    return out;
}

// Every file of the shape with libcurl's multi interface, twenty at once; false when one failed.
bool FetchWithMulti(Fixture& f, const fs::path& into) {
    std::error_code ec;
    fs::remove_all(into, ec);
    fs::create_directories(into);
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, 20L);
    std::vector<MultiFile> files(static_cast<std::size_t>(f.shape.count));
    for (int i = 0; i < f.shape.count; ++i) {
        MultiFile& m = files[static_cast<std::size_t>(i)];
        const std::string name = fmt::format("ui_bench{0:03}", i);
        m.target = into / name;
        m.temp = into / (name + ".part");
        m.expected = f.md5s[static_cast<std::size_t>(i)];
        m.url = f.server->Url("/m1/" + name);
        m.out = std::fopen(m.temp.c_str(), "wb");
        m.md5 = EVP_MD_CTX_new();
        EVP_DigestInit_ex(m.md5, EVP_md5(), nullptr);
        m.easy = curl_easy_init();
        curl_easy_setopt(m.easy, CURLOPT_URL, m.url.c_str());
        curl_easy_setopt(m.easy, CURLOPT_WRITEFUNCTION, &WriteAside);
        curl_easy_setopt(m.easy, CURLOPT_WRITEDATA, &m);
        curl_easy_setopt(m.easy, CURLOPT_PRIVATE, &m);
        curl_multi_add_handle(multi, m.easy);
    }
    bool ok = true;
    std::vector<std::future<bool>> finishing;
    int running = 1;
    while (running > 0) {
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            MultiFile* m = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &m);
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned size = 0;
            EVP_DigestFinal_ex(m->md5, digest, &size);
            if (msg->data.result != CURLE_OK || HexOf(digest, size) != m->expected) ok = false;
            curl_multi_remove_handle(multi, msg->easy_handle);
            // The wait for the disk on a thread of its own, so that the transfers never wait on it.
            std::FILE* out = std::exchange(m->out, nullptr);
            finishing.push_back(std::async(std::launch::async, [out, m] {
                const bool flushed = std::fflush(out) == 0 && ::fsync(fileno(out)) == 0;
                std::fclose(out);
                std::error_code renamed;
                fs::rename(m->temp, m->target, renamed);
                return flushed && !renamed;
            }));
        }
        if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    for (auto& done : finishing) ok = done.get() && ok;
    for (MultiFile& m : files) {
        if (m.out) std::fclose(m.out);
        EVP_MD_CTX_free(m.md5);
        curl_easy_cleanup(m.easy);
    }
    curl_multi_cleanup(multi);
    return ok;
}

void BM_LibcurlMulti20(benchmark::State& state) {
    auto shape = static_cast<std::size_t>(state.range(0));
    auto& f = TheFixture(shape);
    double seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!FetchWithMulti(f, f.dir / "multi")) state.SkipWithError("a transfer failed");
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        seconds += s;
        state.SetIterationTime(s);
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
        bench::PrintRatio(fmt::format("{0} x {1} KB at start, real time / libcurl multi doing the same",
                                      f.shape.count, f.shape.size / 1024),
                          ratio, bench::AtMost(kGoal));
    }
}

// The update check when the device holds every file already: from its start to the hand-over,
// in the real frame loop at 30 frames a second. What is left after its two half-second pauses,
// counted in frames.
void BM_CheckWithNothingToFetch(benchmark::State& state) {
    auto& f = TheFixture(0);
    eng::Debug::SetConsoleEnabled(false);
    const fs::path data = f.dir / "uptodate";
    std::error_code ec;
    fs::remove_all(data, ec);
    fs::create_directories(data);
    std::vector<double> frames;
    for (auto _ : state) {
        // The first run fetches everything; the five after it find nothing new.
        for (int run = 0; run < 6; ++run) {
            eng::Engine::Reset();
            eng::Application::Reset();
            eng::Application::targetFrameRate = 30;
            eng::Engine::Instance().UseRealClock();
            eng::Application::appDir = f.dir / "app";
            eng::Application::dataDir = data;
            HotResManager::Reset();
            UpdateContext ctx;
            ctx.versionUrl = [&](int) {
                return UpdateContext::WithTimeSuffix(f.server->Url("/version.xml"));
            };
            std::optional<Clock::time_point> handOver;
            ctx.hooks.Go = [&] {
                handOver = Clock::now();
                eng::Application::Quit(0);
            };
            const auto start = Clock::now();
            eng::RoutineScheduler::Instance().Start(nullptr, ctx.LoadVersionRemote());
            eng::Engine::Instance().Run({.timeLimit = 120});
            if (!handOver) {
                state.SkipWithError("the check did not hand over");
                break;
            }
            if (run > 0)
                frames.push_back((std::chrono::duration<double>(*handOver - start).count() - 1.0) * 30);
        }
    }
    eng::Engine::Reset();
    eng::Application::Reset();
    eng::Debug::SetConsoleEnabled(true);
    bench::PrintRatio("update check with nothing to fetch: frames beyond its two 0.5 s waits",
                      bench::SpreadOf(frames), bench::AtMost(3));
}

// The baselines run first so that the others can report their ratio to them.
BENCHMARK(BM_LibcurlMulti20)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_StartupDownloads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CheckWithNothingToFetch)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
