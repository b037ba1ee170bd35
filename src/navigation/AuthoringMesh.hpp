#pragma once
// The mesh pieces the navmesh authoring kit works with: a mesh, the filter that holds it on an
// object, the renderer that shows it and its material. They stand in for the engine's renderer
// types until it has them; nothing outside this folder uses them.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"

namespace NavMeshExtension {

struct Bounds {
    eng::Vector3 center{0};
    eng::Vector3 size{0};
};

class Mesh {
  public:
    std::string name;
    std::vector<eng::Vector3> vertices;
    std::vector<eng::Vector2> uv;
    std::vector<int> triangles;
    std::vector<eng::Vector3> normals;
    Bounds bounds;

    struct CombineInstance {
        std::shared_ptr<const Mesh> mesh;
        eng::Matrix4x4 transform{1};
    };

    void Clear();
    /// Per-vertex normals: the sum of the faces around each vertex, normalised.
    void RecalculateNormals();
    void RecalculateBounds();
    /// Replaces the contents with all parts merged into one, each moved by its matrix.
    void CombineMeshes(const std::vector<CombineInstance>& parts);
};

struct Material {
    std::string name;
};

class MeshFilter final : public eng::Component {
  public:
    std::shared_ptr<Mesh> sharedMesh;
};

class MeshRenderer final : public eng::Behaviour {
  public:
    std::shared_ptr<Material> sharedMaterial;
};

}  // namespace NavMeshExtension
