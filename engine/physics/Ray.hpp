#pragma once
#include "engine/math/Math.hpp"

namespace eng {

/// A half line: origin and a unit direction.
struct Ray {
    Vector3 origin{0};
    Vector3 direction{0, 0, 1};

    Ray() = default;
    /// The direction is normalised (a zero direction stays zero).
    Ray(Vector3 o, Vector3 d) : origin(o), direction(Math::Normalize(d)) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace eng
