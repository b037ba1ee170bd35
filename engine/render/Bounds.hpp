#pragma once
// Axis-aligned boxes: what renderers report to cameras for the visibility test.
#include "engine/math/Math.hpp"
#include "engine/physics/Ray.hpp"

namespace eng {

struct Bounds {
    Vector3 center{0};
    Vector3 extents{0};  ///< half the size

    Bounds() = default;
    Bounds(Vector3 center_, Vector3 size) : center(center_), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(Vector3 min, Vector3 max);
    /// Grows to hold the point or the box.
    void Encapsulate(Vector3 point);
    void Encapsulate(const Bounds& other);
    /// Grows the size by amount on every axis.
    void Expand(float amount);
    /// Points on the surface count as inside.
    bool Contains(Vector3 point) const;
    bool Intersects(const Bounds& other) const;
    Vector3 ClosestPoint(Vector3 point) const;
    float SqrDistance(Vector3 point) const;
    /// Distance along the ray to the box (0 from inside); false when the ray misses.
    bool IntersectRay(const Ray& ray, float* distance = nullptr) const;
    /// The axis-aligned box around this one after transforming it by m (a local-to-world matrix).
    Bounds Transformed(const Matrix4x4& m) const;

    bool operator==(const Bounds&) const = default;
};

}  // namespace eng
