// The game core's timers as the game grows: a frame of 100,000 timers with 1% of them replaced,
// the cost of adding one, and the memory one takes. Figures against their fixed goals.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <random>
#include <vector>

#include "bench/support/BenchRatio.hpp"
#include "src/core/TimerManager.hpp"

namespace {

using Zen::TimerManager;
constexpr int kTimers = 100000;
constexpr int kChurn = kTimers / 100;
int fired = 0;

TimerManager::TimerPtr NewTimer(TimerManager& m, int i) {
    auto t = m.Add();
    t->loop_forever_ = true;
    t->interval_ = 0.5f + static_cast<float>(i % 100) * 0.01f;
    t->eOnTimer.Add([] { ++fired; });
    return t;
}

// One frame: a hundredth of the timers replaced by new ones, then the step.
void BM_TimerChurnFrame(benchmark::State& state) {
    TimerManager::DestroyInstance();
    auto& m = TimerManager::GetTimerManager();
    std::vector<TimerManager::TimerPtr> live;
    live.reserve(kTimers);
    for (int i = 0; i < kTimers; ++i) live.push_back(NewTimer(m, i));
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, kTimers - 1);
    for (int i = 0; i < 60; ++i) m.Tick(1 / 30.f);
    for (auto _ : state) {
        for (int k = 0; k < kChurn; ++k) {
            const int i = pick(rng);
            m.Remove(live[i]);
            live[i] = NewTimer(m, i);
        }
        m.Tick(1 / 30.f);
    }
    benchmark::DoNotOptimize(fired);
    live.clear();
    TimerManager::DestroyInstance();
}

void BM_TimerAdd(benchmark::State& state) {
    TimerManager::DestroyInstance();
    auto& m = TimerManager::GetTimerManager();
    std::vector<TimerManager::TimerPtr> made;
    made.reserve(1000);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) made.push_back(m.Add());
        state.PauseTiming();
        for (auto& t : made) m.Remove(t);
        made.clear();
        m.Tick(0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    TimerManager::DestroyInstance();
}

// Heap bytes a timer with one listener takes, the list's share included.
double BytesPerTimer() {
    TimerManager::DestroyInstance();
    auto& m = TimerManager::GetTimerManager();
    std::vector<TimerManager::TimerPtr> live;
    live.reserve(kTimers);
    const auto before = mallinfo2().uordblks;
    for (int i = 0; i < kTimers; ++i) live.push_back(NewTimer(m, i));
    const auto after = mallinfo2().uordblks;
    live.clear();
    TimerManager::DestroyInstance();
    return static_cast<double>(after - before) / kTimers;
}

}  // namespace

BENCHMARK(BM_TimerChurnFrame)->Unit(benchmark::kMillisecond)->Apply(bench::Trials);
BENCHMARK(BM_TimerAdd)->Unit(benchmark::kMicrosecond)->Apply(bench::Trials);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintRatio("timer churn 1%/frame at 100,000 timers, ms a frame",
                      reporter.Times("BM_TimerChurnFrame"), bench::AtMost(0.5));
    const bench::Spread add = reporter.Times("BM_TimerAdd");
    // A batch of 1,000 per iteration, in microseconds.
    bench::PrintRatio("timer Add, microseconds", {add.min / 1000, add.median / 1000, add.max / 1000},
                      bench::AtMost(1));
    bench::PrintRatio("heap bytes a timer with one listener", BytesPerTimer(), bench::AtMost(300));
    benchmark::Shutdown();
    return 0;
}
