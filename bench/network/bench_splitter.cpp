// The frame splitter over a stream of mixed frame sizes, read in 8192-byte pieces as the receive
// thread reads them, against memcpy of the same pieces. The fraction of memcpy's bandwidth is
// printed at the end (the goal is at least a third).
//
// The drain of the packet queue into script handlers needs the script host and is measured with it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "bench/support/BenchRatio.hpp"
#include "src/network/FrameSplitter.hpp"

namespace {

constexpr std::size_t kReadSize = 8192;

// About 8 MB of frames: half small (9-64 bytes, movement and combat), most of the rest up to
// 1 KB, one in ten up to 16 KB (bag and scene lists).
const std::vector<std::uint8_t>& Stream() {
    static const std::vector<std::uint8_t> stream = [] {
        std::mt19937 random(42);
        std::vector<std::uint8_t> s;
        s.reserve(9u << 20);
        while (s.size() < (8u << 20)) {
            const int kind = static_cast<int>(random() % 10);
            std::size_t len = kind < 5   ? 9 + random() % 56
                              : kind < 9 ? 64 + random() % 960
                                         : 1024 + random() % 15360;
            s.push_back(static_cast<std::uint8_t>(len & 0xFF));
            s.push_back(static_cast<std::uint8_t>(len >> 8));
            for (std::size_t i = 0; i < len; ++i) s.push_back(static_cast<std::uint8_t>(random()));
        }
        return s;
    }();
    return stream;
}

double splitNs = 0, memcpyNs = 0;

void BM_FrameSplitter(benchmark::State& state) {
    const auto& stream = Stream();
    network::FrameSplitter splitter;
    std::size_t packets = 0, bytes = 0;
    network::FrameSplitter::Sink sink = [&](std::span<const std::uint8_t> p) {
        ++packets;
        bytes += p.size();
        benchmark::DoNotOptimize(p.data());
    };
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += kReadSize)
            splitter.Feed(std::span(stream).subspan(at, std::min(kReadSize, stream.size() - at)), sink);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    state.counters["packets"] = static_cast<double>(packets) / static_cast<double>(state.iterations());
}

// What the receive thread does with each packet: an exact-size copy into the locked queue.
void BM_FrameSplitterIntoQueue(benchmark::State& state) {
    const auto& stream = Stream();
    network::FrameSplitter splitter;
    std::mutex mutex;
    std::deque<std::vector<std::uint8_t>> queue;
    network::FrameSplitter::Sink sink = [&](std::span<const std::uint8_t> p) {
        std::vector<std::uint8_t> packet(p.begin(), p.end());
        std::lock_guard lock(mutex);
        queue.push_back(std::move(packet));
    };
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += kReadSize)
            splitter.Feed(std::span(stream).subspan(at, std::min(kReadSize, stream.size() - at)), sink);
        state.PauseTiming();
        queue.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

void BM_Memcpy(benchmark::State& state) {
    const auto& stream = Stream();
    std::vector<std::uint8_t> buffer(kReadSize);
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += kReadSize) {
            std::memcpy(buffer.data(), stream.data() + at, std::min(kReadSize, stream.size() - at));
            benchmark::DoNotOptimize(buffer.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With repetitions, the mean stands for the runs.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
            const std::string& name = run.run_name.function_name;
            if (name == "BM_FrameSplitter") splitNs = run.GetAdjustedRealTime();
            if (name == "BM_Memcpy") memcpyNs = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_FrameSplitter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameSplitterIntoQueue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintRatio("frame splitter / memcpy bandwidth on the same reads",
                      splitNs > 0 ? memcpyNs / splitNs : NAN, bench::AtLeast(0.33));
    benchmark::Shutdown();
    return 0;
}
