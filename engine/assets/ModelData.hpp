#pragma once
// Models (".vmodel"): meshes, materials, a skeleton and animation clips in one compact binary
// file that vorpack writes from the artists' formats and the client reads without a parser
// library. Every count, index and number is checked on load, so a damaged or hostile file is
// refused with its reason instead of reaching the renderer. The layout is in docs/file-formats.md.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.hpp"

namespace eng {

struct ModelMaterial {
    enum class AlphaMode : std::uint8_t { Opaque = 0, Mask = 1, Blend = 2 };
    enum class Wrap : std::uint8_t { Repeat = 0, Clamp = 1, Mirror = 2 };
    enum class Filter : std::uint8_t { Nearest = 0, Linear = 1, Mipmap = 2 };
    std::string name;
    Color baseColor{1, 1, 1, 1};
    /// Entry name of the base colour picture in the same bundle; empty for none.
    std::string texture;
    AlphaMode alphaMode = AlphaMode::Opaque;
    float alphaCutoff = 0.5f;  ///< Mask: fragments below it are dropped
    bool doubleSided = false;
    Wrap wrapU = Wrap::Repeat, wrapV = Wrap::Repeat;
    Filter filter = Filter::Mipmap;
    bool operator==(const ModelMaterial&) const = default;
};

/// One joint of the skeleton, or any node of the model's hierarchy (meshes hang on nodes too).
struct ModelBone {
    std::string name;
    int parent = -1;  ///< an earlier bone, or -1 for a root
    Vector3 position{0};
    Quaternion rotation{1, 0, 0, 0};
    Vector3 scale{1};
    /// From the model's space to the bone's space in the bind pose.
    Matrix4x4 inverseBind{1.f};
    bool operator==(const ModelBone&) const = default;
};

struct ModelMesh {
    std::string name;
    int material = -1;  ///< index into materials, -1 for the default look
    int node = -1;      ///< the bone it hangs on (unskinned meshes follow it), -1 for the root
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;  ///< empty or one per vertex
    std::vector<Vector2> uvs;      ///< empty or one per vertex
    std::vector<Color> colors;     ///< empty or one per vertex
    /// Empty, or four bones and weights per vertex (skinned meshes).
    std::vector<std::array<std::uint16_t, 4>> joints;
    std::vector<Vector4> weights;
    std::vector<std::uint32_t> indices;  ///< three per triangle
    bool skinned() const { return !joints.empty(); }
    bool operator==(const ModelMesh&) const = default;
};

struct ModelChannel {
    enum class Path : std::uint8_t { Translation = 0, Rotation = 1, Scale = 2 };
    enum class Interpolation : std::uint8_t { Step = 0, Linear = 1, CubicSpline = 2 };
    int bone = 0;
    Path path = Path::Translation;
    Interpolation interpolation = Interpolation::Linear;
    std::vector<float> times;  ///< seconds, not decreasing
    /// Per key: 3 numbers (4 for rotations, x y z w); cubic splines hold in-tangent, value and
    /// out-tangent per key.
    std::vector<float> values;
    int Width() const { return path == Path::Rotation ? 4 : 3; }
    bool operator==(const ModelChannel&) const = default;
};

struct ModelClip {
    std::string name;
    float duration = 0;  ///< seconds
    std::vector<ModelChannel> channels;
    bool operator==(const ModelClip&) const = default;
};

struct ModelData {
    static constexpr std::uint32_t kVersion = 1;
    static constexpr std::size_t kMaxBones = 256;
    static constexpr std::size_t kMaxVertices = 1u << 20;  ///< per mesh
    std::vector<ModelMaterial> materials;
    std::vector<ModelBone> bones;
    std::vector<ModelMesh> meshes;
    std::vector<ModelClip> clips;

    /// Index of the bone of that name (exact), -1 when there is none.
    int FindBone(std::string_view name) const;
    /// Index of the clip of that name, ignoring letter case; -1 when there is none.
    int FindClip(std::string_view name) const;
    bool operator==(const ModelData&) const = default;
};

/// The file's bytes. Throws std::invalid_argument when the model breaks a rule the reader checks.
std::string WriteModel(const ModelData& model);
/// False, with the reason in `error`, when the bytes are not a model this client reads.
bool ReadModel(std::span<const std::uint8_t> bytes, ModelData& out, std::string& error);
/// The rules ReadModel checks, on a model in memory; empty when it keeps them.
std::string CheckModel(const ModelData& model);

/// A bone's local transform at `time` seconds of a clip: its rest values where no channel
/// moves it. Times outside the keys hold the first or last key.
struct BonePose {
    Vector3 position{0};
    Quaternion rotation{1, 0, 0, 0};
    Vector3 scale{1};
};
void SampleClip(const ModelData& model, const ModelClip& clip, float time, std::vector<BonePose>& pose);
/// Model-space matrices of the bones for a pose (parents before children).
void PoseToModelSpace(const ModelData& model, const std::vector<BonePose>& pose, std::vector<Matrix4x4>& out);

}  // namespace eng
