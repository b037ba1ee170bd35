// Serving a published tree: vordev's update server against nginx (the static server it stands in
// for), both on loopback, fetching 200 bundles of 64 KB the way the client does (one libcurl
// handle, connections reused). nginx is the baseline when installed; the ratio is printed.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "bench/support/BenchRatio.hpp"
#include "tools/vordev/update/UpdateServer.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 200;
// One pass over the tree is 200 x 65,536 = 13,107,200 bytes.
constexpr std::size_t kSize = 64 * 1024;

// Creates the files m1/b0 to m1/b199 on the first call and returns the same path afterwards. The
// process id in the name keeps two simultaneous runs apart, and the fixed seed gives both servers
// and successive runs the same content.
fs::path Tree() {
    static const fs::path tree = [] {
        fs::path dir = fs::temp_directory_path() / fmt::format("vorbench-tree-{0}", ::getpid());
        fs::create_directories(dir / "m1");
        std::mt19937 random(7);
        std::string bytes(kSize, '\0');
        for (int i = 0; i < kFiles; ++i) {
            for (char& c : bytes) c = static_cast<char>(random());
            std::ofstream(dir / "m1" / fmt::format("b{0}", i), std::ios::binary) << bytes;
        }
        return dir;
    }();
    return tree;
}

// A libcurl write callback that counts the bytes and drops them. It has to return the full size it
// was given, since libcurl takes any other value as a write error and aborts the transfer.
std::size_t Discard(char*, std::size_t size, std::size_t count, void* total) {
    *static_cast<std::size_t*>(total) += size * count;
    return size * count;
}

/// Fetches every file once; the bytes received.
std::size_t FetchAll(CURL* curl, const std::string& base) {
    std::size_t total = 0;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    // The counter is a local, so the handle's pointer to it is good only during this call; that is
    // why the option is set again on each pass.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &total);
    for (int i = 0; i < kFiles; ++i) {
        std::string url = fmt::format("{0}/m1/b{1}", base, i);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // The result code is not looked at here; Run compares the byte total instead.
        curl_easy_perform(curl);
    }
    return total;
}

