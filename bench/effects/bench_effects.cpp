// Live effects stepping per frame: each has a ParticleSystemControler (lifetime, parent) and an
// AttachComp following a moving bone, with a particle system and a trail. The cost per effect per
// frame is printed for 250 to 2,000 effects (it should stay flat: the cost grows linearly), beside
// a frame of as many bare behaviours with an empty Update.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/pool/Pool.hpp"
#include "src/effects/AttachComp.hpp"
#include "src/effects/EffectTypes.hpp"
#include "src/effects/ParticleSystemControler.hpp"

namespace {

nlohmann::json EffectTemplate() {
    return {{"name", "fx"},
            {"components",
             {{{"type", "ParticleSystemControler"}, {"lifeTime", -1}},
              {{"type", "AttachComp"}},
              {{"type", "ParticleSystem"}, {"loop", true}}}},
            {"children",
             {{{"name", "levels"}, {"children", {{{"name", "FD_01"}}, {{"name", "FD_02"}}}}},
              {{"name", "trail"}, {"components", {{{"type", "TrailRenderer"}}}}}}}};
}

class Empty : public eng::Behaviour {
  protected:
    void Update() override {}
};

// One Mover sits on the "bones" parent of every bone, so a single Update shifts all the bones in
// world space. The effects thus have a moving target each frame while only one extra behaviour is
// stepped.
class Mover : public eng::Behaviour {
  protected:
    void Update() override { transform()->Translate({0.01f, 0, 0}); }
};

// Nanoseconds keyed by object count, written by RatioReporter during the runs and read by main
// afterwards. The map's ordering makes the summary print from the smallest count up.
std::map<long, double> effectNs, bareNs;

void BM_LiveEffects(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    eng::Engine::Reset();
    eng::Engine::Instance().UseManualClock(1.0 / 30);
    RegisterEffectTypes();
    eng::Pool* pool = eng::PoolManager::Create("skillfx");
    const nlohmann::json t = EffectTemplate();
    eng::GameObject* bones = eng::GameObject::Create("bones");
    bones->AddComponent<Mover>();
    for (int i = 0; i < n; ++i) {
        eng::GameObject* bone = eng::GameObject::Create("bone");
        bone->transform()->SetParent(bones->transform());
        eng::GameObject* fx = pool->Spawn("fx", t);
        auto* control = fx->GetComponent<ParticleSystemControler>();
        control->InitLevelObject();
        control->OnFpsChanged(30);
        // Odd effects are parented to their bone and even ones get no parent, so 250 effects split
        // into 125 of each. All of them still follow their bone through attachTarget below.
        control->SetParent(i % 2 ? bone->transform() : nullptr);
        fx->GetComponent<AttachComp>()->attachTarget = bone->transform();
    }
    eng::Engine::Instance().Step();  // every Start
    for (auto _ : state) eng::Engine::Instance().Step();
    // The inverted rate is measured seconds divided by iterations times n. For example, 100 frames
    // of 250 effects taking 25 ms give 0.025 / 25,000 = 1e-6 s, which the reporter turns into
    // 1,000 ns.
    state.counters["per_effect_ns"] = benchmark::Counter(
        double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    eng::PoolManager::DestroyAll();
    eng::Engine::Reset();
}

void BM_BareBehaviours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    eng::Engine::Reset();
    eng::Engine::Instance().UseManualClock(1.0 / 30);
    for (int i = 0; i < n; ++i) eng::GameObject::Create("o")->AddComponent<Empty>();
    eng::Engine::Instance().Step();
    for (auto _ : state) eng::Engine::Instance().Step();
    state.counters["per_effect_ns"] = benchmark::Counter(
        double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    eng::Engine::Reset();
}

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Picks the per-object times out of the finished runs, then hands the same runs to the base
    // class so the normal console table still appears.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto it = run.counters.find("per_effect_ns");
            // Runs that lack the counter have nothing to store and are passed over.
            if (it == run.counters.end()) continue;
            const double ns = it->second.value * 1e9;
            const std::string name = run.benchmark_name();
            // The argument follows the slash in the run's name, so "BM_LiveEffects/250" yields
            // 250. A benchmark registered without an argument would have no number here for stol
            // to parse.
            const long n = std::stol(name.substr(name.find('/') + 1));
            (name.rfind("BM_LiveEffects", 0) == 0 ? effectNs : bareNs)[n] = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_LiveEffects)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBehaviours)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    eng::Debug::SetConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [n, ns] : effectNs) {
        // A command-line filter can leave out the bare runs. Zero then marks the missing baseline,
        // and the check below drops the ratio instead of dividing by it.
        const double bare = bareNs.count(n) ? bareNs[n] : 0;
        std::printf("%5ld live effects: %7.1f ns per effect per frame", n, ns);
        if (bare > 0) std::printf(" (%.1fx a bare behaviour's frame)", ns / bare);
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
