/*
 * Computes the derived data of a mesh and merges several meshes into one. CombineMeshes leaves
 * normals and bounds empty, so a caller that needs them recalculates both afterwards.
 */
#include "src/navigation/AuthoringMesh.hpp"

#include <algorithm>

namespace NavMeshExtension {

using eng::Vector3;

void Mesh::Clear() {
    vertices.clear();
    uv.clear();
    triangles.clear();
    normals.clear();
    bounds = {};
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3(0));
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (std::max({a, b, c}) >= int(vertices.size()) || std::min({a, b, c}) < 0) continue;
        // The cross product keeps its length, which is twice the face's area, so large faces pull
        // a shared normal harder than small ones.
        Vector3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) n = eng::Math::Normalize(n);
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = {};
        return;
    }
    Vector3 mn = vertices[0], mx = vertices[0];
    for (const auto& v : vertices) {
        mn = glm::min(mn, v);
        mx = glm::max(mx, v);
    }
    // Size is the full extent: corners (0,0,0) and (2,4,6) give centre (1,2,3) and size (2,4,6).
    bounds = {(mn + mx) * 0.5f, mx - mn};
}

void Mesh::CombineMeshes(const std::vector<CombineInstance>& parts) {
    std::vector<Vector3> v;
    std::vector<eng::Vector2> u;
    std::vector<int> t;
    for (const auto& part : parts) {
        if (!part.mesh) continue;
        // After a first part with 4 vertices, index 0 of the next part becomes 4.
        const int base = static_cast<int>(v.size());
        for (const auto& p : part.mesh->vertices) v.push_back(Vector3(part.transform * eng::Vector4(p, 1)));
        // Missing texture coordinates are filled with zero, so uv stays as long as vertices.
        for (std::size_t i = 0; i < part.mesh->vertices.size(); ++i)
            u.push_back(i < part.mesh->uv.size() ? part.mesh->uv[i] : eng::Vector2(0));
        for (int index : part.mesh->triangles) t.push_back(base + index);
    }
    // Cleared only now, because this mesh may itself be one of the parts.
    Clear();
    vertices = std::move(v);
    uv = std::move(u);
    triangles = std::move(t);
}

}  // namespace NavMeshExtension
