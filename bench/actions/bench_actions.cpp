// Characters stepping their state machine, event simulator and animator each frame. The figure
// is the cost of one character in one frame (per_char), for 100, 1,000 and 10,000 characters:
// it should stay flat as the crowd grows. The baseline is the frame loop itself with one empty
// per-frame behaviour per object, measured in the same run.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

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

void MakeCrowd(int n, const char* animation) {
    static const char* kinds[] = {"Dummy", "Monster", "Monster"};
    for (int i = 0; i < n; ++i) {
        eng::GameObject* go = eng::GameObject::Create("c");
        go->SetTag(i == 0 ? "Hero" : kinds[i % 3]);
        go->AddComponent<eng::Animator>()->SetController(SharedController());
        go->AddComponent<AnimationEventSimulator>();
        auto* m = go->AddComponent<AvartarStateManager>();
        m->SetStateAnimation(eAS_Stand, std::string(animation));
        m->PlayAnimation();
    }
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

}  // namespace

BENCHMARK(BM_Baseline_EmptyBehaviours)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Characters_Standing)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Characters_EventsPending)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
