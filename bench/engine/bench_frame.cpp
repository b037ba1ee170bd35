// One frame step with 10,000 behaviours whose Update is empty, against a plain loop over the
// same count of virtual calls. The ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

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

// Baseline for the engine's dispatch: one heap object and one virtual call per item, with no frame
// logic around it.
struct Plain {
    virtual ~Plain() = default;
    virtual void Update() {}
};
struct PlainDerived : Plain {
    // The barrier gives the empty body an effect the compiler must keep, so the loop over the
    // calls cannot be optimised away.
    void Update() override { benchmark::ClobberMemory(); }
};

// Time per iteration in the unit the benchmarks are registered with, microseconds. Only the
// quotient of the two is used, so the unit cancels out.
double frameNs = 0, loopNs = 0;

void BM_FrameStep(benchmark::State& state) {
    eng::Engine::Reset();
    eng::Engine::Instance().UseManualClock(1.0 / 30);
    // 1,000 objects with 10 behaviours each make up the 10,000 of kCount, which the counter below
    // divides by.
    for (int i = 0; i < kCount / 10; ++i) {
        eng::GameObject* go = eng::GameObject::Create("obj");
        for (int k = 0; k < 10; ++k) go->AddComponent<Empty>();
    }
    eng::Engine::Instance().Step();  // runs every Start
    for (auto _ : state) eng::Engine::Instance().Step();
    state.counters["per_component_ns"] =
        benchmark::Counter(double(state.iterations()) * kCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    eng::Engine::Reset();
}

void BM_PlainVirtualLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<Plain>> items;
    for (int i = 0; i < kCount; ++i) items.push_back(std::make_unique<PlainDerived>());
    for (auto _ : state)
        for (auto& item : items) item->Update();
    state.counters["per_component_ns"] =
        benchmark::Counter(double(state.iterations()) * kCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            double ns = run.GetAdjustedRealTime();
            // Whole names are compared, which works because both benchmarks are registered without
            // arguments and so have no "/n" suffix.
            if (run.benchmark_name() == "BM_FrameStep") frameNs = ns;
            if (run.benchmark_name() == "BM_PlainVirtualLoop") loopNs = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_FrameStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainVirtualLoop)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    eng::Debug::SetConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // loopNs stays 0 when a filter leaves the plain loop out; the test then avoids a division by
    // zero.
    if (loopNs > 0)
        std::printf("frame step with %d empty behaviours: %.2fx a plain loop of virtual calls\n", kCount, frameNs / loopNs);
    benchmark::Shutdown();
    return 0;
}
