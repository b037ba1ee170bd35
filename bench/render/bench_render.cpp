// Frames of a battle like the demo's (ground, hero with a blade and its trail, six monsters with
// blob shadows, four effects, a UI with Chinese labels, sprites and a bar), stepped on the manual
// clock with and without drawing off-screen at 1280x720 on the software rasteriser, limited to
// two of its threads. The goal: drawing costs less than a frame of 30 fps.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/support/BenchRatio.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/World.hpp"
#include "engine/device/Application.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/Projector.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/gl/OffscreenContext.hpp"
#include "engine/render/gl/RenderTarget.hpp"
#include "engine/render/gl/SceneRenderer.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace {

// Both the screen size given to the scenes and the size of the render target come from this one
// pair, so layout and drawing cannot disagree.
constexpr int kWidth = 1280, kHeight = 720;
// Milliseconds per frame of the battle, undrawn and drawn. BudgetReporter fills them as results
// come in and main reads them afterwards; withMs still at 0 means there is no drawn time to judge.
double withoutMs = 0, withMs = 0;
// Two widgets share a cell, so 1000 gives 500 cells: 20 rows of 25. A larger count adds rows
// beyond the area the grid in BuildUIScreen is centred on.
constexpr int kUIWidgets = 1000;

// Walks the hero in a circle and the monsters after it, so every frame differs.
class Walker : public eng::Behaviour {
  public:
    float radius = 3, speed = 1, phase = 0;

  protected:
    void Update() override {
        // Phase is in radians and speed in radians a second, so characters with the same radius
        // and speed stay apart by their difference in phase.
        const float t = static_cast<float>(eng::Time::time) * speed + phase;
        transform()->SetPosition({std::cos(t) * radius, 0, std::sin(t) * radius});
        // The yaw is the same angle negated and turned into degrees, so a character turns once
        // about itself for each lap.
        transform()->SetEulerAngles({0, -t * eng::Math::Rad2Deg, 0});
    }
};

// A negative queue means the material keeps the render queue it was created with; only the trail
// asks for another.
std::shared_ptr<eng::Material> Colour(float r, float g, float b, int queue = -1) {
    auto m = std::make_shared<eng::Material>("Custom/TextureColor");
    m->SetMainColor({r, g, b, 1});
    m->SetColor("_ColorAddictive", {0, 0, 0, 0});
    if (queue >= 0) m->SetRenderQueue(queue);
    return m;
}

// Only the parent carries a Walker; body and shadow are children and move with it. The parent is
// returned so that the caller can hang more on it, as the hero's blade is.
eng::GameObject* Character(const char* name, eng::Color c, float radius, float speed, float phase) {
    auto* go = eng::GameObject::Create(name);
    go->AddComponent<Walker>()->radius = radius;
    go->GetComponent<Walker>()->speed = speed;
    go->GetComponent<Walker>()->phase = phase;
    auto* body = eng::GameObject::Create("Body");
    body->transform()->SetParent(go->transform(), false);
    body->AddComponent<eng::SkinnedMeshRenderer>()->SetMaterial(Colour(c.r, c.g, c.b));
    auto* shadow = eng::GameObject::Create("Shadow");
    shadow->transform()->SetParent(go->transform(), false);
    // The projector hangs three units above the character's origin and is pitched by 90 degrees.
    // These are local values, so they hold while the parent walks and turns.
    shadow->transform()->SetLocalPosition({0, 3, 0});
    shadow->transform()->SetEulerAngles({90, 0, 0});
    auto* projector = shadow->AddComponent<eng::Projector>();
    projector->orthographic = true;
    projector->orthographicSize = 0.7f;
    return go;
}

