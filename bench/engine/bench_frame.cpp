// One frame step with 10,000 behaviours whose Update is empty, against a fair loop: the same
// count of virtual Update calls the compiler cannot devirtualise, each behind an enabled check.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "FairLoop.hpp"
#include "bench/support/BenchRatio.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"

namespace {

constexpr int kCount = 10'000;

class Empty : public eng::Behaviour {
  protected:
    void Update() override {}
};

// Beats a type does not override cost nothing: these take part in none.
class NoBeats : public eng::Behaviour {};

void PerComponent(benchmark::State& state) {
    state.counters["per_component_ns"] = benchmark::Counter(
        double(state.iterations()) * kCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FrameStep(benchmark::State& state) {
    eng::Engine::Reset();
    eng::Engine::Instance().UseManualClock(1.0 / 30);
    for (int i = 0; i < kCount / 10; ++i) {
        eng::GameObject* go = eng::GameObject::Create("obj");
        for (int k = 0; k < 10; ++k) go->AddComponent<Empty>();
        for (int k = 0; k < 10; ++k) go->AddComponent<NoBeats>();
    }
    eng::Engine::Instance().Step();  // runs every Start
    for (auto _ : state) eng::Engine::Instance().Step();
    PerComponent(state);
    eng::Engine::Reset();
}

void BM_FairVirtualLoop(benchmark::State& state) {
    auto items = bench::MakeUpdatables(kCount);
    for (auto _ : state)
        for (auto& item : items)
            if (item->enabled) item->Update();
    PerComponent(state);
}

}  // namespace

// Repeated and interleaved (see main): the baseline's median is taken over trials spread across
// the same minutes as the frame step's, so that a busy spell of the machine falls on both.
BENCHMARK(BM_FrameStep)->Unit(benchmark::kMicrosecond)->Apply(bench::Trials)->Repetitions(9);
BENCHMARK(BM_FairVirtualLoop)->Unit(benchmark::kMicrosecond)->Apply(bench::Trials)->Repetitions(9);

// bench_tap.cpp
void PrintTapRatio(const bench::TimesReporter& reporter);

int main(int argc, char** argv) {
    eng::Debug::SetConsoleEnabled(false);
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintRatio("frame step, 10,000 empty Updates / fair virtual loop",
                      reporter.Ratio("BM_FrameStep", "BM_FairVirtualLoop"), bench::AtMost(1.3));
    PrintTapRatio(reporter);
    benchmark::Shutdown();
    return 0;
}
