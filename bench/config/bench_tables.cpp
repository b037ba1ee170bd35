// Loading and indexing the skill table against a bare decode of the same bytes.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench/support/BenchRatio.hpp"
#include "src/config/SkillScheme.hpp"
#include "src/config/TableLog.hpp"
#include "src/config/TableSource.hpp"

namespace {

constexpr int kRows = 20000;

const std::string& SkillTableBytes() {
    static const std::string bytes = [] {
        schemes::Skill table;
        for (int i = 0; i < kRows; ++i) {
            schemes::Skill::Item* row = table.add_items();
            row->set_id(100000 + i * 7);
            row->set_type(i % 5);
            row->set_name(fmt::format("Skill {}", i));
            row->set_tips(fmt::format("Deals heavy damage to enemies in front (rank {}).", i % 10));
            row->set_icon(fmt::format("icon_skill_{}", i % 300));
            row->set_attackanimation(fmt::format("pg{}", i % 3 + 1));
            row->set_behitanimation("behit");
            row->set_attackeffect(fmt::format("effect/skill/skill_{}", i % 500));
            row->set_attackeffectbone("root");
            row->set_behiteffect("effect/hit/hit01");
            row->set_hitsound("hit01");
            row->set_casteffecttype(i % 2);
            row->set_casteffectdelay(0.1f * static_cast<float>(i % 4));
            row->set_damageparameter1(2);
            row->set_damageparameter2(2.5f);
            row->set_damageparameter3(3.0f);
            row->set_damageparameter4(1);
            row->set_damagedistance(4.0f);
            row->set_cooldownid(i % 40);
            row->set_skillstyle(i % 9 + 1);
            row->set_buff1(i % 13);
            row->set_buffprobability1(50);
            row->set_attackpoint(100 + i % 50);
            row->set_attackpercentage(120);
            row->set_stopbyrun(i % 2 == 0);
            row->set_canmove(i % 3 == 0);
            row->set_needfury(i % 100);
        }
        return table.SerializeAsString();
    }();
    return bytes;
}

void BM_RawParse(benchmark::State& state) {
    const std::string& bytes = SkillTableBytes();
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
    const std::string& bytes = SkillTableBytes();
    config::SetTableLogWriter([](eng::LogType, std::string_view) {});
    config::TableSource::SetReader([&bytes](std::string_view) -> std::optional<std::string> { return bytes; });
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
    const std::string& bytes = SkillTableBytes();
    config::SetTableLogWriter([](eng::LogType, std::string_view) {});
    config::TableSource::SetReader([&bytes](std::string_view) -> std::optional<std::string> { return bytes; });
    SkillScheme skills;
    skills.Load();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(skills.GetItem(100000 + (i % kRows) * 7));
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
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto raw = reporter.times.find("BM_RawParse");
    auto load = reporter.times.find("BM_SkillSchemeLoad");
    bench::PrintRatio(fmt::format("skill table of {0} rows: load and index / raw parse", kRows),
                      raw != reporter.times.end() && load != reporter.times.end() && raw->second > 0
                          ? load->second / raw->second
                          : NAN,
                      bench::AtMost(1.2));
    benchmark::Shutdown();
    return 0;
}
