/*
 * Converts a model between its in-memory form and a little-endian binary file, and evaluates its
 * animation clips. Writing and reading follow the same field order, and both pass the model
 * through the same check, so what is stored and what is loaded obey one set of rules. For
 * animation, SampleClip turns a clip and a time into local bone poses, and PoseToModelSpace then
 * combines those into matrices along the parent chain. That second step relies on the checked
 * order of bones, parents before children.
 */
#include "engine/assets/ModelData.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <stdexcept>

namespace eng {

namespace {

constexpr char kMagic[4] = {'V', 'M', 'D', 'L'};
// The longest name, in bytes, that the reader accepts.
constexpr std::size_t kMaxName = 1024;
constexpr std::size_t kMaxCount = 1u << 16;  // materials, meshes, clips, channels

// Each bit says that an optional vertex array follows in the file. The skin bit covers two arrays,
// joints and weights, which come as a pair.
enum MeshFlags : std::uint8_t { kNormals = 1, kUvs = 2, kColors = 4, kSkin = 8 };

// ---- writing: little-endian, as the reader expects on every machine

class Writer {
  public:
    void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    // The low byte goes first: 0x1234 is written as 34 12.
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // Negative values keep their bit pattern, so -1 is stored as 0xFFFFFFFF and the reader's cast
    // to int brings it back.
    void I32(int v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
    void Floats(const float* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) F32(p[i]);
    }
    // A two-byte length comes first, then the raw bytes with no terminator.
    void Str(const std::string& s) {
        U16(static_cast<std::uint16_t>(s.size()));
        out_ += s;
    }
    // Moves the buffer out, so the writer is finished after this call.
    std::string Take() { return std::move(out_); }

