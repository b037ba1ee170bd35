/*
 * Builds the projection matrix for left-handed space with depth running from -1 to 1.
 */
#include "engine/render/Projector.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Transform.hpp"

namespace eng {

Matrix4x4 Projector::GetProjectionMatrix() const {
    if (orthographic) {
        // The size is half the height: size 10 with aspect 2 spans 20 high and 40 wide.
        const float h = orthographicSize, w = orthographicSize * aspectRatio;
        return glm::orthoLH_NO(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspectiveLH_NO(fieldOfView * Math::Deg2Rad, aspectRatio, nearClipPlane, farClipPlane);
}

}  // namespace eng