// Adds its objects to the engine's current world, so RunBattle resets the engine first; otherwise
// the objects of an earlier benchmark could be drawn and timed too.
void BuildBattle() {
    eng::Screen::width = kWidth;
    eng::Screen::height = kHeight;
    auto* ground = eng::GameObject::Create("Ground");
    // A 40 by 40 square of two triangles, 0-2-1 and 0-3-2, which share the diagonal and are wound
    // the same way. The mesh is given to the collider; the renderer below is given just a
    // material.
    ground->AddComponent<eng::MeshCollider>()->SetMesh(
        {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}}, {0, 2, 1, 0, 3, 2});
    ground->AddComponent<eng::MeshRenderer>()->SetMaterial(Colour(0.42f, 0.5f, 0.3f));

    eng::GameObject* hero = Character("Hero", {0.25f, 0.45f, 0.9f, 1}, 2, 1, 0);
    auto* blade = eng::GameObject::Create("Blade");
    blade->transform()->SetParent(hero->transform(), false);
    // The offset from the hero's origin makes the blade sweep its own path as the hero turns. The
    // trail's 0.4 seconds are twelve steps of the 1/30 second clock.
    blade->transform()->SetLocalPosition({0.4f, 1.2f, 1.1f});
    blade->transform()->SetLocalScale({0.08f, 0.08f, 1.1f});
    blade->AddComponent<eng::MeshRenderer>()->SetMaterial(Colour(0.85f, 0.85f, 0.9f));
    auto* trail = blade->AddComponent<eng::TrailRenderer>();
    trail->time = 0.4f;
    trail->SetMaterial(Colour(1, 0.8f, 0.3f, 3000));
    // Radii run 4, 5, 6, 4, 5, 6 and phases 0 to 5 radians. Monsters 0 and 3 share radius 4 but
    // stay 3 radians apart, so no two coincide.
    for (int i = 0; i < 6; ++i)
        Character("Monster", {0.55f, 0.55f, 0.6f, 1}, 4 + static_cast<float>(i % 3), 0.5f,
                  static_cast<float>(i));
    for (int i = 0; i < 4; ++i) {
        auto* fx = eng::GameObject::Create("Effect");
        fx->transform()->SetPosition({static_cast<float>(i * 2 - 3), 1, 2});
        auto* ps = fx->AddComponent<eng::ParticleSystem>();
        ps->startLifetime = 0.8f;
        ps->startSize = 0.5f;
        ps->startSpeed = 2;
        ps->startColor = {1, 0.6f, 0.2f, 1};
    }

    auto* cameraGo = eng::GameObject::Create("Main Camera");
    cameraGo->SetTag("MainCamera");
    cameraGo->transform()->SetPosition({0, 12, -11});
    // The position must be set before this call, since the direction to the origin depends on
    // where the camera stands.
    cameraGo->transform()->LookAt(eng::Vector3(0, 0, 0));
    cameraGo->AddComponent<eng::Camera>();

    auto* root = eng::GameObject::Create("UI Root");
    root->AddComponent<eng::UIRoot>()->manualHeight = kHeight;
    auto* panel = eng::GameObject::Create("Panel");
    panel->transform()->SetParent(root->transform(), false);
    panel->AddComponent<eng::UIPanel>();
    // Generic so that it returns the widget's own type: callers go on to SetValue, SetText or
    // spriteName, which differ from one widget type to another.
    auto widget = [&](auto* w, eng::Vector3 at, int width, int height) {
        w->transform()->SetParent(panel->transform(), false);
        w->transform()->SetLocalPosition(at);
        w->width = width;
        w->height = height;
        return w;
    };
    widget(eng::GameObject::Create("Bar")->AddComponent<eng::UISlider>(), {0, -320, 0}, 600, 24)
        ->SetValue(0.6f);
    // Centres at y = -250, -160 and -70: 80 high and 90 apart, the buttons leave gaps of 10.
    for (int i = 0; i < 3; ++i)
        widget(eng::GameObject::Create("Button")->AddComponent<eng::UISprite>(),
               {500.f, -250.f + 90.f * i, 0}, 80, 80)
            ->spriteName = "skill";
    widget(eng::GameObject::Create("Name")->AddComponent<eng::UILabel>(), {-500, 320, 0}, 260, 30)
        ->SetText("勇者 等级 12");
    widget(eng::GameObject::Create("Tip")->AddComponent<eng::UILabel>(), {0, -280, 0}, 600, 30)
        ->SetText("[FFCC00]提示：[-]点击地面移动，按技能键攻击");
}

