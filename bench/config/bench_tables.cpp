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
    const std::string& bytes = bench::SkillTableBytes();
    for (auto _ : state) {
        schemes::Skill table;
        bool ok = table.ParseFromString(bytes);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(table.items_size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_RawParse)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SkillSchemeLoad(benchmark::State& state) {
    const std::string& bytes = bench::SkillTableBytes();
    config::SetTableLogWriter([](eng::LogType, std::string_view) {});
    config::TableSource::SetReader(
        [&bytes](std::string_view) -> std::optional<std::string> { return bytes; });
    for (auto _ : state) {
        SkillScheme skills;
        bool ok = skills.Load();
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(skills.GetItem(100007));
    }
    config::TableSource::Reset();
    config::SetTableLogWriter({});
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SkillSchemeLoad)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SkillSchemeGetItem(benchmark::State& state) {
    const std::string& bytes = bench::SkillTableBytes();
    config::SetTableLogWriter([](eng::LogType, std::string_view) {});
    config::TableSource::SetReader(
        [&bytes](std::string_view) -> std::optional<std::string> { return bytes; });
    SkillScheme skills;
    skills.Load();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(skills.GetItem(100000 + (i % bench::kSkillRows) * 7));
        ++i;
    }
    config::TableSource::Reset();
    config::SetTableLogWriter({});
}
BENCHMARK(BM_SkillSchemeGetItem);

// Keeps each benchmark's median time per iteration (the machine is shared and noisy) so the
// ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration ? !times.count(run.run_name.function_name)
                                                  : run.aggregate_name == "median")
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto raw = reporter.times.find("BM_RawParse");
    auto load = reporter.times.find("BM_SkillSchemeLoad");
    bench::PrintRatio(fmt::format("skill table of {0} rows: load and index / raw parse", bench::kSkillRows),
                      raw != reporter.times.end() && load != reporter.times.end() && raw->second > 0
                          ? load->second / raw->second
                          : NAN,
                      bench::AtMost(1.2));
    benchmark::Shutdown();
    return 0;
}
