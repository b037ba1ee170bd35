#pragma once
// One point of a trail: where, which way is up there, and when it was made.
#include "engine/math/Math.hpp"

struct TronTrailSection {
    eng::Vector3 point{0};
    eng::Vector3 upDir{0};
    float time = 0;  ///< seconds of game time

    TronTrailSection() = default;
    TronTrailSection(eng::Vector3 p, float t) : point(p), time(t) {}
};