// One handle serves all the iterations, so connections stay open between files and between passes.
// Three iterations, for example, must add up to 3 x 13,107,200 = 39,321,600 bytes, or the run is
// marked as an error.
void Run(benchmark::State& state, const std::string& base) {
    CURL* curl = curl_easy_init();
    std::size_t bytes = 0;
    for (auto _ : state) bytes += FetchAll(curl, base);
    curl_easy_cleanup(curl);
    if (bytes != state.iterations() * kFiles * kSize) state.SkipWithError("short reads");
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_Vordev(benchmark::State& state) {
    // The server is started before Run enters its timed loop, so start-up is not measured.
    vordev::UpdateServer server({.root = Tree()});
    if (!server.Start()) return state.SkipWithError("vordev cannot listen");
    Run(state, server.BaseUrl());
}

// nginx serving the tree on loopback, from construction to destruction.
class Nginx {
  public:
    Nginx() {
        // Without the binary, pid_ stays -1 and Running returns false, which callers check before
        // using the URL.
        if (!fs::exists("/usr/sbin/nginx")) return;
        dir_ = Tree().parent_path() / fmt::format("vorbench-nginx-{0}", ::getpid());
        fs::create_directories(dir_ / "temp");
        // Derives a port between 20000 and 39999 from the process id: 12345 gives 32345 and 45000
        // gives 25000.
        port_ = 20000 + ::getpid() % 20000;
        const fs::path& dir = dir_;
        const int port = port_;
        // Doubled braces are fmt's escape for literal ones. Turning off the daemon and master
        // modes keeps nginx in the forked process itself, so pid_ is the one process to signal and
        // wait for. The log, pid and temp paths all point into dir_, so nothing has to be written
        // to system directories.
        std::ofstream(dir / "nginx.conf") << fmt::format(
            "daemon off; master_process off; worker_processes 1; pid {0}/nginx.pid; error_log "
            "{0}/error.log;\n"
            "events {{ worker_connections 64; }}\n"
            "http {{ access_log off; client_body_temp_path {0}/temp/b; proxy_temp_path {0}/temp/p;\n"
            "  fastcgi_temp_path {0}/temp/f; uwsgi_temp_path {0}/temp/u; scgi_temp_path {0}/temp/s;\n"
            "  server {{ listen 127.0.0.1:{1}; root {2}; }} }}\n",
            dir.string(), port, Tree().string());
        pid_ = ::fork();
        // The child becomes nginx. If exec fails, _exit ends it without running the exit handlers
        // or flushing the stdio buffers it inherited from the parent.
        if (pid_ == 0) {
            ::execl("/usr/sbin/nginx", "nginx", "-p", dir.c_str(), "-c", (dir / "nginx.conf").c_str(), "-e",
                    (dir / "error.log").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Gives nginx time to open its port before the first request.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ~Nginx() {
        // Waiting for the process to end comes before the directory is deleted, and it frees the
        // port, which the next Nginx object in this process will use again.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    bool Running() const { return pid_ > 0; }
    std::string BaseUrl() const { return fmt::format("http://127.0.0.1:{0}", port_); }

  private:
    fs::path dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

void BM_Nginx(benchmark::State& state) {
    Nginx nginx;
    if (!nginx.Running()) return state.SkipWithError("nginx is not installed");
    Run(state, nginx.BaseUrl());
}

// The client's pattern at start-up: 20 transfers at once on one multi handle whose connections
// are kept between rounds. Seconds each round took, fetching 20 different bundles.
std::vector<double> ParallelRounds(const std::string& base, int rounds) {
    constexpr int kParallel = 20;
    CURLM* multi = curl_multi_init();
    std::vector<CURL*> easy(kParallel);
    // Sized once and never resized, because each easy handle keeps a pointer to its element.
    std::vector<std::size_t> got(kParallel);
    std::vector<std::string> urls(kParallel);
    for (int i = 0; i < kParallel; ++i) {
        easy[i] = curl_easy_init();
        curl_easy_setopt(easy[i], CURLOPT_WRITEFUNCTION, &Discard);
        curl_easy_setopt(easy[i], CURLOPT_WRITEDATA, &got[i]);
    }
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kParallel; ++i) {
            // Each round takes the next 20 files and wraps after 200: round 0 fetches b0 to b19,
            // round 9 b180 to b199, and round 10 starts again at b0.
            urls[i] = fmt::format("{0}/m1/b{1}", base, (r * kParallel + i) % kFiles);
            curl_easy_setopt(easy[i], CURLOPT_URL, urls[i].c_str());
            curl_multi_add_handle(multi, easy[i]);
        }
        // Starts above zero only to enter the loop; curl_multi_perform then overwrites it with the
        // number of unfinished transfers. The poll sleeps until there is activity, for at most 100
        // ms, and is skipped once nothing is left so that it adds no delay to the round.
        int running = kParallel;
        while (running > 0) {
            curl_multi_perform(multi, &running);
            if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
        // Finished handles must leave the multi handle before the next round can add them again;
        // the connections remain in its cache. Here running merely receives the count of queued
        // messages, and a null message ends the loop.
        while (CURLMsg* m = curl_multi_info_read(multi, &running)) {
            if (m->msg == CURLMSG_DONE) curl_multi_remove_handle(multi, m->easy_handle);
        }
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    for (CURL* e : easy) curl_easy_cleanup(e);
    curl_multi_cleanup(multi);
    return times;
}

// p99 of a few rounds by nearest rank: with 15 rounds, the slowest.
double P99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // For 15 values, 0.99 x 15 = 14.85 rounds up to rank 15, which is index 14, the largest. The
    // input must not be empty.
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(v.size())));
    return v[std::max<std::size_t>(rank, 1) - 1];
}

// Five trials of 15 rounds from each server, alternating; the ratio of the p99s of each trial.
void PrintParallelRatio() {
    // Both servers stay up for all trials and are measured in turn, so a change in machine load
    // tends to touch both sides of a ratio. Without nginx, no ratio line is printed.
    Nginx nginx;
    if (!nginx.Running()) return;
    vordev::UpdateServer server({.root = Tree()});
    if (!server.Start()) return;
    std::vector<double> ratios;
    for (int trial = 0; trial < 5; ++trial) {
        // Each call makes a new multi handle, so its first round also pays for connecting, and as
        // the p99 of 15 rounds is the slowest one, that cost can decide the figure.
        const double theirs = P99(ParallelRounds(nginx.BaseUrl(), 15));
        const double ours = P99(ParallelRounds(server.BaseUrl(), 15));
        ratios.push_back(ours / theirs);
        std::printf("20 at once, p99 of 15 rounds: vordev %.1f ms, nginx %.1f ms\n", ours * 1e3,
                    theirs * 1e3);
    }
    bench::PrintRatio("20 parallel transfers from vordev serve / nginx, p99 of 15 rounds",
                      bench::SpreadOf(ratios), bench::AtMost(2));
}

BENCHMARK(BM_Nginx)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Vordev)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

/// Prints the runs, then vordev's time as a ratio of nginx's.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // Matched by prefix because the library appends settings such as the minimum time to
            // the reported name.
            if (run.benchmark_name().starts_with("BM_Nginx")) nginx_ = run.GetAdjustedRealTime();
            if (run.benchmark_name().starts_with("BM_Vordev")) vordev_ = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // Runs after the last benchmark, so the order of the two does not matter. A server that
        // was skipped leaves its time at 0, and the ratio is then printed as nan.
        bench::PrintRatio(
            fmt::format("same downloads from vordev / nginx, {0} x {1} KB", kFiles, kSize / 1024),
            nginx_ > 0 && vordev_ > 0 ? vordev_ / nginx_ : NAN, bench::AtMost(1.5));
    }

  private:
    double nginx_ = 0, vordev_ = 0;
};

int main(int argc, char** argv) {
    // Called before any server or transfer starts, as libcurl's global set-up should precede other
    // use of the library.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintParallelRatio();
    benchmark::Shutdown();
    std::error_code ec;
    // The servers are locals of functions that have returned by now, so nothing is serving the
    // tree when it is deleted.
    fs::remove_all(Tree(), ec);
    curl_global_cleanup();
    return 0;
}
