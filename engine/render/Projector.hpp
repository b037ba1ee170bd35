#pragma once
// A projector casts its material onto the surfaces inside its view (blob and real-time shadows).
// Data only: the drawing belongs to the renderers.
#include <memory>

#include "engine/assets/Asset.hpp"
#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"

namespace eng {

class Projector : public Behaviour {
  public:
    float fieldOfView = 60;  ///< vertical, degrees
    float aspectRatio = 1;
    float nearClipPlane = 0.1f;
    float farClipPlane = 100;
    bool orthographic = false;
    float orthographicSize = 10;
    int ignoreLayers = 0;  ///< layers the projection leaves out
    std::shared_ptr<Asset> material;

    Matrix4x4 GetProjectionMatrix() const;
};

}  // namespace eng
