// The worst frame of a game whose scripts hold a 144 MB heap and make 20,000 Vector3 values a
// frame, on the engine's real 30 fps frame loop: with the collector left to its own pace (bare
// LuaJIT), and with the collector stepped in the time each frame would sleep. A frame's time is
// its work from the start of the frame to the moment it would sleep, plus whatever idle work ran
// past the next frame's due time. Trials alternate the two ways; min/median/max are printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchRatio.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/device/Application.hpp"
#include "src/script/LuaManager.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 270;  // 9 s: long enough for the collector to run whole cycles
constexpr int kTrials = 3;

constexpr char kGame[] = R"(
    big = {}
    local n = 0
    while collectgarbage("count") < 144 * 1024 do
        n = n + 1
        big[n] = { id = n, name = "row" .. n, x = n * 0.5, tags = { n, n + 1 } }
    end
    rows = n
    collectgarbage()
    frame = 0
    function Frame()
        frame = frame + 1
        -- Kept in a list, as positions of a frame are: values that stay in one loop would be
        -- optimised away by the compiler and never reach the collector.
        local list = {}
        for i = 1, 20000 do list[i] = Vector3.New(i, frame, 1) end
        local sum = Vector3.zero
        for i = 1000, 20000, 1000 do sum = sum + list[i] end
        for k = 1, 100 do
            local r = big[(frame * 100 + k) % rows + 1]
            r.x = r.x + 1
        end
        return sum.x
    end
)";

struct Trial {
    double worstMs = 0;
    double heapMb = 0;
};

Trial RunFrames(bool idleCollector) {
    eng::Engine::Reset();
    LuaManager::DestroyInstance();
    LuaManager& lua = LuaManager::Instance();
    lua.Create();
    lua.DoString(kGame);
    script::LuaFunction frameFn = lua.GetFunction("Frame");

    eng::Engine& engine = eng::Engine::Instance();
    engine.UseRealClock();
    eng::Application::targetFrameRate = 30;
    Clock::time_point frameStart{}, idleStart{};
    double overrunMs = 0;
    std::vector<double> frames;
    engine.AddSystem(eng::FramePhase::FrameStart, [&] { frameStart = Clock::now(); });
    engine.AddSystem(eng::FramePhase::AfterUpdate, [&] { frameFn.Call({}); });
    engine.SetIdleWork([&](Clock::time_point due) {
        idleStart = Clock::now();
        frames.push_back(std::chrono::duration<double, std::milli>(idleStart - frameStart).count() +
                         overrunMs);
        if (idleCollector) LuaManager::Instance().StepCollector(due);
        overrunMs = std::max(0.0, std::chrono::duration<double, std::milli>(Clock::now() - due).count());
    });
    engine.Run({.maxFrames = kFrames});
    Trial t;
    // The first frames warm the compiler up; they are left out.
    t.worstMs = frames.size() > 5 ? *std::max_element(frames.begin() + 5, frames.end()) : 0;
    t.heapMb = lua.ScriptMemoryInUse() / 1048576.0;
    if (std::getenv("BENCH_LOG"))
        std::printf("frames run by the script: %d, timed %zu\n", lua.DoString("return frame").at(0).ToInt(),
                    frames.size());
    frameFn = {};
    LuaManager::DestroyInstance();
    eng::Engine::Reset();
    return t;
}

struct Spread {
    double min, median, max;
};
Spread Of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    eng::Debug::SetConsoleEnabled(getenv("BENCH_LOG") != nullptr);
    std::vector<double> bare, idle, heap;
    for (int trial = 0; trial < kTrials; ++trial) {
        bare.push_back(RunFrames(false).worstMs);
        const Trial t = RunFrames(true);
        idle.push_back(t.worstMs);
        heap.push_back(t.heapMb);
        std::printf(
            "trial %d: worst frame %.1f ms bare, %.1f ms with the collector in idle time (heap %.0f MB)\n",
            trial + 1, bare.back(), idle.back(), heap.back());
    }
    const Spread b = Of(bare), i = Of(idle);
    std::printf("worst frame, bare LuaJIT: min %.1f median %.1f max %.1f ms\n", b.min, b.median, b.max);
    std::printf("worst frame, collector in idle time: min %.1f median %.1f max %.1f ms\n", i.min, i.median,
                i.max);
    bench::PrintRatio("worst frame in ms, 144 MB script heap, 20000 Vector3 a frame, collector in idle time",
                      {i.min, i.median, i.max}, bench::AtMost(33));
    benchmark::Shutdown();
    return 0;
}
