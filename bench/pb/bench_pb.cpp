// Scripts decode their tables with pb.decode at start-up: a 20,000-row table decoded into Lua
// tables against libprotobuf's generated parser reading the same bytes, in the same run.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <lua.hpp>
#include <string>

#include "bench/support/BenchRatio.hpp"
#include "bench/support/SkillTable.hpp"
#include "engine/core/Log.hpp"
#include "src/script/LuaManager.hpp"

namespace {

void BM_CppParse(benchmark::State& state) {
    const std::string& bytes = bench::SkillTableBytes();
    for (auto _ : state) benchmark::DoNotOptimize(bench::ArenaParse(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_LuaDecode(benchmark::State& state) {
    const std::string& bytes = bench::SkillTableBytes();
    eng::Debug::SetConsoleEnabled(false);
    LuaManager::Instance().Create();
    lua_State* L = LuaManager::Instance().LuaState_;
    LuaManager::Instance().DoString(
        "function DecodeSkills(b) return #pb.decode('schemes.Skill', b).items end");
    for (auto _ : state) {
        lua_getglobal(L, "DecodeSkills");
        lua_pushlstring(L, bytes.data(), bytes.size());
        if (lua_pcall(L, 1, 1, 0) != 0 || lua_tointeger(L, -1) != bench::kSkillRows)
            state.SkipWithError("decode");
        lua_pop(L, 1);
    }
    LuaManager::DestroyInstance();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Medians of several runs: the two sides are measured minutes apart on a shared machine.
BENCHMARK(BM_CppParse)->Unit(benchmark::kMillisecond)->Apply(bench::Trials);
BENCHMARK(BM_LuaDecode)->Unit(benchmark::kMillisecond)->Apply(bench::Trials);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A speed ratio: how much of C++ parsing speed the scripts' decoding reaches.
    bench::PrintRatio(
        fmt::format("pb.decode of {} rows: speed / libprotobuf parse into an arena", bench::kSkillRows),
        reporter.Ratio("BM_CppParse", "BM_LuaDecode"), bench::AtLeast(0.25));
    benchmark::Shutdown();
    return 0;
}
