// Navigation surfaces (`.navmesh`): loaded, then asked what the client asks of them.
#include <cmath>

#include "FuzzSupport.hpp"
#include "engine/nav/NavMesh.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    std::string error;
    auto surface = eng::NavMesh::Load(std::span<const std::uint8_t>(data, size), &error);
    if (!surface) return 0;
    const eng::Vector3 lo = surface->GetBoundsMin(), hi = surface->GetBoundsMax();
    // Two opposite corners, the centre, two mixed corners and a point outside the bounds. The
    // loops below pair each with all six, itself included, so 36 rays and paths are asked for,
    // among them ones of zero length and ones that start or end off the surface's box.
    const eng::Vector3 points[] = {lo,      hi, (lo + hi) * 0.5f, {lo.x, hi.y, hi.z}, {hi.x, lo.y, lo.z},
                                   lo - 1.f};
    for (const auto& a : points) {
        eng::NavMeshHit hit;
        (void)surface->Sample(a, hit, 4.f, eng::NavMesh::AllAreas);
        for (const auto& b : points) {
            (void)surface->Ray(a, b, hit, eng::NavMesh::AllAreas);
            eng::NavMeshPath path;
            (void)surface->FindPath(a, b, eng::NavMesh::AllAreas, path);
        }
    }
    (void)surface->Triangulate();
    return 0;
}
