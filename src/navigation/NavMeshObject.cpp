/*
 * Builds fan-shaped sub-meshes from placed points, then welds them into one mesh and writes that
 * as OBJ text. Positions are stored once, in list, while current and subPoints hold indices into
 * it. The usual order is CreateSubMesh, AddPoint for the corners and CreateMesh, repeated for each
 * sub-mesh, with Combine at the end. Combine clears current, so editing goes on with a new
 * sub-mesh.
 */
#include "src/navigation/NavMeshObject.hpp"

#include <algorithm>
#include <sstream>
#include <unordered_map>

#include "engine/core/Files.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Settings.hpp"
#include "src/navigation/NavMeshManager.hpp"

namespace NavMeshExtension {

using eng::Vector3;

namespace {

std::string JoinIndices(const std::vector<int>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ", ";
        out += std::to_string(values[i]);
    }
    return out;
}

// A mesh name becomes a file name: nothing in it may lead out of the export folder.
std::string FileNameFor(const std::string& meshName) {
    std::string name = meshName.empty() ? "NavMesh" : meshName;
    // "a/b:c" becomes "a_b_c". The cast keeps bytes of 0x80 and above, as in UTF-8 names, from
    // counting as negative and being replaced like control characters.
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) c = '_';
    if (name == "." || name == "..") name = "NavMesh";
    return name + ".obj";
}

// Hash for the weld in Combine. Equal vectors must hash alike, and std::hash<float> keeps that
// even for 0 and -0, which compare equal.
struct VectorHash {
    std::size_t operator()(const Vector3& v) const {
        std::hash<float> h;
        return h(v.x) * 73856093u ^ h(v.y) * 19349663u ^ h(v.z) * 83492791u;
    }
};

}  // namespace

SubPoints& NavMeshObject::CurrentSubPoints() {
    // Points placed before any sub-mesh was started still belong to one.
    if (subPoints.empty()) subPoints.emplace_back();
    // The reference holds until the next sub-mesh is added, since growing subPoints may move its
    // entries.
    return subPoints.back();
}

void NavMeshObject::AddPoint(Vector3 point) {
    Vector3 p = point + Vector3(0, yOffset, 0);
    // The object must move before the point is converted, so that the first point becomes the
    // local origin. With no rotation or scale, a first point (2, 0, 3) puts the object at (2,
    // 0.015, 3) and is stored as (0, 0, 0); a next point (3, 0, 3) is stored as (1, 0, 0). Later
    // points leave the object in place, as a move would shift those already stored.
    if (list.empty()) transform()->SetPosition(p);
    list.push_back(transform()->InverseTransformPoint(p));
    int index = static_cast<int>(list.size()) - 1;
    current.push_back(index);
    CurrentSubPoints().list.push_back(index);
}

void NavMeshObject::AddPoint(int index) {
    if (index < 0 || index >= int(list.size())) {
        eng::Debug::LogError(
            fmt::format("NavMeshObject {0}: there is no point {1} to reuse", GetName(), index));
        return;
    }
    // Only the index is added, so neighbouring sub-meshes can share a corner without a second
    // entry in list.
    current.push_back(index);
    CurrentSubPoints().list.push_back(index);
}

eng::GameObject* NavMeshObject::CreateSubMesh() {
    subPoints.emplace_back();
    eng::GameObject* child = eng::GameObject::Create("New SubMesh");
    child->transform()->SetParent(transform(), false);
    child->transform()->SetLocalPosition(Vector3(0));
    auto* filter = child->AddComponent<MeshFilter>();
    auto* renderer = child->AddComponent<MeshRenderer>();
    // The look comes from this object's own renderer, else from the manager found through the
    // parents. With neither, the new renderer keeps its defaults.
    if (auto* own = gameObject()->GetComponent<MeshRenderer>()) {
        renderer->sharedMaterial = own->sharedMaterial;
        renderer->SetEnabled(own->GetEnabled());
    } else if (auto* manager = gameObject()->GetComponentInParent<NavMeshManager>()) {
        renderer->sharedMaterial = manager->meshMaterial;
        renderer->SetEnabled(manager->rendererToggle);
    }
    // The child's filter and this object share the one mesh, and CreateMesh later finds the filter
    // by that same pointer.
    subMesh = std::make_shared<Mesh>();
    subMesh->name = "SubMesh";
    filter->sharedMesh = subMesh;
    current.clear();
    return child;
}

void NavMeshObject::CreateMesh() {
    // The mesh is emptied before the checks below, so with fewer than three points it stays empty
    // instead of showing its last shape.
    if (subMesh) subMesh->Clear();
    MeshFilter* target = nullptr;
    for (MeshFilter* f : gameObject()->GetComponentsInChildren<MeshFilter>(true))
        if (subMesh && f->sharedMesh == subMesh) {
            target = f;
            break;
        }
    std::vector<Vector3> vertices;
    for (int index : current)
        if (index >= 0 && index < int(list.size())) vertices.push_back(list[index]);
    if (!target || vertices.size() < 3) return;
    subMesh->vertices = vertices;
    subMesh->uv.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i)
        subMesh->uv[i] = i % 2 == 0 ? eng::Vector2(0, 0) : eng::Vector2(1, 1);
    // The vertices were copied in the order of current, so the triangles number positions in that
    // copy and not entries of list.
    subMesh->triangles = RecalculateTriangles();
    subMesh->RecalculateNormals();
    subMesh->RecalculateBounds();
    target->sharedMesh = subMesh;
}

