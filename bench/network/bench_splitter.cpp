// The frame splitter over a stream of mixed frame sizes, read in 8192-byte pieces as the receive
// thread reads them, each packet copied into the locked queue as the receive thread does, against
// the plain loop anyone would write for the same work: a buffer the reads are appended to, frames
// cut off its front by their length and copied into the same kind of queue. memcpy of the same
// pieces is shown beside them.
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

// The baseline: reads appended to a buffer, whole frames taken off its front.
void BM_PlainLoopIntoQueue(benchmark::State& state) {
    const auto& stream = Stream();
    std::mutex mutex;
    std::deque<std::vector<std::uint8_t>> queue;
    std::vector<std::uint8_t> pending;
    pending.reserve(1 << 17);
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += kReadSize) {
            const std::size_t n = std::min(kReadSize, stream.size() - at);
            pending.insert(pending.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                           stream.begin() + static_cast<std::ptrdiff_t>(at + n));
            std::size_t used = 0;
            while (pending.size() - used >= 2) {
                const std::size_t len = pending[used] | (std::size_t(pending[used + 1]) << 8);
                if (pending.size() - used - 2 < len) break;
                const auto* body = pending.data() + used + 2;
                std::vector<std::uint8_t> packet(body, body + len);
                {
                    std::lock_guard lock(mutex);
                    queue.push_back(std::move(packet));
                }
                used += 2 + len;
            }
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
        }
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

}  // namespace

BENCHMARK(BM_FrameSplitter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameSplitterIntoQueue)->Unit(benchmark::kMillisecond)->Apply(bench::Trials);
BENCHMARK(BM_PlainLoopIntoQueue)->Unit(benchmark::kMillisecond)->Apply(bench::Trials);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintRatio("frame splitter into the queue / a plain loop doing the same copies",
                      reporter.Ratio("BM_FrameSplitterIntoQueue", "BM_PlainLoopIntoQueue"),
                      bench::AtMost(1.2));
    benchmark::Shutdown();
    return 0;
}
