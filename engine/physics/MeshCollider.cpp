/*
 * Supplies triangle meshes to the collider base. Meshes come from JSON, by primitive name or as
 * explicit arrays, or straight from code. Their indices are validated before a collider accepts
 * them, because the Bullet shape later reads the arrays in place. Replacing the mesh changes the
 * shape key, and the next SyncPose then calls MakeShape for a shape that shares ownership of the
 * mesh.
 */
#include "engine/physics/MeshCollider.hpp"

#include <cctype>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "engine/core/JsonMath.hpp"
#include "engine/core/Log.hpp"
#include "engine/physics/PhysicsWorld.hpp"

namespace eng {

// An index count of 7 fails, and so does index 3 in a mesh of 3 vertices. A mesh with no triangles
// passes; MakeShape turns it into no shape.
bool CollisionMesh::Validate(std::string& error) const {
    if (triangles.size() % 3 != 0) {
        error = fmt::format("{0} triangle indices is not a whole number of triangles", triangles.size());
        return false;
    }
    for (std::size_t i = 0; i < triangles.size(); ++i)
        if (triangles[i] < 0 || std::size_t(triangles[i]) >= vertices.size()) {
            error =
                fmt::format("triangle index {0} names vertex {1} of {2}", i, triangles[i], vertices.size());
            return false;
        }
    return true;
}

namespace {

/// The shapes a renderer draws by name, as collision meshes of the same size: a plane 10 units
/// square at y = 0, a unit quad facing -z, a unit box.
std::optional<CollisionMesh> PrimitiveMesh(std::string name) {
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    CollisionMesh m;
    if (name == "plane") {
        m.vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
        // Winding decides which side rays hit. For 0, 2, 1 the edges are (10, 0, 10) and (10, 0,
        // 0), whose cross product (0, 100, 0) points up.
        m.triangles = {0, 2, 1, 0, 3, 2};
    } else if (name == "quad") {
        m.vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        m.triangles = {0, 2, 1, 0, 3, 2};
    } else if (name == "box" || name == "cube") {
        // Bits 0, 1 and 2 of i pick the sign of x, y and z, so corner 5 is (0.5, -0.5, 0.5). The
        // triangles are wound to face outwards.
        for (int i = 0; i < 8; ++i)
            m.vertices.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
        m.triangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    } else {
        return std::nullopt;
    }
    return m;
}

}  // namespace

CollisionMesh CollisionMesh::FromJson(const nlohmann::json& j) {
    if (j.is_string()) {
        if (auto primitive = PrimitiveMesh(j.get<std::string>())) return *primitive;
        throw std::runtime_error(fmt::format(
            "no mesh \"{}\": a mesh collider takes \"Plane\", \"Quad\", \"Box\" or {{\"vertices\": [...], "
            "\"triangles\": [...]}}",
            j.get<std::string>()));
    }
    CollisionMesh mesh;
    if (!j.is_object()) throw std::runtime_error("a mesh is a JSON object");
    for (const auto& v : j.at("vertices")) mesh.vertices.push_back(v.get<Vector3>());
    for (const auto& t : j.at("triangles")) {
        // Nested and flat entries may be mixed; a flat list that leaves a triangle incomplete is
        // caught by Validate.
        if (t.is_array()) {
            if (t.size() != 3) throw std::runtime_error("a triangle has three vertex indices");
            for (const auto& i : t) mesh.triangles.push_back(i.get<int>());
        } else {
            mesh.triangles.push_back(t.get<int>());
        }
    }
    std::string error;
    if (!mesh.Validate(error)) throw std::runtime_error(error);
    return mesh;
}

bool MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles) {
    auto mesh = std::make_shared<CollisionMesh>();
    mesh->vertices = std::move(vertices);
    mesh->triangles = std::move(triangles);
    return SetSharedMesh(std::move(mesh));
}

bool MeshCollider::SetSharedMesh(std::shared_ptr<const CollisionMesh> mesh) {
    std::string error;
    // Null is accepted and clears the mesh.
    if (mesh && !mesh->Validate(error)) {
        Debug::LogError(fmt::format("MeshCollider on {0}: {1}", GetName(), error));
        return false;
    }
    mesh_ = std::move(mesh);
    return true;
}

Collider::ShapeKey MeshCollider::GetShapeKey(Vector3 scale) const {
    // The mesh counts by address, not by content. A shape keeps its mesh alive, so a new mesh
    // cannot take the same address while that shape exists.
    return {{}, scale, mesh_.get()};
}

namespace {
// The vertex arrays must outlive the shape that reads them, so both live in one object; the
// arrays come first so that they exist before the shape is built over them.
struct MeshArrays {
    // Taking vertices[0] needs a mesh with vertices: MakeShape rules out empty triangle lists, and
    // Validate ties their indices to real vertices.
    explicit MeshArrays(std::shared_ptr<const CollisionMesh> m)
        : mesh(std::move(m)),
          arrays(int(mesh->triangles.size() / 3), const_cast<int*>(mesh->triangles.data()),
                 3 * int(sizeof(int)), int(mesh->vertices.size()), const_cast<float*>(&mesh->vertices[0].x),
                 int(sizeof(Vector3))) {}
    std::shared_ptr<const CollisionMesh> mesh;
    btTriangleIndexVertexArray arrays;
};

class OwnedMeshShape : private MeshArrays, public btBvhTriangleMeshShape {
  public:
    explicit OwnedMeshShape(std::shared_ptr<const CollisionMesh> m)
        : MeshArrays(std::move(m)), btBvhTriangleMeshShape(&arrays, true) {}
};
}  // namespace

std::unique_ptr<btCollisionShape> MeshCollider::MakeShape(Vector3 scale) const {
    if (!mesh_ || mesh_->triangles.empty()) return nullptr;
    auto shape = std::make_unique<OwnedMeshShape>(mesh_);
    // Scaling a BVH shape rebuilds its tree, so a scale of 1 skips it. The scale is kept in this
    // shape's own arrays, leaving the shared mesh untouched.
    if (scale != Vector3(1)) shape->setLocalScaling(ToBullet(scale));
    return shape;
}

}  // namespace eng