std::vector<int> NavMeshObject::RecalculateTriangles(const std::optional<std::vector<int>>& indices) const {
    const int n = static_cast<int>(indices ? indices->size() : current.size());
    std::vector<int> tris;
    if (n < 3) return tris;
    int a = 0, b = 1, c = 2;
    if (indices) {
        a = (*indices)[0];
        b = (*indices)[1];
        c = (*indices)[2];
    }
    tris.reserve(std::size_t(6 * n - 12));
    // Every triangle starts at the first point. Four points give 0 1 2 and 0 2 3 here, then 0 3 2
    // and 0 2 1 from the loop below: 12 entries, the 6 * 4 - 12 reserved above.
    for (int i = 0; i < n - 2; ++i) tris.insert(tris.end(), {a, b + i, c + i});
    // The same fan again, wound the other way, so the surface shows from below too.
    for (int i = n - 3; i >= 0; --i) tris.insert(tris.end(), {a, c + i, b + i});
    return tris;
}

void NavMeshObject::UpdateMesh(std::vector<Vector3>& verts) {
    for (auto& v : verts) v = transform()->InverseTransformPoint(v);
    // Only the positions change; the triangles, normals and bounds keep their last values.
    if (subMesh) subMesh->vertices = verts;
}

void NavMeshObject::Combine() {
    std::vector<MeshFilter*> filters = gameObject()->GetComponentsInChildren<MeshFilter>(false);
    if (filters.empty()) {
        eng::Debug::LogWarning(fmt::format("NavMeshObject {0}: no mesh to combine", GetName()));
        return;
    }
    MeshFilter* target = filters.front();
    std::vector<Mesh::CombineInstance> parts;
    for (MeshFilter* f : filters)
        if (f->sharedMesh) parts.push_back({f->sharedMesh, f->transform()->GetLocalToWorldMatrix()});

    auto merged = std::make_shared<Mesh>();
    merged->name = target->sharedMesh ? target->sharedMesh->name : "NavMesh";
    merged->CombineMeshes(parts);
    target->sharedMesh = merged;

    current.clear();
    std::vector<Vector3> V = merged->vertices;
    // The parts were merged through their local-to-world matrices, so the vertices are brought
    // back into this object's space before the weld.
    for (auto& v : V) v = transform()->InverseTransformPoint(v);
    std::vector<int> T = merged->triangles;
    std::vector<eng::Vector2> U = merged->uv;
    eng::Debug::Log("BEFORE tris: " + JoinIndices(T));

    // Weld: each repeated vertex value keeps its first index; the others are renumbered to it
    // and removed.
    std::unordered_map<Vector3, int, VectorHash> firstIndex;
    // For vertices A B C B D and triangles 0 1 2, 3 2 4, keepAs is 0 1 2 1 4 and removed holds 3.
    // The triangles first become 0 1 2, 1 2 4; once vertex 3 is gone, 4 drops to 3 and they end as
    // 0 1 2, 1 2 3.
    std::vector<int> keepAs(V.size());
    std::vector<int> removed;
    for (int i = 0; i < int(V.size()); ++i) {
        auto [it, fresh] = firstIndex.try_emplace(V[i], i);
        keepAs[i] = it->second;
        if (!fresh) removed.push_back(i);
    }
    for (int& t : T)
        if (t >= 0 && t < int(keepAs.size())) t = keepAs[t];
    // Highest index first: an erase shifts just the vertices behind it, so the indices still to be
    // removed stay right.
    std::sort(removed.rbegin(), removed.rend());
    for (int r : removed) {
        V.erase(V.begin() + r);
        if (r < int(U.size())) U.erase(U.begin() + r);
        for (int& t : T)
            if (t >= r) --t;
    }
    eng::Debug::Log("AFTER tris: " + JoinIndices(T));
    merged->triangles = T;
    merged->vertices = V;
    merged->uv = U;
    merged->RecalculateNormals();
    merged->RecalculateBounds();

    // Export: OBJ readers expect right-handed coordinates, so x is mirrored.
    std::filesystem::path folder = ExportFolder();
    // The error code is not read; a folder that could not be made shows up as the error of the
    // write below.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::path file = folder / FileNameFor(merged->name);
    std::ostringstream out;
    out << "g " << merged->name << "\n";
    eng::Transform* meshTransform = target->transform();
    for (const auto& v : merged->vertices) {
        Vector3 w = meshTransform->TransformPoint(v);
        // Adding zero turns -0 into 0, so no "-0" is written.
        out << fmt::format("v {0} {1} {2}\n", -w.x + 0.f, w.y + 0.f, w.z + 0.f);
    }
    out << "\n\n";
    // Joins the vertices into one line strip. OBJ counts from 1, so four vertices give 1-2, 2-3
    // and 3-4.
    for (std::size_t i = 1; i < merged->vertices.size(); ++i) out << fmt::format("l {0} {1}\n", i, i + 1);
    // A failed write costs only the file: the welded mesh is already on its filter and stays
    // there.
    if (std::string error; !eng::WriteFileAtomically(file, out.str(), &error)) {
        eng::Debug::LogError(fmt::format("NavMeshObject {0}: {1}", GetName(), error));
        return;
    }
    eng::Debug::Log(merged->name + "writing!!");
}

std::filesystem::path NavMeshObject::ExportFolder() {
    return eng::Settings::Instance().GetString("navmesh_export_dir", "NavMeshExport");
}

}  // namespace NavMeshExtension