// A screen of UI only: 1,000 widgets (half sprites, half short labels) in a grid on two panels,
// under a camera, as a bag or a shop page full of items.
void BuildUIScreen() {
    eng::Screen::width = kWidth;
    eng::Screen::height = kHeight;
    auto* cameraGo = eng::GameObject::Create("Main Camera");
    cameraGo->SetTag("MainCamera");
    cameraGo->transform()->SetPosition({0, 12, -11});
    cameraGo->transform()->LookAt(eng::Vector3(0, 0, 0));
    cameraGo->AddComponent<eng::Camera>();
    auto* root = eng::GameObject::Create("UI Root");
    root->AddComponent<eng::UIRoot>()->manualHeight = kHeight;
    eng::GameObject* panels[2];
    for (int p = 0; p < 2; ++p) {
        panels[p] = eng::GameObject::Create("Panel");
        panels[p]->transform()->SetParent(root->transform(), false);
        panels[p]->AddComponent<eng::UIPanel>()->depth = p;
    }
    for (int i = 0; i < kUIWidgets; ++i) {
        // Widgets 2k and 2k+1 share cell k, a sprite with its label. For i = 53 the cell is 26, so
        // column 1, row 1 and position (-550, -306). The division by 25 must stay in integers, or
        // rows would slope.
        const int cell = i / 2;
        const eng::Vector3 at(float(cell % 25) * 50 - 600, float(cell / 25) * 34 - 340, 0);
        eng::UIWidget* w = nullptr;
        if (i % 2 == 0) {
            auto* sprite = eng::GameObject::Create("Item")->AddComponent<eng::UISprite>();
            sprite->spriteName = "skill";
            w = sprite;
        } else {
            auto* label = eng::GameObject::Create("Count")->AddComponent<eng::UILabel>();
            // Each label has a text of its own, x0 to x499, so no two labels can share one
            // laid-out string.
            label->SetText(fmt::format("x{0}", cell));
            w = label;
        }
        // Even widgets go to panel 0 and odd ones to panel 1, which keeps sprites and labels on
        // separate panels with the labels' panel at the greater depth.
        w->transform()->SetParent(panels[i % 2]->transform(), false);
        w->transform()->SetLocalPosition(at);
        w->width = 44;
        w->height = 30;
        w->depth = i;
    }
}

// Runs either scene, with or without drawing, through the same steps, so that the difference
// between two runs is the cost of drawing.
void RunBattle(benchmark::State& state, bool draw, bool uiScreen = false) {
    eng::Engine::Reset();
    eng::Engine& engine = eng::Engine::Instance();
    // Each step advances game time by exactly 1/30 second however long it really took, so slow
    // drawn frames and fast undrawn ones move the scene alike.
    engine.UseManualClock(1.0 / 30);
    if (uiScreen)
        BuildUIScreen();
    else
        BuildBattle();
    // Declared out here because the drawing system below refers to them by reference and they must
    // outlive the loop. The context comes first, so it would also be destroyed last.
    std::unique_ptr<eng::gl::OffscreenContext> context;
    std::unique_ptr<eng::gl::RenderTarget> target;
    std::unique_ptr<eng::gl::SceneRenderer> renderer;
    if (draw) {
        try {
            context = eng::gl::OffscreenContext::Create();
        } catch (const std::exception& e) {
            // Without a context the benchmark is reported as failed and its loop never starts. The
            // scene built above is cleared by the next run's Reset.
            state.SkipWithError(e.what());
            return;
        }
        target = std::make_unique<eng::gl::RenderTarget>(kWidth, kHeight);
        renderer = std::make_unique<eng::gl::SceneRenderer>();
        // Drawing is hooked into the end of the frame, so the one call to Step in the timed loop
        // covers both the update and the rendering.
        engine.AddSystem(eng::FramePhase::FrameEnd, [&] {
            target->Bind();
            renderer->Render(kWidth, kHeight);
        });
    }
    // An untimed first step keeps one-off work of the first frame, drawing included, out of the
    // measurement.
    engine.Step();
    for (auto _ : state) {
        engine.Step();
        // Frames are finished, not just queued: the picture is ready when the step ends.
        if (draw) benchmark::DoNotOptimize(target->Read().rgba.data());
    }
    // A rate counter divides the iterations by the elapsed time, which is wall time here because
    // of UseRealTime.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The order matters: GL objects go while their context still exists, and the context goes
    // last. The drawing system still refers to the emptied pointers, so no step may run between
    // these resets and the engine's.
    renderer.reset();
    target.reset();
    eng::Engine::Reset();
    context.reset();
}

