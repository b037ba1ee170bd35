#pragma once
// The stand-in meshes: box, sphere, capsule, plane and quad, in the sizes of the platform's
// primitives (unit box and sphere of diameter 1, capsule 2 high and 1 wide, plane of 10 x 10
// facing +Y, quad of 1 x 1 facing -Z), and meshes from `.mesh` JSON.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/math/Math.hpp"

namespace eng::gl {

struct MeshData {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<std::uint32_t> indices;  ///< three per triangle
};

enum class Primitive { Box, Sphere, Capsule, Plane, Quad };

MeshData MakePrimitive(Primitive kind);
/// "Box"/"Cube", "Sphere", "Capsule", "Plane", "Quad" (any letter case); none for other names.
std::optional<Primitive> PrimitiveFromName(std::string_view name);
/// {"vertices": [[x,y,z],...], "triangles": [[i,j,k],...] or flat, "normals"?, "uv"?}; normals
/// are made per face when missing. Throws std::runtime_error for a malformed mesh.
MeshData MeshFromJson(const nlohmann::json& j);

}  // namespace eng::gl
