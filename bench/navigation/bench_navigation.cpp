// Path queries and agents walking, each beside the bare Detour calls that do the same work,
// measured in the same run. The printed ratios are the engine layer's overhead (goal: 1.3 or
// less).
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/support/BenchRatio.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/nav/NavMesh.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/nav/NavMeshBuilder.hpp"

namespace {

using eng::Vector3;

constexpr int kAgents = 500;
// At kDt this is 2 simulated seconds between new goals.
constexpr int kRetargetEvery = 100;  // frames
constexpr float kDt = 0.02f;
constexpr int kPairs = 256;

/// An 80 x 80 floor with a 2 x 2 pillar in the middle of every 8 x 8 block.
std::shared_ptr<eng::NavMesh> GeneratedSurface() {
    // Built on the first call and shared from then on, so the benchmarks all query the same
    // surface and the build is paid for once.
    static std::shared_ptr<eng::NavMesh> surface = [] {
        eng::NavMeshBuildSource floor;
        for (int z = 0; z < 80; ++z)
            for (int x = 0; x < 80; ++x) {
                // Leaves out the cells at 3 and 4 on both axes, so the first block has a hole from
                // 3 to 5. The pillar is missing floor rather than raised geometry: 100 blocks lose
                // 4 cells each, leaving 6,000 of the 6,400.
                if (x % 8 >= 3 && x % 8 < 5 && z % 8 >= 3 && z % 8 < 5) continue;
                // Each cell adds its own four vertices and shares none with its neighbours, so its
                // indices start at the current vertex count. The second cell has base 4 and makes
                // triangles 4, 5, 6 and 4, 6, 7.
                int base = static_cast<int>(floor.vertices.size());
                float fx = float(x), fz = float(z);
                floor.vertices.insert(floor.vertices.end(),
                                      {{fx, 0, fz}, {fx, 0, fz + 1}, {fx + 1, 0, fz + 1}, {fx + 1, 0, fz}});
                floor.indices.insert(floor.indices.end(),
                                     {base, base + 1, base + 2, base, base + 2, base + 3});
            }
        eng::NavMeshBuildSettings settings;
        settings.cellSize = 0.25f;
        settings.agentRadius = 0.4f;
        auto built = eng::NavMeshBuilder::Build({floor}, settings);
        if (!built.ok) {
            std::fprintf(stderr, "surface build failed: %s\n", built.error.c_str());
            std::abort();
        }
        return eng::NavMesh::Load(built.data);
    }();
    return surface;
}

// Draws random spots at least 1 unit inside the floor's edge and keeps the surface position found
// for each, drawing again when Sample finds none. The same seed gives the same points, which is
// how the engine and Detour benchmarks get identical work.
std::vector<Vector3> SurfacePoints(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> coord(1.f, 79.f);
    std::vector<Vector3> points;
    while (int(points.size()) < count) {
        eng::NavMeshHit hit;
        if (GeneratedSurface()->Sample({coord(rng), 0, coord(rng)}, hit, 1.f, eng::NavMesh::AllAreas))
            points.push_back(hit.position);
    }
    return points;
}

// Times per iteration in microseconds, as the benchmarks report them.
double pathUs = 0, detourPathUs = 0, agentsUs = 0, detourAgentsUs = 0;

// Cycles through the 256 prepared pairs, so sampling points stays outside the timed loop. One path
// object is reused for every query.
void BM_CalculatePath(benchmark::State& state) {
    eng::NavMesh::SetActive(GeneratedSurface());
    auto from = SurfacePoints(kPairs, 1), to = SurfacePoints(kPairs, 2);
    eng::NavMeshPath path;
    std::size_t i = 0;
    for (auto _ : state) {
        eng::NavMesh::CalculatePath(from[i % kPairs], to[i % kPairs], eng::NavMesh::AllAreas, path);
        benchmark::DoNotOptimize(path.corners.data());
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    eng::NavMesh::SetActive(nullptr);
}

// Does a path query by hand in the timed loop: snap both ends to polygons, find the chain of
// polygons between them, then pull it straight into corners. It uses the same seeds as
// BM_CalculatePath, so both see the same pairs in the same order.
void BM_DetourPath(benchmark::State& state) {
    auto surface = GeneratedSurface();
    dtNavMeshQuery* query = surface->GetQuery();
    dtQueryFilter filter;
    auto from = SurfacePoints(kPairs, 1), to = SurfacePoints(kPairs, 2);
    // Detour takes half extents, so the search box is 4 wide and 8 high around each point.
    const float extents[3] = {2, 4, 2};
    dtPolyRef polys[256];
    float straight[256 * 3];
    std::size_t i = 0;
    for (auto _ : state) {
        dtPolyRef a = 0, b = 0;
        float pa[3], pb[3];
        query->findNearestPoly(&from[i % kPairs].x, extents, &filter, &a, pa);
        query->findNearestPoly(&to[i % kPairs].x, extents, &filter, &b, pb);
        int n = 0, corners = 0;
        query->findPath(a, b, pa, pb, &filter, polys, &n, 256);
        // When the goal cannot be reached, findPath returns a partial path whose last polygon is
        // not b. The end point is then moved onto that last polygon so that the straight path ends
        // within the chain.
        if (n > 0 && polys[n - 1] != b) query->closestPointOnPoly(polys[n - 1], pb, pb, nullptr);
        query->findStraightPath(pa, pb, polys, n, straight, nullptr, nullptr, &corners, 256);
        benchmark::DoNotOptimize(straight);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_AgentsFrame(benchmark::State& state) {
    eng::Engine::Reset();
    eng::NavMesh::SetActive(GeneratedSurface());
    auto starts = SurfacePoints(kAgents, 3);
    std::vector<eng::NavMeshAgent*> agents;
    for (int a = 0; a < kAgents; ++a) {
        eng::GameObject* go = eng::GameObject::Create("agent");
        go->transform()->SetPosition(starts[a]);
        agents.push_back(go->AddComponent<eng::NavMeshAgent>());
    }
    // Each retarget uses the next seed, from 10 up. The Detour version counts the same way, so
    // both get the same sequence of goals.
    unsigned seed = 10;
    auto retarget = [&] {
        auto goals = SurfacePoints(kAgents, seed++);
        for (int a = 0; a < kAgents; ++a) agents[a]->SetDestination(goals[a]);
    };
    retarget();
    long frame = 0;
    for (auto _ : state) {
        // Calls the agents' update directly, so the timing covers no full engine step.
        eng::NavMeshAgent::UpdateAgents(kDt);
        if (++frame % kRetargetEvery == 0) {
            // Choosing goals and setting destinations is kept off the clock here and in the Detour
            // version alike, so only the walking is compared.
            state.PauseTiming();
            retarget();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * kAgents);
    eng::Engine::Reset();
    eng::NavMesh::SetActive(nullptr);
}

/// The Detour work of one agent per frame: the next corners, then a move along the surface.
void BM_DetourAgentsFrame(benchmark::State& state) {
    auto surface = GeneratedSurface();
    dtNavMeshQuery* query = surface->GetQuery();
    dtQueryFilter filter;
    auto starts = SurfacePoints(kAgents, 3);
    std::vector<dtPathCorridor> corridors(kAgents);
    const float extents[3] = {1, 2, 1};
    for (int a = 0; a < kAgents; ++a) {
        // Allocates room for 256 polygons, matching the path buffer in retarget. It must come
        // before reset, which writes the starting polygon into that storage.
        corridors[a].init(256);
        dtPolyRef ref = 0;
        float p[3];
        query->findNearestPoly(&starts[a].x, extents, &filter, &ref, p);
        corridors[a].reset(ref, p);
    }
    unsigned seed = 10;
    auto retarget = [&] {
        auto goals = SurfacePoints(kAgents, seed++);
        dtPolyRef polys[256];
        for (int a = 0; a < kAgents; ++a) {
            dtPolyRef end = 0;
            float e[3];
            query->findNearestPoly(&goals[a].x, extents, &filter, &end, e);
            int n = 0;
            // Plans from where the corridor stands now, not from its original start, so an agent
            // carries on from the place it has walked to.
            query->findPath(corridors[a].getFirstPoly(), end, corridors[a].getPos(), e, &filter, polys, &n,
                            256);
            corridors[a].setCorridor(e, polys, n);
        }
    };
    retarget();
    // 3.5 units per second over 0.02 s is 0.07 units a frame, or about 7 units between retargets.
    const float step = 3.5f * kDt;
    long frame = 0;
    for (auto _ : state) {
        for (auto& c : corridors) {
            float corners[4 * 3];
            unsigned char flags[4];
            dtPolyRef refs[4];
            int n = c.findCorners(corners, flags, refs, 4, query, &filter);
            // With no corner left ahead there is nothing to steer towards, so the agent stays put
            // until the next retarget.
            if (n == 0) continue;
            float dir[3], goal[3];
            dtVsub(dir, corners, c.getPos());
            float d = dtVlen(dir);
            // Scales the vector to the first corner down to one step: at distance 0.7 the factor
            // is 0.1, giving 0.07. Nearer than a step, the factor is 1, so the goal is the corner
            // itself without overshoot, and a distance of zero is never divided by.
            dtVmad(goal, c.getPos(), dir, d > step ? step / d : 1.f);
            // Moves along the surface and updates the corridor's position and first polygons,
            // which the next frame's findCorners starts from.
            c.movePosition(goal, query, &filter);
        }
        if (++frame % kRetargetEvery == 0) {
            state.PauseTiming();
            retarget();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * kAgents);
}

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // This is real time per iteration in the benchmark's own unit. The ratios in main hold
            // because all four benchmarks are registered in microseconds.
            double us = run.GetAdjustedRealTime();
            const std::string name = run.benchmark_name();
            // The whole name is compared, so adding an argument or another suffix to a
            // registration would leave its time at zero.
            if (name == "BM_CalculatePath") pathUs = us;
            if (name == "BM_DetourPath") detourPathUs = us;
            if (name == "BM_AgentsFrame") agentsUs = us;
            if (name == "BM_DetourAgentsFrame") detourAgentsUs = us;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_CalculatePath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetourPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AgentsFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetourAgentsFrame)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    eng::Debug::SetConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A Detour time still at zero means that benchmark did not run, for instance because of a
    // filter, and NAN stands in for the ratio. Otherwise 52 us against 40 us gives 1.3, right at
    // the goal.
    bench::PrintRatio("path query / Detour alone", detourPathUs > 0 ? pathUs / detourPathUs : NAN,
                      bench::AtMost(1.3));
    bench::PrintRatio(std::to_string(kAgents) + " agents walking, one frame / Detour alone",
                      detourAgentsUs > 0 ? agentsUs / detourAgentsUs : NAN, bench::AtMost(1.3));
    benchmark::Shutdown();
    return 0;
}
