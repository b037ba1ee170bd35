#pragma once
// The six planes that bound a camera's view, and the box test behind "became visible".
#include <array>

#include "engine/math/Math.hpp"

namespace eng {

class Camera;
struct Bounds;

/// Points p with dot(normal, p) + distance >= 0 are on the normal's side.
struct Plane {
    Vector3 normal{0, 1, 0};
    float distance = 0;

    Plane() = default;
    Plane(Vector3 normal_, float distance_) : normal(normal_), distance(distance_) {}
    /// Through the point, facing along the (normalised) normal.
    Plane(Vector3 normal_, Vector3 point);
    float GetDistanceToPoint(Vector3 p) const { return glm::dot(normal, p) + distance; }
    bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0; }
};

struct Frustum {
    enum Side { Left = 0, Right, Bottom, Top, Near, Far };
    std::array<Plane, 6> planes;  ///< normals point into the view

    /// From a world-to-clip matrix (projection × world-to-camera, clip z in -1..1).
    static Frustum FromMatrix(const Matrix4x4& worldToClip);
    static Frustum FromCamera(const Camera& camera);

    bool Contains(Vector3 point) const;
    /// True when the box lies inside or crosses the boundary. Conservative near the frustum's
    /// edges, as the platform's test is: a box beside a corner may count as seen.
    bool Intersects(const Bounds& box) const;
};

}  // namespace eng
