// Characters stepping their state machine, event simulator and animator each frame. The figure
// is the cost of one character in one frame (per_char), for 100, 1,000 and 10,000 characters:
// it should stay flat as the crowd grows. The baseline is the frame loop itself with one empty
// per-frame behaviour per object, measured in the same run.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "bench/support/BenchRatio.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/core/World.hpp"
#include "src/actions/ActionsTypes.hpp"
#include "src/actions/AnimationEventSimulator.hpp"
#include "src/actions/AvartarStateManager.hpp"
#include "src/core/Premier.hpp"

namespace {

class Empty : public eng::Behaviour {
  protected:
    void Update() override { benchmark::DoNotOptimize(this); }
};

std::shared_ptr<eng::AnimatorController> SharedController() {
    static auto c =
        eng::AnimatorController::FromJson("hero", nlohmann::json::parse(R"({"layers": [{"states": [
        {"name": "stand", "length": 1, "loop": true}, {"name": "pg1", "length": 1, "loop": true}]}]})"));
    return c;
}

void LoadEvents() {
    Premier& premier = Premier::Instance();
    premier.animation_events_.Clear();
    // pg1's events lie far ahead: the walk over them runs every frame, nothing fires.
    for (const char* f : {"OnAnimationHit", "OnAnimationInterrupted", "OnAnimationSound", "OnAnimationEnd"}) {
        auto* e = premier.animation_events_.add_items();
        e->set_modelname("hero");
        e->set_animationname("pg1");
        e->set_functionname(f);
        e->set_time(1e9f);
    }
    premier.IndexAnimationEvents();
}

void Fresh() {
    eng::Engine::Reset();
    eng::Engine::Instance().UseManualClock(1.0 / 30);
    eng::Debug::SetConsoleEnabled(false);  // characters without tables warn once each
    RegisterActionsTypes();
    if (!eng::TypeRegistry::Instance().Find("BenchEmpty"))
        eng::TypeRegistry::Instance().Register<Empty>("BenchEmpty");
    LoadEvents();
}

std::vector<eng::GameObject*> MakeCharacters(int n, const char* animation) {
    static const char* kinds[] = {"Dummy", "Monster", "Monster"};
    std::vector<eng::GameObject*> made;
    made.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        eng::GameObject* go = eng::GameObject::Create("c");
        made.push_back(go);
        go->SetTag(i == 0 ? "Hero" : kinds[i % 3]);
        go->AddComponent<eng::Animator>()->SetController(SharedController());
        go->AddComponent<AnimationEventSimulator>();
        auto* m = go->AddComponent<AvartarStateManager>();
        m->SetStateAnimation(eAS_Stand, std::string(animation));
        m->PlayAnimation();
    }
    return made;
}

void MakeCrowd(int n, const char* animation) {
    MakeCharacters(n, animation);
    eng::Engine::Instance().Step();  // the starts: simulators load their model
}

void Report(benchmark::State& state, int n) {
    state.counters["per_char"] =
        benchmark::Counter(static_cast<double>(n) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Baseline_EmptyBehaviours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Fresh();
    for (int i = 0; i < n; ++i) eng::GameObject::Create("o")->AddComponent<Empty>();
    eng::Engine::Instance().Step();
    for (auto _ : state) eng::Engine::Instance().Step();
    Report(state, n);
    eng::Engine::Reset();
}

void BM_Characters_Standing(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Fresh();
    MakeCrowd(n, "stand");  // no events for stand
    for (auto _ : state) eng::Engine::Instance().Step();
    Report(state, n);
    eng::Engine::Reset();
}

void BM_Characters_EventsPending(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Fresh();
    MakeCrowd(n, "pg1");  // four events each, none due
    for (auto _ : state) eng::Engine::Instance().Step();
    Report(state, n);
    eng::Engine::Reset();
}

// Taking 100 characters down in one frame, with range(0) others standing: the cost of each
// should not grow with the crowd. Destroyed as a script does (queued, gone at the frame's end:
// the end-of-frame flush is timed, not the rest of the frame), or put back in a pool (hidden and
// shown again).
constexpr int kBatch = 100;

void BM_DestroyAmong(benchmark::State& state) {
    Fresh();
    MakeCrowd(static_cast<int>(state.range(0)), "stand");
    for (auto _ : state) {
        state.PauseTiming();
        auto batch = MakeCharacters(kBatch, "stand");
        eng::Engine::Instance().Step();
        state.ResumeTiming();
        for (eng::GameObject* go : batch) eng::GameObject::Destroy(go);
        eng::World::Instance().FlushDestroys();
    }
    eng::Engine::Reset();
}

void BM_PoolAmong(benchmark::State& state) {
    Fresh();
    MakeCrowd(static_cast<int>(state.range(0)), "stand");
    auto batch = MakeCharacters(kBatch, "stand");
    eng::Engine::Instance().Step();
    for (auto _ : state) {
        for (eng::GameObject* go : batch) go->SetActive(false);
        for (eng::GameObject* go : batch) go->SetActive(true);
    }
    eng::Engine::Reset();
}

// range(0) characters made in one frame, and that frame's step (their starts); time per character.
void BM_InstantiateInOneFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Fresh();
    for (auto _ : state) {
        MakeCharacters(n, "stand");
        eng::Engine::Instance().Step();
        state.PauseTiming();
        eng::World::Reset();
        eng::Engine::Instance().Step();
        state.ResumeTiming();
    }
    Report(state, n);
    eng::Engine::Reset();
}

}  // namespace

BENCHMARK(BM_DestroyAmong)
    ->Arg(0)
    ->Arg(10000)
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(bench::Trials);
BENCHMARK(BM_PoolAmong)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond)->Apply(bench::Trials);
BENCHMARK(BM_InstantiateInOneFrame)
    ->Arg(1)
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(bench::Trials);
BENCHMARK(BM_InstantiateInOneFrame)
    ->Arg(10000)
    ->Iterations(5)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(bench::Trials);
BENCHMARK(BM_Baseline_EmptyBehaviours)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Characters_Standing)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Characters_EventsPending)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintRatio("destroy a character among 10,000 / destroy one alone",
                      reporter.Ratio("BM_DestroyAmong/10000", "BM_DestroyAmong/0"), bench::AtMost(1.3));
    bench::PrintRatio("pool (hide and show) a character among 10,000 / one alone",
                      reporter.Ratio("BM_PoolAmong/10000", "BM_PoolAmong/0"), bench::AtMost(1.3));
    const bench::Spread one = reporter.Times("BM_InstantiateInOneFrame/1");
    const bench::Spread many = reporter.Times("BM_InstantiateInOneFrame/10000");
    // Per character: the whole frame of 10,000 over 10,000, against a frame of one.
    bench::PrintRatio(
        "instantiate 10,000 in a frame, per character / one in a frame",
        {many.min / 10000 / one.min, many.median / 10000 / one.median, many.max / 10000 / one.max},
        bench::AtMost(1.3));
    benchmark::Shutdown();
    return 0;
}
