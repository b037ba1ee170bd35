#pragma once
// A collider made of triangles (terrain geometry). Rays hit the front faces only: a triangle
// (a, b, c) faces the side that (b - a) x (c - a) points to.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/physics/Collider.hpp"

namespace eng {

struct CollisionMesh {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;  ///< three vertex indices per triangle

    /// Checks the indices; the reason goes to error.
    bool Validate(std::string& error) const;
    /// {"vertices": [[x,y,z],...], "triangles": [[i,j,k],...] or [i,j,k,...]}; throws
    /// std::runtime_error on a malformed or inconsistent mesh.
    static CollisionMesh FromJson(const nlohmann::json& j);
};

class MeshCollider final : public Collider {
  public:
    /// False (and an error log) for a mesh with bad indices; the old mesh is kept then.
    bool SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles);
    bool SetSharedMesh(std::shared_ptr<const CollisionMesh> mesh);
    const std::shared_ptr<const CollisionMesh>& GetSharedMesh() const { return mesh_; }

  protected:
    ShapeKey GetShapeKey(Vector3 scale) const override;
    std::unique_ptr<btCollisionShape> MakeShape(Vector3 scale) const override;

  private:
    std::shared_ptr<const CollisionMesh> mesh_;
};

}  // namespace eng
