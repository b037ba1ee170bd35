#pragma once
// Hand-made walkable meshes: a level designer places points, groups them into sub-meshes (each a
// triangle fan), welds the sub-meshes into one mesh and exports it as a Wavefront OBJ file.
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"
#include "src/navigation/AuthoringMesh.hpp"

namespace eng {
class GameObject;
}

namespace NavMeshExtension {

/// Point indices of one sub-mesh.
struct SubPoints {
    std::vector<int> list;
};

class NavMeshObject final : public eng::Behaviour {
  public:
    bool autoSplit = false;
    int splitAt = 4;
    float yOffset = 0.015f;            ///< added to the height of every placed point
    std::vector<eng::Vector3> list;    ///< every placed point, in local space
    std::vector<int> current;          ///< points of the sub-mesh being edited, in placing order
    std::vector<SubPoints> subPoints;  ///< one entry per sub-mesh
    std::shared_ptr<Mesh> subMesh;     ///< mesh of the sub-mesh being edited

    /// Places a new point at a world position (raised by yOffset). The first point also moves
    /// the object there.
    void AddPoint(eng::Vector3 point);
    /// Reuses a placed point; an index that names no point is logged and ignored.
    void AddPoint(int index);
    /// Starts a new sub-mesh on a child object "New SubMesh" and returns that child.
    eng::GameObject* CreateSubMesh();
    /// Rebuilds the edited sub-mesh from the points of `current`.
    void CreateMesh();
    /// Fan triangles over the indices (or over 0..n-1 of `current` when none are given), each
    /// twice, once per side: 6n - 12 entries for n points, none for fewer than 3.
    std::vector<int> RecalculateTriangles(
        const std::optional<std::vector<int>>& indices = std::nullopt) const;
    /// Converts the world positions to local space in place and makes them the edited mesh's
    /// vertices.
    void UpdateMesh(std::vector<eng::Vector3>& verts);
    /// Welds every sub-mesh into one mesh on the first mesh filter, merging equal vertices, and
    /// writes it to "<mesh name>.obj" in the export folder.
    void Combine();

    /// The folder for OBJ exports: the setting "navmesh_export_dir", else "NavMeshExport".
    static std::filesystem::path ExportFolder();

  private:
    SubPoints& CurrentSubPoints();
};

}  // namespace NavMeshExtension
