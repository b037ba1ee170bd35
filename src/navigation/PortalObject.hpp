#pragma once
#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"

namespace NavMeshExtension {

/// Marks one end of a portal; the colour is the editor gizmo's.
class PortalObject final : public eng::Behaviour {
  public:
    eng::Color color{1, 1, 1, 1};
};

}  // namespace NavMeshExtension
