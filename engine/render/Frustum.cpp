#include "engine/render/Frustum.hpp"

#include "engine/render/Bounds.hpp"
#include "engine/render/Camera.hpp"

namespace eng {

Plane::Plane(Vector3 normal_, Vector3 point)
    : normal(Math::Normalize(normal_)), distance(-glm::dot(normal, point)) {}

Frustum Frustum::FromMatrix(const Matrix4x4& m) {
    // Each plane is a sum of the clip matrix's rows: -w <= x, y, z <= w inside.
    auto row = [&](int r) { return Vector4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const Vector4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    Frustum f;
    for (int i = 0; i < 6; ++i) {
        const Vector3 n(raw[i]);
        const float len = glm::length(n);
        f.planes[static_cast<std::size_t>(i)] = len > 0 ? Plane(n / len, raw[i].w / len) : Plane(n, raw[i].w);
    }
    return f;
}

Frustum Frustum::FromCamera(const Camera& camera) {
    return FromMatrix(camera.GetProjectionMatrix() * camera.GetWorldToCameraMatrix());
}

bool Frustum::Contains(Vector3 point) const {
    for (const Plane& p : planes)
        if (p.GetDistanceToPoint(point) < 0) return false;
    return true;
}

bool Frustum::Intersects(const Bounds& box) const {
    for (const Plane& p : planes) {
        // The corner furthest along the plane's normal; if even it is outside, all are.
        const Vector3 far = box.center + Vector3(box.extents.x * (p.normal.x >= 0 ? 1.f : -1.f),
                                                 box.extents.y * (p.normal.y >= 0 ? 1.f : -1.f),
                                                 box.extents.z * (p.normal.z >= 0 ? 1.f : -1.f));
        if (p.GetDistanceToPoint(far) < 0) return false;
    }
    return true;
}

}  // namespace eng
