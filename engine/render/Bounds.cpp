/*
 * Does box arithmetic on a centre and half sizes. Growing a box goes through its min and max
 * corners and back by SetMinMax, while the queries compare corners axis by axis. They rely on
 * extents not being negative, so that min stays below max.
 */
#include "engine/render/Bounds.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

void Bounds::SetMinMax(Vector3 lo, Vector3 hi) {
    extents = (hi - lo) * 0.5f;
    center = lo + extents;
}

// A default box is a point at the origin, which stays inside after growing; start from the first
// point to avoid that.
void Bounds::Encapsulate(Vector3 point) {
    SetMinMax(glm::min(min(), point), glm::max(max(), point));
}

void Bounds::Encapsulate(const Bounds& other) {
    SetMinMax(glm::min(min(), other.min()), glm::max(max(), other.max()));
}

void Bounds::Expand(float amount) {
    // Half goes to each side: an amount of 2 moves every face out by 1.
    extents += Vector3(amount * 0.5f);
}

bool Bounds::Contains(Vector3 p) const {
    Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& o) const {
    Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

Vector3 Bounds::ClosestPoint(Vector3 p) const {
    return glm::clamp(p, min(), max());
}

float Bounds::SqrDistance(Vector3 p) const {
    Vector3 d = p - ClosestPoint(p);
    return glm::dot(d, d);
}

bool Bounds::IntersectRay(const Ray& ray, float* distance) const {
    // Slabs: the ray is inside the box between the latest entry and the earliest exit.
    float enter = 0, leave = std::numeric_limits<float>::infinity();
    Vector3 lo = min(), hi = max();
    for (int axis = 0; axis < 3; ++axis) {
        float o = ray.origin[axis], d = ray.direction[axis];
        if (std::abs(d) < 1e-12f) {
            // A ray parallel to this slab never crosses it, so only the origin decides, and the
            // division by d is avoided.
            if (o < lo[axis] || o > hi[axis]) return false;
            continue;
        }
        float t0 = (lo[axis] - o) / d, t1 = (hi[axis] - o) / d;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    // A box from -1 to 1 seen from z = -5 along +z gives 4.
    if (distance) *distance = enter;
    return true;
}

Bounds Bounds::Transformed(const Matrix4x4& m) const {
    // The new extents along each world axis are the absolute matrix times the old extents.
    Vector3 c = Vector3(m * Vector4(center, 1.f));
    Vector3 e{0};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) e[row] += std::abs(m[col][row]) * extents[col];
    Bounds b;
    b.center = c;
    b.extents = e;
    return b;
}

}  // namespace eng
