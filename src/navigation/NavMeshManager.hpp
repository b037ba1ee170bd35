#pragma once
#include <memory>

#include "engine/core/Component.hpp"
#include "src/navigation/AuthoringMesh.hpp"

namespace NavMeshExtension {

/// Holds what the authored walkable meshes share: their material and whether they are shown.
class NavMeshManager final : public eng::Behaviour {
  public:
    std::shared_ptr<Material> meshMaterial;
    bool rendererToggle = true;
};

}  // namespace NavMeshExtension
