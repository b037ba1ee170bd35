// A tap on the UI in a crowded scene against the same tap in an empty one: what a touch is tested
// against should follow the UI, not the number of characters in the world.
#include <benchmark/benchmark.h>

#include "bench/support/BenchRatio.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/device/Application.hpp"
#include "engine/physics/PrimitiveColliders.hpp"
#include "engine/ui/UIEvents.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace {

class Idle : public eng::Behaviour {};

// A UI of 200 widgets, every tenth one touchable, and `characters` characters in the world,
// each with a collider, two behaviours and a child.
void BuildScene(int characters) {
    eng::Engine::Reset();
    eng::Engine::Instance().UseManualClock(1.0 / 30);
    eng::Screen::width = 1280;
    eng::Screen::height = 720;
    auto* root = eng::GameObject::Create("UI Root");
    root->AddComponent<eng::UIRoot>()->manualHeight = 720;
    for (int i = 0; i < 200; ++i) {
        auto* go = eng::GameObject::Create("widget");
        go->transform()->SetParent(root->transform());
        go->transform()->SetLocalPosition({float(i % 20) * 60 - 570, float(i / 20) * 60 - 270, 0});
        auto* w = go->AddComponent<eng::UISprite>();
        w->width = w->height = 50;
        w->depth = i;
        if (i % 10 == 0) eng::UIEventListener::Get(go);
    }
    for (int i = 0; i < characters; ++i) {
        auto* go = eng::GameObject::Create("character");
        go->transform()->SetPosition({float(i % 100), 0, float(i / 100)});
        go->AddComponent<eng::BoxCollider>();
        go->AddComponent<Idle>();
        go->AddComponent<Idle>();
        eng::GameObject::Create("model")->transform()->SetParent(go->transform());
    }
    eng::Engine::Instance().Step();
}

void BM_Tap(benchmark::State& state) {
    BuildScene(static_cast<int>(state.range(0)));
    // On a touchable widget: a press, its moves and its release each test the point.
    const eng::Vector2 point(640 - 570 + 0 * 60, 360 - 270 + 60);
    for (auto _ : state) benchmark::DoNotOptimize(eng::UICamera::Raycast(point));
    eng::Engine::Reset();
}

}  // namespace

BENCHMARK(BM_Tap)->Arg(0)->Arg(10'000)->Unit(benchmark::kNanosecond)->Apply(bench::Trials);

void PrintTapRatio(const bench::TimesReporter& reporter) {
    bench::PrintRatio("tap with 10,000 characters / tap in an empty scene",
                      reporter.Ratio("BM_Tap/10000", "BM_Tap/0"), bench::AtMost(1.2));
}