  private:
    std::string out_;
};

// ---- reading: every read checks what is left; the first failure is kept

class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
    // Checks without advancing. After a first failure it keeps answering false, so later reads
    // yield zeros or empty strings and callers may test for errors once per group of fields. Since
    // pos_ never passes the end, the subtraction cannot wrap, whereas pos_ + n could.
    bool Need(std::size_t n, const char* what) {
        if (!error_.empty()) return false;
        if (b_.size() - pos_ < n) {
            error_ = fmt::format("the file ends inside {0} (at byte {1})", what, pos_);
            return false;
        }
        return true;
    }
    std::uint8_t U8(const char* what) {
        if (!Need(1, what)) return 0;
        return b_[pos_++];
    }
    std::uint16_t U16(const char* what) {
        if (!Need(2, what)) return 0;
        const auto v = static_cast<std::uint16_t>(b_[pos_] | (b_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::uint32_t U32(const char* what) {
        if (!Need(4, what)) return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return v;
    }
    // After a failure U32 returns 0, which is a finite float, so no second complaint arises.
    float F32(const char* what) {
        const float f = std::bit_cast<float>(U32(what));
        if (error_.empty() && !std::isfinite(f)) Fail(fmt::format("{0}: a number is not finite", what));
        return f;
    }
    // Stops at the first failure; the elements after that point keep the values they had.
    void Floats(float* p, std::size_t n, const char* what) {
        for (std::size_t i = 0; i < n && error_.empty(); ++i) p[i] = F32(what);
    }
    std::string Str(const char* what) {
        const std::uint16_t n = U16(what);
        // Recording the failure makes the Need call below return false, so an overlong name comes
        // back empty.
        if (n > kMaxName) Fail(fmt::format("{0}: a name of {1} bytes", what, n));
        if (!Need(n, what)) return {};
        std::string s(reinterpret_cast<const char*>(b_.data() + pos_), n);
        pos_ += n;
        return s;
    }
    /// A count of items of at least `itemBytes` each: refused before anything is allocated
    /// when the rest of the file cannot hold them.
    std::size_t Count(const char* what, std::size_t limit, std::size_t itemBytes) {
        const std::uint32_t n = U32(what);
        if (!error_.empty()) return 0;
        if (n > limit) {
            Fail(fmt::format("{0}: {1} is more than the {2} allowed", what, n, limit));
            return 0;
        }
        // Dividing instead of multiplying cannot overflow. With 100 bytes left and items of 12, up
        // to 8 fit, so a count of 9 is refused.
        if (itemBytes > 0 && n > (b_.size() - pos_) / itemBytes) {
            Fail(fmt::format("{0}: {1} do not fit in the rest of the file", what, n));
            return 0;
        }
        return n;
    }
    // Later failures are usually consequences of the first, so the first message is the one kept.
    void Fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
    }
    bool ok() const { return error_.empty(); }
    bool AtEnd() const { return pos_ == b_.size(); }
    const std::string& error() const { return error_; }

  private:
    std::span<const std::uint8_t> b_;
    std::size_t pos_ = 0;
    std::string error_;
};

// Views a vector of small float structs as one flat run of floats. This holds only for element
// types made of tightly packed floats, and the caller must multiply the element count by the
// floats in each.
template <class T>
float* FloatsOf(std::vector<T>& v) {
    return reinterpret_cast<float*>(v.data());
}
template <class T>
const float* FloatsOf(const std::vector<T>& v) {
    return reinterpret_cast<const float*>(v.data());
}

// Reads n floats in a row from p, so passing the address of a first member relies on the others
// following it directly.
bool Finite(const float* p, std::size_t n) {
    return std::all_of(p, p + n, [](float f) { return std::isfinite(f); });
}

template <class T>
bool FiniteAll(const std::vector<T>& v) {
    // The size ratio gives the floats per element: 3 for a three-float vector, 1 for a plain
    // float.
    return Finite(reinterpret_cast<const float*>(v.data()), v.size() * (sizeof(T) / sizeof(float)));
}

}  // namespace

// Compares names exactly, case included. The first match wins, and -1 means none.
int ModelData::FindBone(std::string_view name) const {
    for (std::size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name) return static_cast<int>(i);
    return -1;
}

// Ignores letter case, unlike FindBone. Among clips whose names differ only in case, the earliest
// is returned.
int ModelData::FindClip(std::string_view name) const {
    auto lower = [](std::string_view s) {
        std::string r(s);
        for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return r;
    };
    const std::string want = lower(name);
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (lower(clips[i].name) == want) return static_cast<int>(i);
    return -1;
}

// Returns an empty string for a sound model, otherwise a message about the first problem found.
// WriteModel and ReadModel both call it, so a rule added here changes which existing files still
// load.
std::string CheckModel(const ModelData& m) {
    if (m.bones.size() > ModelData::kMaxBones)
        return fmt::format("{0} bones, more than the {1} allowed", m.bones.size(), ModelData::kMaxBones);
    for (std::size_t b = 0; b < m.bones.size(); ++b) {
        const ModelBone& bone = m.bones[b];
        // Parents come first, so no bone can be its own ancestor.
        if (bone.parent < -1 || bone.parent >= static_cast<int>(b))
            return fmt::format("bone {0} ({1}): parent {2} is not an earlier bone", b, bone.name,
                               bone.parent);
        // Each pointer starts a run of three floats; the rotation has four and the matrix sixteen.
        const float* rest[] = {&bone.position.x, &bone.scale.x};
        if (!Finite(rest[0], 3) || !Finite(rest[1], 3) || !Finite(&bone.rotation.x, 4) ||
            !Finite(&bone.inverseBind[0][0], 16))
            return fmt::format("bone {0} ({1}): a number is not finite", b, bone.name);
    }
    for (std::size_t i = 0; i < m.materials.size(); ++i) {
        const ModelMaterial& mat = m.materials[i];
        if (!Finite(&mat.baseColor.r, 4) || !std::isfinite(mat.alphaCutoff))
            return fmt::format("material {0} ({1}): a number is not finite", i, mat.name);
        // These enums may have been cast from raw file bytes, so they can hold values beyond the
        // last enumerator.
        if (mat.alphaMode > ModelMaterial::AlphaMode::Blend || mat.wrapU > ModelMaterial::Wrap::Mirror ||
            mat.wrapV > ModelMaterial::Wrap::Mirror || mat.filter > ModelMaterial::Filter::Mipmap)
            return fmt::format("material {0} ({1}): an unknown alpha mode, wrap or filter", i, mat.name);
    }
    for (std::size_t i = 0; i < m.meshes.size(); ++i) {
        const ModelMesh& mesh = m.meshes[i];
        const std::string at = fmt::format("mesh {0} ({1})", i, mesh.name);
        const std::size_t n = mesh.positions.size();
        if (n > ModelData::kMaxVertices)
            return fmt::format("{0}: {1} vertices, more than the {2} allowed", at, n,
                               ModelData::kMaxVertices);
        // -1 passes as no reference; other values must index the list, so with no materials at all
        // only -1 is accepted.
        if (mesh.material < -1 || mesh.material >= static_cast<int>(m.materials.size()))
            return fmt::format("{0}: material {1} does not exist", at, mesh.material);
        if (mesh.node < -1 || mesh.node >= static_cast<int>(m.bones.size()))
            return fmt::format("{0}: node {1} does not exist", at, mesh.node);
        // An empty optional array means the attribute is absent. One that is present needs exactly
        // one value per vertex, and joints and weights must be present or absent together.
        if ((!mesh.normals.empty() && mesh.normals.size() != n) ||
            (!mesh.uvs.empty() && mesh.uvs.size() != n) ||
            (!mesh.colors.empty() && mesh.colors.size() != n) || mesh.joints.size() != mesh.weights.size() ||
            (!mesh.joints.empty() && mesh.joints.size() != n))
            return at + ": an attribute has not one value per vertex";
        if (!FiniteAll(mesh.positions) || !FiniteAll(mesh.normals) || !FiniteAll(mesh.uvs) ||
            !FiniteAll(mesh.colors) || !FiniteAll(mesh.weights))
            return at + ": a number is not finite";
        if (mesh.indices.size() % 3 != 0)
            return fmt::format("{0}: {1} indices are not whole triangles", at, mesh.indices.size());
        // With no vertices n is 0, so even index 0 is refused.
        for (std::size_t k = 0; k < mesh.indices.size(); ++k)
            if (mesh.indices[k] >= n)
                return fmt::format("{0}: index {1} is {2}, out of range for {3} vertices", at, k,
                                   mesh.indices[k], n);
        // Only influences with a nonzero weight must name a real bone. Code that uses the joints
        // therefore cannot assume that a zero-weight slot holds a valid index.
        for (std::size_t v = 0; v < mesh.joints.size(); ++v)
            for (int k = 0; k < 4; ++k)
                if (mesh.weights[v][k] != 0 && mesh.joints[v][k] >= m.bones.size())
                    return fmt::format("{0}: vertex {1} names bone {2}, and there are {3}", at, v,
                                       mesh.joints[v][k], m.bones.size());
    }
    for (std::size_t c = 0; c < m.clips.size(); ++c) {
        const ModelClip& clip = m.clips[c];
        const std::string at = fmt::format("clip {0} ({1})", c, clip.name);
        if (!std::isfinite(clip.duration) || clip.duration < 0) return at + ": the duration is not a length";
        for (std::size_t k = 0; k < clip.channels.size(); ++k) {
            const ModelChannel& ch = clip.channels[k];
            // Here -1 is refused: a channel always has to move some bone, while a mesh may have no
            // node.
            if (ch.bone < 0 || ch.bone >= static_cast<int>(m.bones.size()))
                return fmt::format("{0}: channel {1} moves bone {2}, and there are {3}", at, k, ch.bone,
                                   m.bones.size());
            if (ch.path > ModelChannel::Path::Scale ||
                ch.interpolation > ModelChannel::Interpolation::CubicSpline)
                return fmt::format("{0}: channel {1} has an unknown path or interpolation", at, k);
            // Cubic keys store three groups each: incoming tangent, value, outgoing tangent. A
            // cubic channel of width 4 with 5 keys must hold 4 * 3 * 5 = 60 numbers.
            const std::size_t per = static_cast<std::size_t>(ch.Width()) *
                                    (ch.interpolation == ModelChannel::Interpolation::CubicSpline ? 3 : 1);
            if (ch.times.empty() || ch.values.size() != ch.times.size() * per)
                return fmt::format("{0}: channel {1} has {2} keys and {3} numbers", at, k, ch.times.size(),
                                   ch.values.size());
            if (!FiniteAll(ch.times) || !FiniteAll(ch.values))
                return fmt::format("{0}: channel {1}: a number is not finite", at, k);
            // Equal neighbouring times pass this test; only a step backwards fails.
            // SampleChannel's binary search depends on this order.
            if (!std::is_sorted(ch.times.begin(), ch.times.end()))
                return fmt::format("{0}: channel {1}: key times go backwards", at, k);
        }
    }
    return {};
}

// Throws std::invalid_argument, before producing any bytes, when the model breaks a rule. The
// fields have no tags or offsets, so their order and widths must change together with ReadModel
// and the format version.
std::string WriteModel(const ModelData& m) {
    if (std::string why = CheckModel(m); !why.empty()) throw std::invalid_argument(why);
    Writer w;
    for (char c : kMagic) w.U8(static_cast<std::uint8_t>(c));
    w.U32(ModelData::kVersion);
    w.U32(static_cast<std::uint32_t>(m.materials.size()));
    for (const auto& mat : m.materials) {
        w.Str(mat.name);
        w.Floats(&mat.baseColor.r, 4);
        w.Str(mat.texture);
        w.U8(static_cast<std::uint8_t>(mat.alphaMode));
        w.F32(mat.alphaCutoff);
        w.U8(mat.doubleSided ? 1 : 0);
        w.U8(static_cast<std::uint8_t>(mat.wrapU));
        w.U8(static_cast<std::uint8_t>(mat.wrapV));
        w.U8(static_cast<std::uint8_t>(mat.filter));
    }
    w.U32(static_cast<std::uint32_t>(m.bones.size()));
    for (const auto& b : m.bones) {
        w.Str(b.name);
        w.I32(b.parent);
        w.Floats(&b.position.x, 3);
        // Spelled out as x, y, z, w so the file's order does not depend on how the quaternion type
        // lays out its members.
        const float q[4] = {b.rotation.x, b.rotation.y, b.rotation.z, b.rotation.w};
        w.Floats(q, 4);
        w.Floats(&b.scale.x, 3);
        w.Floats(&b.inverseBind[0][0], 16);
    }
    w.U32(static_cast<std::uint32_t>(m.meshes.size()));
    for (const auto& mesh : m.meshes) {
        w.Str(mesh.name);
        w.I32(mesh.material);
        w.I32(mesh.node);
        // The flags are derived from which arrays hold data, so a mesh without vertices gets none.
        std::uint8_t flags = 0;
        if (!mesh.normals.empty()) flags |= kNormals;
        if (!mesh.uvs.empty()) flags |= kUvs;
        if (!mesh.colors.empty()) flags |= kColors;
        if (!mesh.joints.empty()) flags |= kSkin;
        w.U8(flags);
        // Both counts precede the arrays, which lets the reader compare the whole mesh with the
        // remaining bytes before allocating.
        w.U32(static_cast<std::uint32_t>(mesh.positions.size()));
        w.U32(static_cast<std::uint32_t>(mesh.indices.size()));
        w.Floats(FloatsOf(mesh.positions), mesh.positions.size() * 3);
        if (flags & kNormals) w.Floats(FloatsOf(mesh.normals), mesh.normals.size() * 3);
        if (flags & kUvs) w.Floats(FloatsOf(mesh.uvs), mesh.uvs.size() * 2);
        if (flags & kColors) w.Floats(FloatsOf(mesh.colors), mesh.colors.size() * 4);
        if (flags & kSkin) {
            // Four 16-bit joints take 8 bytes per vertex, and the four float weights after them
            // take 16.
            for (const auto& j : mesh.joints)
                for (std::uint16_t k : j) w.U16(k);
            w.Floats(FloatsOf(mesh.weights), mesh.weights.size() * 4);
        }
        for (std::uint32_t i : mesh.indices) w.U32(i);
    }
    w.U32(static_cast<std::uint32_t>(m.clips.size()));
    for (const auto& clip : m.clips) {
        w.Str(clip.name);
        w.F32(clip.duration);
        w.U32(static_cast<std::uint32_t>(clip.channels.size()));
        for (const auto& ch : clip.channels) {
            w.U32(static_cast<std::uint32_t>(ch.bone));
            w.U8(static_cast<std::uint8_t>(ch.path));
            w.U8(static_cast<std::uint8_t>(ch.interpolation));
            w.U32(static_cast<std::uint32_t>(ch.times.size()));
            w.Floats(ch.times.data(), ch.times.size());
            w.Floats(ch.values.data(), ch.values.size());
        }
    }
    return w.Take();
}

// Parses into a local model and hands it over at the very end, so on failure out is empty rather
// than half filled. Read errors collect in the Reader and are reported once after the loops. The
// error string is written only on failure.
bool ReadModel(std::span<const std::uint8_t> bytes, ModelData& out, std::string& error) {
    out = {};
    // Eight bytes cover the magic and the version, so the version read below cannot run short.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        error = "not a model file (it does not start with VMDL)";
        return false;
    }
    Reader r(bytes.subspan(4));
    if (const std::uint32_t version = r.U32("the version"); version != ModelData::kVersion) {
        error = fmt::format("model format version {0}; this client reads version {1}", version,
                            ModelData::kVersion);
        return false;
    }
    ModelData m;
    // The smallest material is 29 bytes: an empty name's length (2), four colour floats (16), an
    // empty texture's length (2), and 9 for the alpha mode, cutoff, sides, two wraps and filter.
    // Changing the fields means changing this sum.
    m.materials.resize(r.Count("the material count", kMaxCount, 2 + 16 + 2 + 9));
    for (auto& mat : m.materials) {
        mat.name = r.Str("a material's name");
        r.Floats(&mat.baseColor.r, 4, "a material's colour");
        mat.texture = r.Str("a material's texture");
        mat.alphaMode = static_cast<ModelMaterial::AlphaMode>(r.U8("a material's alpha mode"));
        mat.alphaCutoff = r.F32("a material's alpha cutoff");
        mat.doubleSided = r.U8("a material's sides") != 0;
        mat.wrapU = static_cast<ModelMaterial::Wrap>(r.U8("a material's wrap"));
        mat.wrapV = static_cast<ModelMaterial::Wrap>(r.U8("a material's wrap"));
        mat.filter = static_cast<ModelMaterial::Filter>(r.U8("a material's filter"));
    }
    // 26 floats are position 3, rotation 4, scale 3 and matrix 16. With the name length and the
    // parent, a bone takes at least 2 + 4 + 104 = 110 bytes.
    m.bones.resize(r.Count("the bone count", ModelData::kMaxBones, 2 + 4 + 4 * 26));
    for (auto& b : m.bones) {
        b.name = r.Str("a bone's name");
        b.parent = static_cast<int>(r.U32("a bone's parent"));
        r.Floats(&b.position.x, 3, "a bone's position");
        // Starts as the identity rotation, which is what remains if the reader has already failed.
        float q[4] = {0, 0, 0, 1};
        r.Floats(q, 4, "a bone's rotation");
        // The constructor takes w first, while the file stores it last.
        b.rotation = Quaternion(q[3], q[0], q[1], q[2]);
        r.Floats(&b.scale.x, 3, "a bone's scale");
        r.Floats(&b.inverseBind[0][0], 16, "a bone's inverse bind matrix");
    }
    // At least 19 bytes: name length 2, material and node 8, flags 1, vertex and index counts 8.
    m.meshes.resize(r.Count("the mesh count", kMaxCount, 2 + 8 + 1 + 8));
    for (auto& mesh : m.meshes) {
        mesh.name = r.Str("a mesh's name");
        mesh.material = static_cast<int>(r.U32("a mesh's material"));
        mesh.node = static_cast<int>(r.U32("a mesh's node"));
        const std::uint8_t flags = r.U8("a mesh's attributes");
        // An unknown bit could stand for an array of unknown size, after which the rest of the
        // file would be misread.
        if (flags & ~(kNormals | kUvs | kColors | kSkin)) r.Fail("a mesh has unknown attributes");
        const std::size_t n = r.Count("a mesh's vertex count", ModelData::kMaxVertices, 12);
        const std::uint32_t indexCount = r.U32("a mesh's index count");
        if (indexCount % 3 != 0)
            r.Fail(fmt::format("a mesh's {0} indices are not whole triangles", indexCount));
        // Leaves the loop before the counts are used; the kept error is reported after the loops.
        if (!r.ok()) break;
        // Everything the counts promise must be in the file before anything is allocated.
        std::size_t per = 12;
        // With normals, texture coordinates and skin, a vertex takes 12 + 12 + 8 + 24 = 56 bytes.
        // So 1000 vertices and 3000 indices need 56000 + 12000 = 68000 bytes.
        if (flags & kNormals) per += 12;
        if (flags & kUvs) per += 8;
        if (flags & kColors) per += 16;
        if (flags & kSkin) per += 8 + 16;
        // Need does not advance, so both tests measure from the start of the vertex data, and the
        // second therefore includes the vertices again.
        if (!r.Need(n * per, "a mesh's vertices") ||
            !r.Need(n * per + static_cast<std::size_t>(indexCount) * 4, "a mesh's indices"))
            break;
        mesh.positions.resize(n);
        r.Floats(FloatsOf(mesh.positions), n * 3, "a mesh's positions");
        if (flags & kNormals) {
            mesh.normals.resize(n);
            r.Floats(FloatsOf(mesh.normals), n * 3, "a mesh's normals");
        }
        if (flags & kUvs) {
            mesh.uvs.resize(n);
            r.Floats(FloatsOf(mesh.uvs), n * 2, "a mesh's texture coordinates");
        }
        if (flags & kColors) {
            mesh.colors.resize(n);
            r.Floats(FloatsOf(mesh.colors), n * 4, "a mesh's colours");
        }
        if (flags & kSkin) {
            mesh.joints.resize(n);
            for (auto& j : mesh.joints)
                for (auto& k : j) k = r.U16("a mesh's joints");
            mesh.weights.resize(n);
            r.Floats(FloatsOf(mesh.weights), n * 4, "a mesh's weights");
        }
        mesh.indices.resize(indexCount);
        for (auto& i : mesh.indices) i = r.U32("a mesh's indices");
    }
    // At least 10 bytes: name length 2, duration 4, channel count 4.
    m.clips.resize(r.Count("the clip count", kMaxCount, 2 + 4 + 4));
    for (auto& clip : m.clips) {
        clip.name = r.Str("a clip's name");
        clip.duration = r.F32("a clip's duration");
        // A channel without keys takes 10 bytes: bone 4, path and interpolation 2, key count 4.
        clip.channels.resize(r.Count("a clip's channel count", kMaxCount, 4 + 2 + 4));
        for (auto& ch : clip.channels) {
            ch.bone = static_cast<int>(r.U32("a channel's bone"));
            ch.path = static_cast<ModelChannel::Path>(r.U8("a channel's path"));
            ch.interpolation = static_cast<ModelChannel::Interpolation>(r.U8("a channel's interpolation"));
            // Checked here as well as in CheckModel, because the path and interpolation decide how
            // many numbers to read next. The break leaves only the channel loop; the test after it
            // ends the clip loop.
            if (ch.path > ModelChannel::Path::Scale ||
                ch.interpolation > ModelChannel::Interpolation::CubicSpline) {
                r.Fail("a channel has an unknown path or interpolation");
                break;
            }
            const std::size_t per = static_cast<std::size_t>(ch.Width()) *
                                    (ch.interpolation == ModelChannel::Interpolation::CubicSpline ? 3 : 1);
            // A key is one time plus its values. A cubic channel of width 3 has 9 values per key,
            // so 4 * (1 + 9) = 40 bytes.
            const std::size_t keys = r.Count("a channel's key count", ModelData::kMaxVertices, 4 * (1 + per));
            ch.times.resize(keys);
            r.Floats(ch.times.data(), keys, "a channel's key times");
            ch.values.resize(keys * per);
            r.Floats(ch.values.data(), keys * per, "a channel's values");
        }
        if (!r.ok()) break;
    }
    // Leftover bytes suggest that the layout was misunderstood, so they fail the load.
    if (r.ok() && !r.AtEnd()) r.Fail("bytes follow the last clip");
    if (!r.ok()) {
        error = r.error();
        return false;
    }
    // Covers what the reading did not test, such as parent order, index ranges and key order.
    if (std::string why = CheckModel(m); !why.empty()) {
        error = std::move(why);
        return false;
    }
    out = std::move(m);
    return true;
}

namespace {

// The value of a channel at `time`, `width` numbers into `value`.
void SampleChannel(const ModelChannel& ch, float time, float* value) {
    const int width = ch.Width();
    const bool cubic = ch.interpolation == ModelChannel::Interpolation::CubicSpline;
    const std::size_t stride = static_cast<std::size_t>(width) * (cubic ? 3 : 1);
    // Points at a key's value, stepping over the incoming tangent of a cubic key. With width 3 the
    // stride is 9, so the value of key 2 starts at 2 * 9 + 3 = 21.
    auto key = [&](std::size_t k) { return ch.values.data() + k * stride + (cubic ? width : 0); };
    const std::size_t n = ch.times.size();
    auto copy = [&](const float* p) { std::copy_n(p, width, value); };
    // Times outside the keys hold the nearest end value instead of extrapolating. front() needs at
    // least one key, which SampleClip makes sure of.
    if (time <= ch.times.front() || n == 1) return copy(key(0));
    if (time >= ch.times.back()) return copy(key(n - 1));
    // Finds the first key later than time. The two returns above put time strictly between the
    // ends, so both hi and hi - 1 are valid. With keys at 0, 1 and 2, time 1.25 gives hi = 2, lo =
    // 1 and t = 0.25. Of several keys at exactly this time, lo is the last.
    const std::size_t hi =
        static_cast<std::size_t>(std::upper_bound(ch.times.begin(), ch.times.end(), time) - ch.times.begin());
    const std::size_t lo = hi - 1;
    const float span = ch.times[hi] - ch.times[lo];
    const float t = span > 0 ? (time - ch.times[lo]) / span : 0.f;
    if (ch.interpolation == ModelChannel::Interpolation::Step) return copy(key(lo));
    const float* a = key(lo);
    const float* b = key(hi);
    if (cubic) {
        // Hermite spline: tangents are stored scaled per second, so they take the key span.
        const float* outTangent = ch.values.data() + lo * stride + 2 * width;
        // The incoming tangent opens the later key's group, while the outgoing one lies two widths
        // into the earlier key's group.
        const float* inTangent = ch.values.data() + hi * stride;
        const float t2 = t * t, t3 = t2 * t;
        // At t = 0.5 both values weigh 0.5, and the outgoing and incoming tangents weigh 0.125 and
        // -0.125 times the span.
        for (int i = 0; i < width; ++i)
            value[i] = (2 * t3 - 3 * t2 + 1) * a[i] + (t3 - 2 * t2 + t) * span * outTangent[i] +
                       (-2 * t3 + 3 * t2) * b[i] + (t3 - t2) * span * inTangent[i];
    } else if (ch.path == ModelChannel::Path::Rotation) {
        const Quaternion qa(a[3], a[0], a[1], a[2]), qb(b[3], b[0], b[1], b[2]);
        // Slerp turns at an even rate along the shorter arc and keeps unit length, so this branch
        // returns without the normalising below.
        const Quaternion q = glm::slerp(qa, qb, t);
        value[0] = q.x;
        value[1] = q.y;
        value[2] = q.z;
        value[3] = q.w;
        return;
    } else {
        // For values 2 and 6 at t = 0.25 this gives 2 + 4 * 0.25 = 3.
        for (int i = 0; i < width; ++i) value[i] = a[i] + (b[i] - a[i]) * t;
    }
    // Only cubic rotations get here. Interpolating the four components separately does not keep
    // unit length, so it is restored; a zero quaternion is left alone to avoid dividing by zero.
    if (ch.path == ModelChannel::Path::Rotation) {
        const float len =
            std::sqrt(value[0] * value[0] + value[1] * value[1] + value[2] * value[2] + value[3] * value[3]);
        if (len > 0)
            for (int i = 0; i < 4; ++i) value[i] /= len;
    }
}

}  // namespace

// Fills the pose with the bones' rest values, then lets the clip's channels overwrite the parts
// they animate, so whatever a clip leaves out stays at rest. The time is not wrapped to the clip's
// duration: looping is up to the caller, and times past the last key hold it.
void SampleClip(const ModelData& model, const ModelClip& clip, float time, std::vector<BonePose>& pose) {
    pose.resize(model.bones.size());
    for (std::size_t b = 0; b < model.bones.size(); ++b)
        pose[b] = {model.bones[b].position, model.bones[b].rotation, model.bones[b].scale};
    for (const ModelChannel& ch : clip.channels) {
        // Skips channels that CheckModel would refuse, so a model built in memory and not checked
        // does not index outside the pose here.
        if (ch.bone < 0 || static_cast<std::size_t>(ch.bone) >= pose.size() || ch.times.empty()) continue;
        // Four floats fit the widest path, rotation; the other two use the first three.
        float v[4];
        SampleChannel(ch, time, v);
        // If two channels drive the same path of one bone, the later one wins.
        BonePose& p = pose[static_cast<std::size_t>(ch.bone)];
        switch (ch.path) {
            case ModelChannel::Path::Translation:
                p.position = {v[0], v[1], v[2]};
                break;
            case ModelChannel::Path::Rotation:
                p.rotation = Quaternion(v[3], v[0], v[1], v[2]);
                break;
            case ModelChannel::Path::Scale:
                p.scale = {v[0], v[1], v[2]};
                break;
        }
    }
}

// Needs a single forward pass, because a checked model lists parents before children and a
// parent's matrix is therefore ready when its child asks for it. The inverse bind matrices are not
// applied here, so these are bone placements, not skinning matrices.
void PoseToModelSpace(const ModelData& model, const std::vector<BonePose>& pose,
                      std::vector<Matrix4x4>& out) {
    out.resize(model.bones.size());
    for (std::size_t b = 0; b < model.bones.size() && b < pose.size(); ++b) {
        const BonePose& p = pose[b];
        // The rightmost factor acts first: scale, then rotation, then translation. With scale 2,
        // no rotation and position (1, 0, 0), the point (3, 0, 0) goes to (7, 0, 0).
        const Matrix4x4 local = glm::translate(Matrix4x4(1.f), p.position) * glm::mat4_cast(p.rotation) *
                                glm::scale(Matrix4x4(1.f), p.scale);
        const int parent = model.bones[b].parent;
        // The parent's matrix goes on the left, carrying the bone's local space into model space;
        // a root's local matrix is already in model space.
        out[b] = parent >= 0 ? out[static_cast<std::size_t>(parent)] * local : local;
    }
}

}  // namespace eng
