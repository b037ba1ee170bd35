// Loading and indexing the skill table against a bare decode of the same bytes.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "bench/support/BenchRatio.hpp"
#include "bench/support/SkillTable.hpp"
#include "src/config/SkillScheme.hpp"
#include "src/config/TableLog.hpp"
#include "src/config/TableSource.hpp"

namespace {

void BM_RawParse(benchmark::State& state) {
    const std::string& bytes = bench::SkillTableBytes(static_cast<int>(state.range(0)));
    // The parsed result goes through DoNotOptimize so that the compiler cannot drop the work being
    // timed.
    for (auto _ : state) benchmark::DoNotOptimize(bench::ArenaParse(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_RawParse)
    ->Arg(bench::kSkillRows)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::Trials);

// Times a full load per iteration, with a new scheme each time; its destruction falls inside the
// timed loop as well.
void BM_SkillSchemeLoad(benchmark::State& state) {
    const std::string& bytes = bench::SkillTableBytes(static_cast<int>(state.range(0)));
    config::SetTableLogWriter([](eng::LogType, std::string_view) {});
    // The table comes from memory, so no disk access is measured, but each call of the reader
    // returns a fresh copy of the bytes.
    config::TableSource::SetReader(
        [&bytes](std::string_view) -> std::optional<std::string> { return bytes; });
    for (auto _ : state) {
        SkillScheme skills;
        bool ok = skills.Load();
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(skills.GetItem(100007));
    }
    // The reader refers to this function's local reference, so it must be taken out before the
    // function returns.
    config::TableSource::Reset();
    config::SetTableLogWriter({});
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SkillSchemeLoad)
    ->Arg(bench::kSkillRows)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::Trials);

void BM_SkillSchemeGetItem(benchmark::State& state) {
    const std::string& bytes = bench::SkillTableBytes();
    config::SetTableLogWriter([](eng::LogType, std::string_view) {});
    config::TableSource::SetReader(
        [&bytes](std::string_view) -> std::optional<std::string> { return bytes; });
    SkillScheme skills;
    // Loaded once, outside the timed loop, so only lookups are measured.
    skills.Load();
    int i = 0;
    for (auto _ : state) {
        // Ids step by 7 from 100000: i = 1 asks for 100007, and i = kSkillRows wraps back to
        // 100000.
        benchmark::DoNotOptimize(skills.GetItem(100000 + (i % bench::kSkillRows) * 7));
        ++i;
    }
    config::TableSource::Reset();
    config::SetTableLogWriter({});
}
BENCHMARK(BM_SkillSchemeGetItem);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These row counts must match the Arg values registered above, since the reporter finds runs
    // by name, for example "BM_RawParse/1000000".
    for (int rows : {bench::kSkillRows, 1'000'000}) {
        const std::string arg = "/" + std::to_string(rows);
        bench::PrintRatio(
            fmt::format("skill table of {0} rows: load and index / libprotobuf parse into an arena", rows),
            reporter.Ratio("BM_SkillSchemeLoad" + arg, "BM_RawParse" + arg), bench::AtMost(1.2));
    }
    benchmark::Shutdown();
    return 0;
}
