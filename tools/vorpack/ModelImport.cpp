/*
 * Turns a glTF, FBX or OBJ file into the client's model data, with the pictures its materials use
 * as named byte strings. ImportModel first checks a glTF's own JSON for loops, bad indices and
 * short buffers, then lets Assimp read the file and hands the scene to a Converter. The Converter
 * adds nodes, materials, meshes and clips in that order, since the later steps look up what the
 * earlier ones stored, and mirrors X on the way to reach a left-handed frame. Faults in the model
 * travel as ImportError, to which ImportModel adds the file's name. ReadModelSources and
 * ModelEntries serve callers that pack models as bundle entries.
 */
#include "tools/vorpack/ModelImport.hpp"

#include <assimp/GltfMaterial.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fmt/format.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cmath>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "tools/vorpack/Sources.hpp"

namespace fs = std::filesystem;

namespace vorpack {

namespace {

using eng::Matrix4x4;
using eng::Quaternion;
using eng::Vector3;
using json = nlohmann::json;

// Marks a fault found in the model itself. ImportModel catches this type alone and puts the file's
// name in front, so the messages thrown in this namespace leave the file out.
struct ImportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool Finite(float f) {
    return std::isfinite(f);
}

// ---- glTF's own document, checked before the importer walks it: the importer follows child
// links without looking for loops, and does not say which sampler interpolates how.

json GltfDocument(const fs::path& file, const std::string& bytes) {
    std::string ext = file.extension().string();
    // The extension decides the format, so it is lowered first and "Hero.GLB" is read as binary
    // glTF. Going through unsigned char matters because tolower is undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    std::string_view text;
    if (ext == ".gltf") {
        text = bytes;
    } else if (ext == ".glb") {
        // Header (magic, version, length), then the JSON chunk first.
        if (bytes.size() < 20 || bytes.compare(0, 4, "glTF") != 0)
            throw ImportError("not a binary glTF file");
        // Bytes 12 to 15 hold the JSON chunk's length, 16 to 19 its type, and its text starts at
        // 20. The size test above keeps bytes.size() - 20 from wrapping round in the comparison
        // below.
        std::uint32_t length = 0;
        std::memcpy(&length, bytes.data() + 12, 4);
        if (length > bytes.size() - 20 || bytes.compare(16, 4, "JSON") != 0)
            throw ImportError("the binary glTF file has no whole JSON chunk");
        text = std::string_view(bytes).substr(20, length);
    } else {
        // Any other extension gives a null document. ImportModel then skips the glTF checks, and
        // GltfInterpolations returns an empty map.
        return nullptr;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // line turns into an ImportError.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) throw ImportError("the glTF document is not JSON");
    return doc;
}

// Proves that the child links form trees. The first pass records one parent for each child and
// refuses a second one; the second pass climbs from each node to look for loops. It must run
// before Assimp, which follows these links recursively.
void CheckNodeTree(const json& doc) {
    const json* nodes = doc.contains("nodes") ? &doc["nodes"] : nullptr;
    if (!nodes || !nodes->is_array()) return;
    const std::size_t n = nodes->size();
    // -1 marks a node without a parent, and both passes use the sign as the test for that.
    std::vector<int> parent(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        const json& node = (*nodes)[i];
        if (!node.is_object() || !node.contains("children")) continue;
        for (const json& c : node["children"]) {
            // The range is tested on a signed 64-bit value, so a negative child is refused before
            // it is converted to an unsigned index.
            if (!c.is_number_integer() || c.get<long long>() < 0 ||
                c.get<long long>() >= static_cast<long long>(n))
                throw ImportError(
                    fmt::format("node {0} names child {1}, and there are {2} nodes", i, c.dump(), n));
            const auto child = c.get<std::size_t>();
            if (child == i) throw ImportError(fmt::format("node {0} is its own ancestor", i));
            if (parent[child] >= 0)
                throw ImportError(
                    fmt::format("node {0} has two parents ({1} and {2})", child, parent[child], i));
            parent[child] = static_cast<int>(i);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t steps = 0;
        // With nodes 0 and 1 as each other's child, the climb from 0 goes to 1 and then back to 0,
        // which is i, and throws. A node that merely hangs below a loop never meets itself, so the
        // step count ends that climb: a chain without a loop has fewer than n steps.
        for (int p = parent[i]; p >= 0; p = parent[static_cast<std::size_t>(p)])
            if (static_cast<std::size_t>(p) == i || ++steps > n)
                throw ImportError(fmt::format("node {0} is its own ancestor", i));
    }
}

// Base64 of a data URI; throws on a character outside the alphabet.
std::string DecodeBase64(std::string_view in) {
    std::string out;
    // Holds the bits read so far, newest at the low end; count says how many of them are not yet
    // written. Older bits run off the top of the unsigned value, which does no harm because they
    // are already in the output.
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : in) {
        int v = -1;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=')
            break;
        else
            throw ImportError("a buffer's data URI is not base64");
        // Each character adds six bits, and a byte leaves as soon as eight are waiting. For "TWFu"
        // the values 19 and 22 give 1238 with 12 bits; shifted right by 4 that is 77, "M", and 4
        // bits stay for the next byte. The other two characters complete "a" and "n".
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        if ((count += 6) >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    // Bits left over are padding and are dropped: "TQ==" stops at the first "=" with "M" written
    // and 4 bits unused.
    return out;
}

// The bytes of every buffer: data URIs, files beside the model, or a binary file's own chunk.
std::vector<std::string> GltfBuffers(const json& doc, const fs::path& file, const std::string& bytes) {
    // The result keeps the document's order, one string for each buffer, because CheckGltfIndices
    // looks buffers up by their glTF index.
    std::vector<std::string> out;
    if (!doc.contains("buffers") || !doc["buffers"].is_array()) return out;
    for (std::size_t i = 0; i < doc["buffers"].size(); ++i) {
        const json& b = doc["buffers"][i];
        const std::string uri = b.is_object() ? b.value("uri", std::string()) : std::string();
        std::string data;
        if (uri.empty()) {
            // The binary chunk follows the JSON chunk in a .glb.
            std::uint32_t jsonLength = 0, binLength = 0;
            if (bytes.size() >= 20) std::memcpy(&jsonLength, bytes.data() + 12, 4);
            // Chunks start on a multiple of four, so the JSON length is rounded up: 101 becomes
            // 104 and the next chunk starts at 124. Its length sits there, its type 4 bytes on and
            // its data 8 bytes on.
            const std::size_t at = 20 + ((jsonLength + 3) & ~3u);
            if (bytes.size() >= 20 && bytes.compare(0, 4, "glTF") == 0 && at + 8 <= bytes.size() &&
                bytes.compare(at + 4, 4, std::string("BIN\0", 4)) == 0) {
                std::memcpy(&binLength, bytes.data() + at, 4);
                // Data is taken only when the chunk's claimed length fits in the file. Otherwise
                // it stays empty and the buffer is reported as having no data.
                if (binLength <= bytes.size() - at - 8) data = bytes.substr(at + 8, binLength);
            }
            if (data.empty()) throw ImportError(fmt::format("buffer {0} has no data", i));
        } else if (uri.starts_with("data:")) {
            const std::size_t comma = uri.find(',');
            // The ";base64" mark must come before the comma. A missing mark is npos, which is
            // greater than any comma position, so one comparison covers both cases.
            if (comma == std::string::npos || uri.find(";base64") > comma)
                throw ImportError(fmt::format("buffer {0}: a data URI without base64", i));
            data = DecodeBase64(std::string_view(uri).substr(comma + 1));
        } else {
            // relative_path drops a leading root, so "/data/hero.bin" is looked up as
            // data/hero.bin under the model's folder.
            const fs::path source = file.parent_path() / fs::path(uri).relative_path();
            std::error_code ec;
            if (!fs::is_regular_file(source, ec))
                throw ImportError(fmt::format("buffer {0} ({1}) is missing", i, uri));
            data = ReadWholeFile(source);
        }
        // Data longer than byteLength is accepted, since a binary chunk may end in padding;
        // shorter data would leave the views without bytes.
        const auto length = b.value("byteLength", 0ull);
        if (data.size() < length)
            throw ImportError(
                fmt::format("buffer {0} holds {1} bytes and claims {2}", i, data.size(), length));
        out.push_back(std::move(data));
    }
    return out;
}

// Triangles whose corners are no vertex: the importer would keep them.
void CheckGltfIndices(const json& doc, const std::vector<std::string>& buffers) {
    if (!doc.contains("meshes") || !doc["meshes"].is_array()) return;
    const json& accessors = doc.contains("accessors") ? doc["accessors"] : json::array();
    const json& views = doc.contains("bufferViews") ? doc["bufferViews"] : json::array();
    // Looks an accessor up by index and throws when it is missing, so the callers below can use
    // the result without a test of their own.
    auto accessor = [&](std::size_t i) -> const json& {
        if (i >= accessors.size() || !accessors[i].is_object())
            throw ImportError(fmt::format("accessor {0} does not exist", i));
        return accessors[i];
    };
    for (std::size_t m = 0; m < doc["meshes"].size(); ++m) {
        const json& mesh = doc["meshes"][m];
        if (!mesh.is_object() || !mesh.contains("primitives")) continue;
        for (std::size_t p = 0; p < mesh["primitives"].size(); ++p) {
            const json& prim = mesh["primitives"][p];
            // A primitive without indices draws its vertices in order, so it has no index to
            // check.
            if (!prim.is_object() || !prim.contains("indices") || !prim.contains("attributes")) continue;
            try {
                // The count of the POSITION accessor is the primitive's number of vertices, and so
                // the bound for each index below.
                const std::size_t vertices =
                    accessor(prim["attributes"].at("POSITION").get<std::size_t>()).at("count");
                const std::size_t index = prim["indices"].get<std::size_t>();
                const json& a = accessor(index);
                // Without a buffer view the accessor points at no bytes, so there is nothing to
                // compare.
                if (!a.contains("bufferView")) continue;
                const std::size_t count = a.at("count"), type = a.at("componentType");
                // The three component types glTF allows for indices are unsigned integers of 1, 2
                // and 4 bytes. Zero marks any other type and is refused next.
                const std::size_t size = type == 5121 ? 1 : type == 5123 ? 2 : type == 5125 ? 4 : 0;
                if (size == 0)
                    throw ImportError(
                        fmt::format("accessor {0}: indices of component type {1}", index, type));
                const json& view = views.at(a["bufferView"].get<std::size_t>());
                // Without a byteStride the indices lie packed, so the stride is their own size.
                const std::size_t buffer = view.at("buffer"), stride = view.value("byteStride", size);
                const std::size_t start = view.value("byteOffset", 0ull) + a.value("byteOffset", 0ull);
                // The last index must end inside both the buffer and the view. Six 2-byte indices
                // packed from byte 100 end at 100 + 5 * 2 + 2 = 112. The count is tested for zero
                // first, because count - 1 would wrap round.
                if (buffer >= buffers.size() || stride < size || count == 0 ||
                    start + (count - 1) * stride + size >
                        std::min<std::size_t>(
                            buffers[buffer].size(),
                            view.value("byteOffset", 0ull) + view.at("byteLength").get<std::size_t>()))
                    throw ImportError(fmt::format("accessor {0} runs past its buffer", index));
                for (std::size_t k = 0; k < count; ++k) {
                    // Cleared for each index, since a 1-byte or 2-byte index overwrites only part
                    // of the four bytes.
                    std::uint32_t v = 0;
                    std::memcpy(&v, buffers[buffer].data() + start + k * stride, size);
                    if (v >= vertices)
                        throw ImportError(
                            fmt::format("mesh {0} primitive {1}: index {2} is {3}, out of range for {4} "
                                        "vertices",
                                        m, p, k, v, vertices));
                }
            } catch (const json::exception& e) {
                // A missing key or a value of the wrong type surfaces as a JSON exception from
                // at() or a conversion. It becomes an ImportError that names the mesh and
                // primitive; the ImportErrors thrown above are of another type and pass through
                // unchanged.
                throw ImportError(fmt::format("mesh {0} primitive {1}: {2}", m, p, e.what()));
            }
        }
    }
}

// (animation, node name, path) -> interpolation, from the samplers.
using Interpolations = std::map<std::tuple<std::size_t, std::string, int>, eng::ModelChannel::Interpolation>;

// Collects what the glTF samplers say about interpolation, for AddClip to look up later. The key
// is the animation's index, the node's name and a path number.
Interpolations GltfInterpolations(const json& doc) {
    Interpolations out;
    if (!doc.is_object() || !doc.contains("animations") || !doc["animations"].is_array()) return out;
    const json& nodes = doc.contains("nodes") ? doc["nodes"] : json::array();
    for (std::size_t a = 0; a < doc["animations"].size(); ++a) {
        const json& anim = doc["animations"][a];
        if (!anim.is_object() || !anim.contains("channels") || !anim.contains("samplers")) continue;
        for (const json& ch : anim["channels"]) {
            try {
                const std::size_t node = ch.at("target").at("node").get<std::size_t>();
                const std::string path = ch.at("target").at("path").get<std::string>();
                const json& sampler = anim["samplers"].at(ch.at("sampler").get<std::size_t>());
                // glTF's default is LINEAR, so a sampler that names no interpolation counts as
                // that.
                const std::string kind = sampler.value("interpolation", "LINEAR");
                std::string name =
                    node < nodes.size() ? nodes[node].value("name", std::string()) : std::string();
                // AddClip asks with the same numbers: 0 for translation, 1 for rotation and 2 for
                // scale. Change them in both places together.
                const int p = path == "translation" ? 0 : path == "rotation" ? 1 : 2;
                out[{a, name, p}] = kind == "STEP" ? eng::ModelChannel::Interpolation::Step
                                                   : eng::ModelChannel::Interpolation::Linear;
            } catch (const json::exception&) {
                // The importer reports broken channels itself.
            }
        }
    }
    return out;
}

// ---- the left-handed frame: X mirrored

Vector3 Mirror(const aiVector3D& v) {
    // The three Mirror overloads must agree, or bones, vertices and keys would end up in different
    // frames. A point at (2, 1, 0) moves to (-2, 1, 0).
    return {-v.x, v.y, v.z};
}

Quaternion Mirror(const aiQuaternion& q) {
    // Mirroring X reverses turns about Y and Z and keeps turns about X, so y and z change sign. A
    // quarter turn about Y, with w and y both about 0.707, becomes the turn the other way, with y
    // about -0.707. The constructor takes w first.
    return Quaternion(q.w, q.x, -q.y, -q.z);
}

Matrix4x4 Mirror(const aiMatrix4x4& m) {
    Matrix4x4 out;
    // aiMatrix4x4 is row-major (a1..a4 the first row); glm is column-major.
    const float rows[4][4] = {{m.a1, m.a2, m.a3, m.a4},
                              {m.b1, m.b2, m.b3, m.b4},
                              {m.c1, m.c2, m.c3, m.c4},
                              {m.d1, m.d2, m.d3, m.d4}};
    // Mirroring both sides of the matrix negates an entry whose row or column, but not both, is 0.
    // The entry at row 0, column 0 is negated twice and stays as it is. A translation of 2 along
    // X, held in a4, lands in out[3][0] as -2, which matches the vector overload.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[c][r] = rows[r][c] * ((r == 0) != (c == 0) ? -1.f : 1.f);
    return out;
}

void RequireFinite(std::initializer_list<float> values, const std::string& what) {
    for (float f : values)
        if (!Finite(f)) throw ImportError(what + ": a number is not finite");
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Builds one ImportedModel from one Assimp scene. Run moves the result out, so a Converter serves
// a single run.
class Converter {
  public:
    Converter(const aiScene& scene, const fs::path& file, std::string stem, Interpolations interpolations)
        : scene_(scene), file_(file), stem_(std::move(stem)), interpolations_(std::move(interpolations)) {}

    ImportedModel Run() {
        // The order matters: meshes and clips look bones up by name and nodes by address, so the
        // whole tree is added first. Materials precede meshes because AddMesh tests its material
        // index against the list.
        AddNode(*scene_.mRootNode, -1, 0);
        for (unsigned i = 0; i < scene_.mNumMaterials; ++i) AddMaterial(*scene_.mMaterials[i], i);
        AddMeshes(*scene_.mRootNode);
        for (unsigned i = 0; i < scene_.mNumAnimations; ++i) AddClip(*scene_.mAnimations[i], i);
        // CheckModel looks at the finished model; a non-empty string is its reason for refusing it
        // and becomes the import's error.
        if (std::string why = eng::CheckModel(out_.model); !why.empty()) throw ImportError(why);
        return std::move(out_);
    }

  private:
    // Adds the node and then its children, so a parent stands before its children in the bone
    // list. Each node becomes a bone, whether or not a mesh is skinned to it.
    void AddNode(const aiNode& node, int parent, int depth) {
        if (out_.model.bones.size() >= eng::ModelData::kMaxBones)
            throw ImportError(fmt::format("more than {0} nodes; a model may have at most {0} bones",
                                          eng::ModelData::kMaxBones));
        if (depth > static_cast<int>(eng::ModelData::kMaxBones))
            throw ImportError("a node is its own ancestor");
        aiVector3D scale, position;
        aiQuaternion rotation;
        // The model stores position, rotation and scale apart, so the node's matrix is split first
        // and the parts are mirrored one by one.
        node.mTransformation.Decompose(scale, rotation, position);
        eng::ModelBone bone;
        bone.name = node.mName.C_Str();
        bone.parent = parent;
        bone.position = Mirror(position);
        bone.rotation = Mirror(rotation);
        // Scale is copied unmirrored: scale factors sit on the matrix diagonal, where the two sign
        // changes cancel.
        bone.scale = {scale.x, scale.y, scale.z};
        RequireFinite({position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w,
                       scale.x, scale.y, scale.z},
                      "node " + bone.name);
        const int index = static_cast<int>(out_.model.bones.size());
        // The first node with a name keeps its place in the map, and a repeat is noted in
        // duplicates_. Repeated names are no fault until a skin or clip refers to one. Nameless
        // nodes are left out, since no name could find them.
        if (!bone.name.empty() && !byName_.emplace(bone.name, index).second) duplicates_.push_back(bone.name);
        nodeIndex_[&node] = index;
        out_.model.bones.push_back(std::move(bone));
        for (unsigned c = 0; c < node.mNumChildren; ++c) AddNode(*node.mChildren[c], index, depth + 1);
    }

    // Resolves a name used by a skin or a clip to a bone index. A name shared by several nodes is
    // refused, because picking one could move the wrong bone. `who` opens the message with the
    // mesh or clip that asked.
    int BoneNamed(const std::string& name, const std::string& who) const {
        auto it = byName_.find(name);
        if (it == byName_.end())
            throw ImportError(fmt::format("{0} names bone \"{1}\", which is no node", who, name));
        if (std::find(duplicates_.begin(), duplicates_.end(), name) != duplicates_.end())
            throw ImportError(
                fmt::format("{0} names bone \"{1}\", and several nodes have that name", who, name));
        return it->second;
    }

    // Fetches one picture, stores its bytes in out_.textures and returns the entry name the
    // material is to hold. An empty path gives an empty name, which AddMaterial treats as no
    // texture.
    std::string Picture(const aiString& path) {
        const std::string p = path.C_Str();
        if (p.empty()) return {};
        std::string bytes, name;
        if (const aiTexture* embedded = scene_.GetEmbeddedTexture(p.c_str())) {
            // Assimp marks a picture still in its file format with a height of 0, and mWidth is
            // then its size in bytes. Any other height means raw pixels, which are refused.
            if (embedded->mHeight != 0)
                throw ImportError(fmt::format("picture {0} is stored unpacked; PNG or JPEG is expected", p));
            bytes.assign(reinterpret_cast<const char*>(embedded->pcData), embedded->mWidth);
            // The format hint serves as the file extension, with "jpeg" shortened to "jpg". A
            // picture with no file name of its own is numbered, as in "picture0.png".
            std::string hint = Lower(embedded->achFormatHint);
            if (hint == "jpeg") hint = "jpg";
            const std::string base = embedded->mFilename.length > 0
                                         ? fs::path(embedded->mFilename.C_Str()).stem().string()
                                         : "picture" + std::to_string(pictures_);
            name = base + "." + hint;
        } else {
            // A picture outside the model file is sought under the model's folder, with any
            // leading root dropped from its path.
            const fs::path source = file_.parent_path() / fs::path(p).relative_path();
            std::error_code ec;
            if (!fs::is_regular_file(source, ec)) throw ImportError(fmt::format("picture {0} is missing", p));
            bytes = ReadWholeFile(source);
            name = source.filename().string();
        }
        const std::string ext = Lower(fs::path(name).extension().string());
        if (ext != ".png" && ext != ".jpg" && ext != ".jpeg")
            throw ImportError(fmt::format("picture {0} is not PNG or JPEG", p));
        // With the stem "hero", skins/Body.PNG becomes "hero_Body.PNG": the folder goes, and the
        // extension was lowered just for the test. A name already in the list is not stored again,
        // so materials can share a picture.
        const std::string entry = stem_ + "_" + name;
        if (std::none_of(out_.textures.begin(), out_.textures.end(),
                         [&](const auto& t) { return t.first == entry; }))
            out_.textures.emplace_back(entry, std::move(bytes));
        ++pictures_;
        return entry;
    }

    void AddMaterial(const aiMaterial& source, unsigned index) {
        eng::ModelMaterial m;
        aiString name;
        if (source.Get(AI_MATKEY_NAME, name) == AI_SUCCESS) m.name = name.C_Str();
        // Starts white, and stays white when the material has neither a base colour nor a diffuse
        // colour.
        aiColor4D colour(1, 1, 1, 1);
        if (source.Get(AI_MATKEY_BASE_COLOR, colour) != AI_SUCCESS)
            source.Get(AI_MATKEY_COLOR_DIFFUSE, colour);
        float opacity = 1;
        if (source.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS && opacity < 1) colour.a *= opacity;
        m.baseColor = {colour.r, colour.g, colour.b, colour.a};
        RequireFinite({colour.r, colour.g, colour.b, colour.a},
                      fmt::format("material {0} ({1})", index, m.name));
        // Remembers which slot held the picture, as the wrap and filter settings below are stored
        // under the same slot. The base colour slot is tried first, then the diffuse one used by
        // older material models.
        aiTextureType type = aiTextureType_BASE_COLOR;
        aiString path;
        if (source.GetTexture(type, 0, &path) != AI_SUCCESS) {
            type = aiTextureType_DIFFUSE;
            if (source.GetTexture(type, 0, &path) != AI_SUCCESS) path.Clear();
        }
        m.texture = Picture(path);
        if (m.texture.size() > 0) {
            int wrap = aiTextureMapMode_Wrap;
            auto wrapOf = [](int mode) {
                return mode == aiTextureMapMode_Clamp    ? eng::ModelMaterial::Wrap::Clamp
                       : mode == aiTextureMapMode_Mirror ? eng::ModelMaterial::Wrap::Mirror
                                                         : eng::ModelMaterial::Wrap::Repeat;
            };
            // A setting the file lacks leaves the default of ModelMaterial in place.
            if (source.Get(AI_MATKEY_MAPPINGMODE_U(type, 0), wrap) == AI_SUCCESS) m.wrapU = wrapOf(wrap);
            if (source.Get(AI_MATKEY_MAPPINGMODE_V(type, 0), wrap) == AI_SUCCESS) m.wrapV = wrapOf(wrap);
            int filter = 0;
            // The minification filter alone decides. 9728 and 9729 are the GL codes for nearest
            // and linear without mipmaps; other values select the mipmap filter.
            if (source.Get(AI_MATKEY_GLTF_MAPPINGFILTER_MIN(type, 0), filter) == AI_SUCCESS)
                m.filter = filter == 9728   ? eng::ModelMaterial::Filter::Nearest
                           : filter == 9729 ? eng::ModelMaterial::Filter::Linear
                                            : eng::ModelMaterial::Filter::Mipmap;
        }
        aiString alphaMode;
        if (source.Get(AI_MATKEY_GLTF_ALPHAMODE, alphaMode) == AI_SUCCESS) {
            const std::string mode = alphaMode.C_Str();
            m.alphaMode = mode == "MASK"    ? eng::ModelMaterial::AlphaMode::Mask
                          : mode == "BLEND" ? eng::ModelMaterial::AlphaMode::Blend
                                            : eng::ModelMaterial::AlphaMode::Opaque;
        } else if (colour.a < 1) {
            // Formats without glTF's alpha mode have no word for blending, so an alpha below 1
            // asks for it.
            m.alphaMode = eng::ModelMaterial::AlphaMode::Blend;
        }
        source.Get(AI_MATKEY_GLTF_ALPHACUTOFF, m.alphaCutoff);
        int twoSided = 0;
        if (source.Get(AI_MATKEY_TWOSIDED, twoSided) == AI_SUCCESS) m.doubleSided = twoSided != 0;
        // Each scene material adds one entry, in scene order, so the material index of an Assimp
        // mesh holds for this list too.
        out_.model.materials.push_back(std::move(m));
    }

    // Walks the tree rather than the scene's mesh list, because a mesh needs the node it hangs on.
    // A mesh that two nodes use is therefore added twice, once for each node.
    void AddMeshes(const aiNode& node) {
        for (unsigned k = 0; k < node.mNumMeshes; ++k) {
            if (node.mMeshes[k] >= scene_.mNumMeshes)
                throw ImportError(fmt::format("node {0} names mesh {1}, and there are {2}",
                                              node.mName.C_Str(), node.mMeshes[k], scene_.mNumMeshes));
            AddMesh(*scene_.mMeshes[node.mMeshes[k]], nodeIndex_.at(&node));
        }
        for (unsigned c = 0; c < node.mNumChildren; ++c) AddMeshes(*node.mChildren[c]);
    }

    void AddMesh(const aiMesh& source, int node) {
        if (!(source.mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) return;  // points and lines are not drawn
        eng::ModelMesh mesh;
        mesh.name = source.mName.C_Str();
        const std::string at = fmt::format("mesh \"{0}\"", mesh.name);
        // -1 stands for no material.
        mesh.material = source.mMaterialIndex < out_.model.materials.size()
                            ? static_cast<int>(source.mMaterialIndex)
                            : -1;
        mesh.node = node;
        const unsigned n = source.mNumVertices;
        if (n > eng::ModelData::kMaxVertices)
            throw ImportError(fmt::format("{0}: {1} vertices, more than the {2} a mesh may have", at, n,
                                          eng::ModelData::kMaxVertices));
        for (unsigned v = 0; v < n; ++v) {
            const aiVector3D& p = source.mVertices[v];
            RequireFinite({p.x, p.y, p.z}, at + " positions");
            mesh.positions.push_back(Mirror(p));
            // Normals, texture coordinates and colours are each filled for all vertices or left
            // empty, because the source array is present or absent for the whole mesh. That keeps
            // them parallel to positions.
            if (source.mNormals) {
                const aiVector3D& q = source.mNormals[v];
                // A degenerate triangle leaves a normal the importer could not compute.
                mesh.normals.push_back(Finite(q.x) && Finite(q.y) && Finite(q.z) ? Mirror(q)
                                                                                 : Vector3(0, 1, 0));
            }
            if (source.mTextureCoords[0]) {
                const aiVector3D& t = source.mTextureCoords[0][v];
                RequireFinite({t.x, t.y}, at + " texture coordinates");
                mesh.uvs.emplace_back(t.x, t.y);
            }
            if (source.mColors[0]) {
                const aiColor4D& c = source.mColors[0][v];
                RequireFinite({c.r, c.g, c.b, c.a}, at + " colours");
                mesh.colors.push_back({c.r, c.g, c.b, c.a});
            }
        }
        for (unsigned f = 0; f < source.mNumFaces; ++f) {
            const aiFace& face = source.mFaces[f];
            // Faces that are not triangles are passed over, as the index list holds three corners
            // for each triangle.
            if (face.mNumIndices != 3) continue;
            for (unsigned i = 0; i < 3; ++i)
                if (face.mIndices[i] >= n)
                    throw ImportError(fmt::format("{0}: triangle {1} names vertex {2}, and there are {3}", at,
                                                  f, face.mIndices[i], n));
            // The mirror turns the faces over; swapping two corners turns them back.
            mesh.indices.insert(mesh.indices.end(), {face.mIndices[0], face.mIndices[2], face.mIndices[1]});
        }
        // Skinned meshes get four joint and weight slots for each vertex, all zero at first. A
        // mesh without bones leaves both lists empty.
        if (source.mNumBones > 0) {
            mesh.joints.assign(n, {0, 0, 0, 0});
            mesh.weights.assign(n, eng::Vector4(0));
            // Counts the slots already filled for each vertex. The weights come grouped by bone,
            // so one vertex is met again under several bones.
            std::vector<int> used(n, 0);
            for (unsigned b = 0; b < source.mNumBones; ++b) {
                const aiBone& bone = *source.mBones[b];
                const int index = BoneNamed(bone.mName.C_Str(), at);
                const Matrix4x4 inverseBind = Mirror(bone.mOffsetMatrix);
                for (int c = 0; c < 4; ++c)
                    for (int r = 0; r < 4; ++r)
                        RequireFinite({inverseBind[c][r]}, at + " inverse bind matrices");
                out_.model.bones[static_cast<std::size_t>(index)].inverseBind = inverseBind;
                for (unsigned w = 0; w < bone.mNumWeights; ++w) {
                    const aiVertexWeight& vw = bone.mWeights[w];
                    if (vw.mVertexId >= n)
                        throw ImportError(
                            fmt::format("{0}: bone \"{1}\" weighs vertex {2}, and there are {3}", at,
                                        bone.mName.C_Str(), vw.mVertexId, n));
                    RequireFinite({vw.mWeight}, at + " weights");
                    int& slot = used[vw.mVertexId];
                    // Zero weights take no slot, so they cannot crowd out a bone that does move
                    // the vertex.
                    if (slot >= 4 || vw.mWeight <= 0) continue;  // the importer keeps the four largest
                    mesh.joints[vw.mVertexId][static_cast<std::size_t>(slot)] =
                        static_cast<std::uint16_t>(index);
                    mesh.weights[vw.mVertexId][slot] = vw.mWeight;
                    ++slot;
                }
            }
            // Weights sum to one; a vertex no bone weighs follows the mesh's node.
            for (unsigned v = 0; v < n; ++v) {
                eng::Vector4& w = mesh.weights[v];
                const float sum = w.x + w.y + w.z + w.w;
                if (sum > 0) {
                    // Weights of 0.5 and 0.25 sum to 0.75 and become about 0.667 and 0.333.
                    // Weights cut off by the limit of four would otherwise leave the sum below
                    // one.
                    w /= sum;
                } else {
                    // One full weight on the mesh's node avoids a division by zero and keeps the
                    // vertex attached to something.
                    mesh.joints[v] = {static_cast<std::uint16_t>(std::max(node, 0)), 0, 0, 0};
                    w = {1, 0, 0, 0};
                }
            }
        }
        out_.model.meshes.push_back(std::move(mesh));
    }

    // Converts one animation, with times in seconds. An Assimp channel holds up to three key lists
    // for a node, and each list that is not empty becomes a channel of its own.
    void AddClip(const aiAnimation& source, unsigned index) {
        eng::ModelClip clip;
        clip.name = source.mName.length > 0 ? source.mName.C_Str() : "clip" + std::to_string(index);
        // Assimp leaves the rate at 0 when the file gives none; 25 ticks a second is used then, so
        // 50 ticks last 2 seconds.
        const double perSecond = source.mTicksPerSecond > 0 ? source.mTicksPerSecond : 25.0;
        const std::string at = fmt::format("clip \"{0}\"", clip.name);
        RequireFinite({static_cast<float>(source.mDuration)}, at + " duration");
        clip.duration = static_cast<float>(source.mDuration / perSecond);
        for (unsigned c = 0; c < source.mNumChannels; ++c) {
            const aiNodeAnim& ch = *source.mChannels[c];
            const std::string nodeName = ch.mNodeName.C_Str();
            const int bone = BoneNamed(nodeName, at);
            // Paths are numbered as in GltfInterpolations. A missing entry means Linear, which
            // holds for all channels of FBX and OBJ files, since their map is empty.
            auto interpolation = [&](int path) {
                auto it = interpolations_.find({index, nodeName, path});
                return it == interpolations_.end() ? eng::ModelChannel::Interpolation::Linear : it->second;
            };
            // Checked after the narrowing to float, because a large double can turn infinite
            // there.
            auto time = [&](double ticks) {
                const float t = static_cast<float>(ticks / perSecond);
                RequireFinite({t}, at + " key times");
                return t;
            };
            if (ch.mNumPositionKeys > 0) {
                // Times and values run in parallel: one time and three floats for each key,
                // mirrored like the node positions.
                eng::ModelChannel out{bone, eng::ModelChannel::Path::Translation, interpolation(0), {}, {}};
                for (unsigned k = 0; k < ch.mNumPositionKeys; ++k) {
                    out.times.push_back(time(ch.mPositionKeys[k].mTime));
                    const Vector3 v = Mirror(ch.mPositionKeys[k].mValue);
                    RequireFinite({v.x, v.y, v.z}, at + " translations");
                    out.values.insert(out.values.end(), {v.x, v.y, v.z});
                }
                clip.channels.push_back(std::move(out));
            }
            if (ch.mNumRotationKeys > 0) {
                eng::ModelChannel out{bone, eng::ModelChannel::Path::Rotation, interpolation(1), {}, {}};
                for (unsigned k = 0; k < ch.mNumRotationKeys; ++k) {
                    out.times.push_back(time(ch.mRotationKeys[k].mTime));
                    const Quaternion q = Mirror(ch.mRotationKeys[k].mValue);
                    RequireFinite({q.x, q.y, q.z, q.w}, at + " rotations");
                    // Four floats for each key, in the order x, y, z, w, although the Quaternion
                    // constructor takes w first.
                    out.values.insert(out.values.end(), {q.x, q.y, q.z, q.w});
                }
                clip.channels.push_back(std::move(out));
            }
            if (ch.mNumScalingKeys > 0) {
                eng::ModelChannel out{bone, eng::ModelChannel::Path::Scale, interpolation(2), {}, {}};
                for (unsigned k = 0; k < ch.mNumScalingKeys; ++k) {
                    out.times.push_back(time(ch.mScalingKeys[k].mTime));
                    // Scales are not mirrored, for the same reason as in AddNode.
                    const aiVector3D& s = ch.mScalingKeys[k].mValue;
                    RequireFinite({s.x, s.y, s.z}, at + " scales");
                    out.values.insert(out.values.end(), {s.x, s.y, s.z});
                }
                clip.channels.push_back(std::move(out));
            }
        }
        out_.model.clips.push_back(std::move(clip));
    }

    // Owned by the importer in ImportModel, which must outlive the Converter.
    const aiScene& scene_;
    fs::path file_;
    std::string stem_;
    Interpolations interpolations_;
    ImportedModel out_;
    // Node name to bone index, for skins and clips, which refer to nodes by name.
    std::map<std::string, int> byName_;
    std::vector<std::string> duplicates_;
    // Node address to bone index. AddMeshes uses it instead of the name, so nameless nodes and
    // repeated names work there.
    std::map<const aiNode*, int> nodeIndex_;
    // Pictures handled so far, repeats included; it numbers embedded pictures that have no name.
    std::size_t pictures_ = 0;
};

}  // namespace

// Reads and converts one model file. `stem` is the prefix of the picture names, so it should be
// the stem of the name the model is stored under.
ImportedModel ImportModel(const fs::path& file, const std::string& stem) {
    try {
        const std::string bytes = ReadWholeFile(file);
        const json gltf = GltfDocument(file, bytes);
        if (gltf.is_object()) {
            // Both checks come before ReadFile, because Assimp itself would follow a looping tree
            // and keep triangles with bad corners.
            CheckNodeTree(gltf);
            CheckGltfIndices(gltf, GltfBuffers(gltf, file, bytes));
        }
        // The importer owns the scene and frees it at the end of this block. The Converter copies
        // what it needs, so the returned model does not point into it.
        Assimp::Importer importer;
        // Lines and points are dropped rather than drawn as triangles.
        importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
        // AddMesh builds on these steps: faces become triangles, missing normals are made, points
        // and lines are split off and dropped, and a vertex keeps at most four bone weights, as
        // many as it has slots.
        const aiScene* scene = importer.ReadFile(
            file.string(), aiProcess_Triangulate | aiProcess_GenNormals | aiProcess_SortByPType |
                               aiProcess_LimitBoneWeights | aiProcess_ValidateDataStructure);
        // Assimp may return a scene it marks as incomplete, which is refused like a missing one.
        // Its own error text is used when there is one.
        if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE))
            throw ImportError(importer.GetErrorString()[0] ? importer.GetErrorString()
                                                           : "the file holds no scene");
        return Converter(*scene, file, stem, GltfInterpolations(gltf)).Run();
    } catch (const ImportError& e) {
        throw std::runtime_error(fmt::format("{0}: {1}", file.string(), e.what()));
    }
}

// Reads an object such as {"chars/hero.vmodel": "art/hero.gltf"} into a map from entry name to
// source path under gameDir. It checks names and existence but imports nothing. `where` is the
// object's place in the description and opens each message.
std::map<std::string, std::string> ReadModelSources(const json& models, const fs::path& gameDir,
                                                    const std::string& where) {
    if (!models.is_object())
        throw std::runtime_error(where + ": an object of entry name: model file is expected");
    std::map<std::string, std::string> out;
    for (auto it = models.begin(); it != models.end(); ++it) {
        if (!it.key().ends_with(".vmodel"))
            throw std::runtime_error(
                fmt::format("{0}.{1}: a model entry's name ends in .vmodel", where, it.key()));
        if (!it->is_string())
            throw std::runtime_error(fmt::format("{0}.{1}: the model file is a path", where, it.key()));
        const fs::path file = gameDir / it->get<std::string>();
        std::error_code ec;
        // The error code form does not throw, so a path that cannot be examined is reported as
        // missing, under its entry's name.
        if (!fs::is_regular_file(file, ec))
            throw std::runtime_error(
                fmt::format("{0}.{1}: {2} does not exist", where, it.key(), file.string()));
        out[it.key()] = file.string();
    }
    return out;
}

// Returns the bundle entries one model gives: the .vmodel itself first, then its pictures. The
// entry's stem, not the source file's, names the pictures, so one source packed under two stems
// gives two sets of names.
std::vector<std::pair<std::string, std::string>> ModelEntries(const std::string& entry,
                                                              const fs::path& file) {
    ImportedModel imported = ImportModel(file, fs::path(entry).stem().string());
    std::vector<std::pair<std::string, std::string>> entries;
    entries.emplace_back(entry, eng::WriteModel(imported.model));
    // Pictures sit beside the model, so that a material's name finds them in the same folder.
    const std::string folder = fs::path(entry).parent_path().generic_string();
    // For the entry chars/hero.vmodel, the picture hero_body.png becomes chars/hero_body.png. An
    // entry at the top level has no folder, and the test keeps its pictures from starting with a
    // slash.
    for (auto& [name, bytes] : imported.textures)
        entries.emplace_back(folder.empty() ? name : folder + "/" + name, std::move(bytes));
    return entries;
}

}  // namespace vorpack
