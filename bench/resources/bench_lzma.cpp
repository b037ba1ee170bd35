// Decoding a compressed bundle of about 20 MB through ZIPWrapper against the xz tool on the same
// file, measured in the same run; "vs_xz" is our time over the tool's (1.0 = as fast, target <= 1.1).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/support/BenchRatio.hpp"
#include "src/resources/LzmaAlone.hpp"
#include "src/resources/ZIPWrapper.hpp"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// Mixed content like a real bundle: script-like text, numeric tables and incompressible blocks
/// (already-compressed textures and sounds).
std::vector<std::uint8_t> BundleLikeData(std::size_t size) {
    static const char* const kWords[] = {"local ",      "function ",
                                         "end\n",       "return ",
                                         "self.",       "skill_id = ",
                                         "if ",         "then ",
                                         "monster ",    "nil",
                                         "{ x = 1 }\n", "GameObject",
                                         "transform",   "AvartarStateManager",
                                         "-- damage\n", "    "};
    // The seed is a constant, so repeated runs of one build pack the same bytes and their figures
    // can be compared.
    std::mt19937 random(20240611);
    std::vector<std::uint8_t> data;
    data.reserve(size);
    while (data.size() < size) {
        // Of eight equally likely draws, one gives a random block, one a table row and six give
        // text. A block averages about 1,023 bytes, a row 12 and a run of 16 words 123, so random
        // blocks make up about 1,023 of every 1,773 bytes. That share is what keeps the packed
        // file large.
        switch (random() % 8) {
            case 0: {  // incompressible block
                std::size_t n = 512 + random() % 1024;
                // The size is tested for each byte as well as in the outer loop, so the last piece
                // is cut short and the result is exactly size bytes long.
                for (std::size_t i = 0; i < n && data.size() < size; ++i)
                    data.push_back(std::uint8_t(random()));
                break;
            }
            case 2: {  // table row of numbers
                std::string row = std::to_string(random() % 100000) + "," + std::to_string(random() % 1000) +
                                  "," + std::to_string(random() % 7) + "\n";
                for (char c : row)
                    if (data.size() < size) data.push_back(std::uint8_t(c));
                break;
            }
            default: {
                for (int w = 0; w < 16; ++w)
                    for (const char* c = kWords[random() % std::size(kWords)]; *c && data.size() < size; ++c)
                        data.push_back(std::uint8_t(*c));
            }
        }
    }
    return data;
}

// Holds what the benchmarks share: the packed data on disk and in memory, and a single output path
// that each decode writes again. Everything on disk sits in one temporary directory, which the
// destructor removes.
struct Fixture {
    fs::path dir;
    fs::path packed;
    fs::path outFile;
    std::vector<std::uint8_t> packedBytes;
    std::size_t plainSize = 0;

    Fixture() {
        // mkdtemp replaces the six X characters in place, so it needs a writable string that ends
        // in them.
        std::string pattern = (fs::temp_directory_path() / "bench-lzma-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        fs::path plain = dir / "plain";
        packed = dir / "bundle.zip";
        outFile = dir / "out";
        auto data = BundleLikeData(32u << 20);
        plainSize = data.size();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before EncodeFile is given the path.
        std::ofstream(plain, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        if (!LzmaAlone::EncodeFile(plain, packed)) std::abort();
        std::ifstream in(packed, std::ios::binary);
        // istreambuf_iterator takes raw characters without skipping whitespace, which binary data
        // needs; the empty braces are its end-of-stream value.
        packedBytes.assign(std::istreambuf_iterator<char>(in), {});
        std::fprintf(stderr, "bundle: %zu bytes packed, %zu plain\n", packedBytes.size(), plainSize);
    }
    ~Fixture() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

// Built on the first call and kept until the process exits. Benchmarks call this above their
// loops, so generating and packing 32 MiB stays out of the measured time.
Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

// Stays 0 until BM_XzTool has run, for example when a filter selects only the other benchmarks;
// Report then leaves the ratio out.
double xzSecondsPerDecode = 0;
std::map<std::string, double> vsXz;  // the last run of each decoder, printed at the end

// Takes the seconds summed over all iterations. With xz at 0.60 s per decode, 6.3 s over 10
// iterations is 0.63 s each and a vs_xz of 1.05. The baseline passes a null label, so it gets the
// counter but no line in the closing table.
void Report(benchmark::State& state, const char* what, double seconds) {
    auto& f = TheFixture();
    // Throughput counts decompressed bytes, not packed ones.
    state.SetBytesProcessed(std::int64_t(state.iterations() * f.plainSize));
    double perDecode = seconds / double(state.iterations());
    if (xzSecondsPerDecode > 0) {
        state.counters["vs_xz"] = perDecode / xzSecondsPerDecode;
        // The library may call a benchmark several times while it settles on an iteration count;
        // assigning by label keeps the latest ratio.
        if (what) vsXz[what] = perDecode / xzSecondsPerDecode;
    }
}

void BM_XzTool(benchmark::State& state) {
    auto& f = TheFixture();
    // The shell and the start of the xz process count towards the tool's time. The format is named
    // explicitly because the bundle is a bare .lzma stream, whatever its extension says.
    std::string command = "xz --format=lzma -d -c '" + f.packed.string() + "' > '" + f.outFile.string() + "'";
    double seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("xz failed");
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Must be set before Report, which divides by it.
    xzSecondsPerDecode = seconds / double(state.iterations());
    Report(state, nullptr, seconds);
}

void BM_DecompressFileLZMA(benchmark::State& state) {
    auto& f = TheFixture();
    double seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!ZIPWrapper::DecompressFileLZMA(f.packed.string(), f.outFile.string()))
            state.SkipWithError("decode");
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    Report(state, "LZMA file to file", seconds);
}

void BM_DecompressFileLZMABytes(benchmark::State& state) {
    auto& f = TheFixture();
    double seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        // The packed bytes are already in memory, so this time has no read of the bundle in it,
        // unlike the file-to-file case.
        if (!ZIPWrapper::DecompressFileLZMABytes(f.packedBytes, f.outFile.string()))
            state.SkipWithError("decode");
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    Report(state, "LZMA bytes in memory", seconds);
}

/// The background thread, as the download queue uses it: copy of the bytes handed over, wait.
void BM_AsyncDecode(benchmark::State& state) {
    auto& f = TheFixture();
    ZIPWrapper::Reset();
    ZIPWrapper::SetSleepInterval(1);
    double seconds = 0;
    int n = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto wait =
            ZIPWrapper::BeginAsyncDecode("bundle" + std::to_string(n++), f.packedBytes, f.outFile.string());
        // The two-minute limit turns a decode that hangs into a reported error, and Succeeded is
        // asked only once the wait has ended in time.
        if (!wait.WaitFor(std::chrono::minutes(2)) || !wait.Succeeded()) state.SkipWithError("decode");
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    ZIPWrapper::Reset();
    Report(state, "LZMA on the decoder thread", seconds);
}

// The baseline runs first so that the others can report their ratio to it.
BENCHMARK(BM_XzTool)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
// Wall time is used because work done in the xz process or on a decoder thread would not show in
// the CPU time of the benchmark's own thread.
BENCHMARK(BM_DecompressFileLZMA)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_DecompressFileLZMABytes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_AsyncDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Lines come out in label order, and there are none if the baseline did not run.
    for (const auto& [what, ratio] : vsXz) bench::PrintRatio(what + " / xz -d", ratio, bench::AtMost(1.1));
    benchmark::Shutdown();
    return 0;
}