// The reporter and main find results by these function names as strings; renaming a benchmark
// means changing the strings too.
void BM_BattleFrameNoDrawing(benchmark::State& state) {
    RunBattle(state, false);
}
void BM_BattleFrameDrawn1280x720(benchmark::State& state) {
    RunBattle(state, true);
}
void BM_UIScreenNoDrawing(benchmark::State& state) {
    RunBattle(state, false, true);
}
void BM_UIScreenDrawn1280x720(benchmark::State& state) {
    RunBattle(state, true, true);
}

// Picks out the two battle times as they pass and leaves the collecting of all results to the base
// class.
class BudgetReporter : public bench::TimesReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Time per iteration in the unit the benchmark was registered with, so these are
            // milliseconds only because of Unit(kMillisecond) below.
            const double ms = run.GetAdjustedRealTime();
            // Compares the start of the name only, since the library appends parts such as
            // "/real_time" to it.
            if (run.benchmark_name().rfind("BM_BattleFrameNoDrawing", 0) == 0) withoutMs = ms;
            if (run.benchmark_name().rfind("BM_BattleFrameDrawn1280x720", 0) == 0) withMs = ms;
        }
        // Must still be called: main later asks the base class for the UI screens' times.
        TimesReporter::ReportRuns(runs);
    }
};

}  // namespace

// Wall time is needed because the software rasteriser works on threads of its own, whose work the
// main thread's CPU time would miss.
BENCHMARK(BM_BattleFrameNoDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BattleFrameDrawn1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();
// The UI pair goes through Trials so that main can work with a minimum, median and maximum, while
// the battle pair yields one figure each.
BENCHMARK(BM_UIScreenNoDrawing)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(bench::Trials);
BENCHMARK(BM_UIScreenDrawn1280x720)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(bench::Trials);

// The thread count is set before any GL context is made, and the final 0 lets a value already in
// the environment win.
int main(int argc, char** argv) {
    // Two cores for the software rasteriser, as a modest machine has.
    setenv("LP_NUM_THREADS", "2", 0);
    eng::Debug::SetConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The cost of drawing is the drawn frame less the same frame undrawn, trial by trial.
    const bench::Spread drawn = reporter.Times("BM_UIScreenDrawn1280x720"),
                        undrawn = reporter.Times("BM_UIScreenNoDrawing");
    // About 33.3 ms. With medians of 20 ms drawn and 5 ms undrawn, drawing costs 15 ms, a ratio of
    // 0.45, which meets the goal of 0.5.
    const double budget = 1000.0 / 30;
    bench::PrintRatio(fmt::format("drawing {0} UI widgets at {1}x{2} / the frame budget of 30 fps",
                                  kUIWidgets, kWidth, kHeight),
                      {(drawn.min - undrawn.min) / budget, (drawn.median - undrawn.median) / budget,
                       (drawn.max - undrawn.max) / budget},
                      bench::AtMost(0.5));
    if (withMs > 0) {
        // For 25 ms drawn and 5 ms undrawn the cost is 20 ms and the ratio 0.60, shown beside 40
        // and 200 fps.
        const double cost = withMs - withoutMs, budget = 1000.0 / 30;
        std::printf(
            "drawing the battle at %dx%d: %.2f ms a frame (%.0f fps with drawing, %.0f without); "
            "cost / budget of 30 fps = %.2f (goal: below 1.00)\n",
            kWidth, kHeight, cost, 1000.0 / withMs, 1000.0 / withoutMs, cost / budget);
    }
    // The battle's ratio is passed on even when it was not measured, as NAN, so that a missing
    // result is not mistaken for a cost of zero.
    bench::PrintRatio(
        fmt::format("drawing the battle at {0}x{1} / the frame budget of 30 fps", kWidth, kHeight),
        withMs > 0 ? (withMs - withoutMs) / (1000.0 / 30) : NAN, bench::AtMost(1.0));
    benchmark::Shutdown();
    return 0;
}
