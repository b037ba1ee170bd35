// Scripts decode their tables with pb.decode at start-up: a 20,000-row table decoded into Lua
// tables against libprotobuf's generated parser reading the same bytes, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <lua.hpp>

#include "bench/support/SkillTable.hpp"
#include "engine/core/Log.hpp"
#include "src/script/LuaManager.hpp"

namespace {

void BM_CppParse(benchmark::State& state) {
    const std::string& bytes = bench::SkillTableBytes();
    for (auto _ : state) {
        schemes::Skill table;
        benchmark::DoNotOptimize(table.ParseFromString(bytes));
        benchmark::DoNotOptimize(table.items_size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_LuaDecode(benchmark::State& state) {
    const std::string& bytes = bench::SkillTableBytes();
    eng::Debug::SetConsoleEnabled(false);
    LuaManager::Instance().Create();
    lua_State* L = LuaManager::Instance().LuaState_;
    LuaManager::Instance().DoString("function DecodeSkills(b) return #pb.decode('schemes.Skill', b).items end");
    for (auto _ : state) {
        lua_getglobal(L, "DecodeSkills");
        lua_pushlstring(L, bytes.data(), bytes.size());
        if (lua_pcall(L, 1, 1, 0) != 0 || lua_tointeger(L, -1) != bench::kSkillRows) state.SkipWithError("decode");
        lua_pop(L, 1);
    }
    LuaManager::DestroyInstance();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Medians of several runs: the two sides are measured minutes apart on a shared machine.
BENCHMARK(BM_CppParse)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LuaDecode)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.aggregate_name == "median") times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double cpp = reporter.times["BM_CppParse"];
    const double lua = reporter.times["BM_LuaDecode"];
    if (cpp > 0 && lua > 0)
        std::printf("pb.decode of %d rows / C++ parse = %.2f (goal <= 5.0)%s\n", bench::kSkillRows, lua / cpp,
                    lua / cpp <= 5.0 ? "" : "  OVER");
    benchmark::Shutdown();
    return 0;
}
