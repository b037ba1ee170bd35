/*
 * Builds triangle meshes in memory, either from a few built-in shapes or from JSON, without
 * touching the graphics context. Flat shapes are put together from AddQuad calls and round ones
 * come from the ring grid in Rounded. MeshFromJson reads the lists, checks the indices and then
 * fills in normals and texture coordinates, in that order, because making normals looks vertices
 * up by index. Meshes from both routes end with as many normals and uvs as positions.
 */
#include "engine/render/gl/Primitives.hpp"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/Text.hpp"

namespace eng::gl {

namespace {

constexpr float kPi = 3.14159265358979f;

// Appends a parallelogram with corners origin, origin + u, origin + u + v and origin + v. It gets
// four vertices of its own, so neighbouring faces of a box keep separate normals and hard edges:
// six calls give 24 vertices and 36 indices.
void AddQuad(MeshData& m, Vector3 origin, Vector3 u, Vector3 v, Vector3 normal) {
    // Taken before the corners are added: for the second quad of a mesh it is 4, and the indices
    // become 4, 5, 6, 4, 6, 7.
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    const Vector3 corners[4] = {origin, origin + u, origin + u + v, origin + v};
    const Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        m.positions.push_back(corners[i]);
        m.normals.push_back(normal);
        m.uvs.push_back(uv[i]);
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

// Rings of latitude from the bottom pole up. With a stretch, the two halves move apart and the
// band between the equator rings is the capsule's straight side.
MeshData Rounded(float radius, float stretch) {
    MeshData m;
    constexpr int slices = 24, stacks = 16;
    for (int i = 0; i <= stacks; ++i) {
        const float phi = kPi * static_cast<float>(i) / stacks - kPi / 2;
        // Ring 8 is the equator (phi 0) and belongs to the lower half; ring 9 is the first to be
        // lifted. With radius 0.5 and stretch 1 the poles land at y = -1 and y = 1, which makes
        // the capsule 2 high.
        const float lift = (i <= stacks / 2 ? -stretch : stretch) * 0.5f;
        // One vertex more than there are slices: the last repeats the first one's place with u = 1
        // instead of 0, so the texture does not run backwards across the seam. A ring thus has 25
        // vertices.
        for (int j = 0; j <= slices; ++j) {
            const float theta = 2 * kPi * static_cast<float>(j) / slices;
            const Vector3 n{std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta)};
            // The normal stays the unit sphere's; the lift moves the position alone.
            m.positions.push_back(n * radius + Vector3(0, lift, 0));
            m.normals.push_back(n);
            m.uvs.emplace_back(static_cast<float>(j) / slices, static_cast<float>(i) / stacks);
        }
    }
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            // b sits one ring above a: for i = 1, j = 0 they are 25 and 50. The loops stop one
            // short of the last ring and column, so b + 1 stays inside the grid.
            const auto a = static_cast<std::uint32_t>(i * (slices + 1) + j), b = a + slices + 1;
            for (std::uint32_t k : {a, b, a + 1, a + 1, b, b + 1}) m.indices.push_back(k);
        }
    return m;
}

}  // namespace

MeshData MakePrimitive(Primitive kind) {
    MeshData m;
    switch (kind) {
        case Primitive::Box: {
            const float h = 0.5f;
            AddQuad(m, {-h, -h, -h}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
            AddQuad(m, {h, -h, h}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1});
            AddQuad(m, {-h, -h, h}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0});
            AddQuad(m, {h, -h, -h}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0});
            AddQuad(m, {-h, h, -h}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
            AddQuad(m, {-h, -h, h}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0});
            return m;
        }
        case Primitive::Sphere:
            return Rounded(0.5f, 0);
        case Primitive::Capsule:
            return Rounded(0.5f, 1);
        case Primitive::Plane:
            AddQuad(m, {-5, 0, -5}, {10, 0, 0}, {0, 0, 10}, {0, 1, 0});
            return m;
        case Primitive::Quad:
            AddQuad(m, {-0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
            return m;
    }
    // Reached by a value outside the enumerators, which gives an empty mesh.
    return m;
}

// The whole name must match after lowering; nothing is trimmed or matched in part.
std::optional<Primitive> PrimitiveFromName(std::string_view name) {
    const std::string lower = ToLowerAscii(name);
    if (lower == "box" || lower == "cube") return Primitive::Box;
    if (lower == "sphere") return Primitive::Sphere;
    if (lower == "capsule") return Primitive::Capsule;
    if (lower == "plane") return Primitive::Plane;
    if (lower == "quad") return Primitive::Quad;
    return std::nullopt;
}

// Errors of the JSON library (a missing key, a short vertex, a wrong type) are turned into the
// same std::runtime_error as the checks below, so callers have one type to catch.
MeshData MeshFromJson(const nlohmann::json& j) {
    MeshData m;
    try {
        for (const auto& v : j.at("vertices"))
            m.positions.emplace_back(v.at(0).get<float>(), v.at(1).get<float>(), v.at(2).get<float>());
        // [[0,1,2],[0,2,3]] and [0,1,2,0,2,3] give the same index list. Inner arrays are simply
        // joined, so the length check further down looks at the total and not at each array.
        for (const auto& t : j.at("triangles")) {
            if (t.is_array())
                for (const auto& i : t) m.indices.push_back(i.get<std::uint32_t>());
            else
                m.indices.push_back(t.get<std::uint32_t>());
        }
        if (auto n = j.find("normals"); n != j.end())
            for (const auto& v : *n)
                m.normals.emplace_back(v.at(0).get<float>(), v.at(1).get<float>(), v.at(2).get<float>());
        if (auto u = j.find("uv"); u != j.end())
            for (const auto& v : *u) m.uvs.emplace_back(v.at(0).get<float>(), v.at(1).get<float>());
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("bad mesh: ") + e.what());
    }
    if (m.indices.size() % 3 != 0) throw std::runtime_error("bad mesh: triangles need three indices each");
    // Must come before the normals are made, which index positions unchecked. A -1 in the file has
    // become 4294967295 by now and is refused here too.
    for (std::uint32_t i : m.indices)
        if (i >= m.positions.size()) throw std::runtime_error("bad mesh: a triangle names a missing vertex");
    // A list of the wrong length is dropped as a whole and made anew, just like a missing one.
    if (m.normals.size() != m.positions.size()) {
        // Face normals summed per vertex: smooth where faces share vertices.
        m.normals.assign(m.positions.size(), Vector3(0));
        for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            const Vector3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                          c = m.positions[m.indices[t + 2]];
            // Left unnormalised: its length is twice the triangle's area, so larger faces weigh
            // more in the sum. For (0,0,0), (1,0,0), (0,1,0) it is (0,0,1).
            const Vector3 n = glm::cross(b - a, c - a);
            for (int k = 0; k < 3; ++k) m.normals[m.indices[t + static_cast<std::size_t>(k)]] += n;
        }
        // Vertices that no triangle uses, or whose faces have no area or cancel out, have a zero
        // sum; normalising that would divide by zero, so they point up.
        for (auto& n : m.normals) n = glm::length(n) > 0 ? glm::normalize(n) : Vector3(0, 1, 0);
    }
    if (m.uvs.size() != m.positions.size()) m.uvs.assign(m.positions.size(), Vector2(0));
    return m;
}

}  // namespace eng::gl
