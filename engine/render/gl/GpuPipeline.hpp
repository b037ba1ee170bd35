#pragma once
// The two shader programs the renderer needs and their buffers: lit meshes (main colour, main
// texture with offset and scale, an added colour for flashes) and unlit coloured triangles
// (particles, trails, the projector's disc, the UI and its text).
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>

#include "engine/math/Math.hpp"
#include "engine/render/gl/Primitives.hpp"

namespace eng {
class Texture2D;
struct ModelMesh;
}  // namespace eng

namespace eng::gl {

struct GpuMesh {
    unsigned vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
    int indexCount = 0;
};

struct ColouredVertex {
    Vector3 position;
    Vector2 uv;
    Color color;
};

class GpuPipeline {
  public:
    /// Needs a current context. Throws std::runtime_error when a shader does not compile.
    GpuPipeline();
    ~GpuPipeline();
    GpuPipeline(const GpuPipeline&) = delete;
    GpuPipeline& operator=(const GpuPipeline&) = delete;

    GpuMesh Upload(const MeshData& mesh);
    void Release(GpuMesh& mesh);

    struct Surface {
        Color color{1, 1, 1, 1};
        Color added{0, 0, 0, 0};
        Vector4 uvScaleOffset{1, 1, 0, 0};
        unsigned texture = 0;  ///< 0: plain white
        bool lit = true;
    };
    void DrawMesh(const GpuMesh& mesh, const Matrix4x4& viewProjection, const Matrix4x4& model,
                  const Surface& surface);
    /// A model's mesh with its bones and weights (an unskinned one follows bone 0 of its palette).
    GpuMesh UploadModelMesh(const ModelMesh& mesh);
    /// How many bone matrices one skinned draw takes; joints past it use the last.
    int MaxBones() const { return maxBones_; }
    /// `palette`: per bone, the matrix from the model's bind space to the world. `cutoff`: alpha
    /// below it is dropped (cut-out materials); 0 keeps every fragment.
    void DrawSkinned(const GpuMesh& mesh, const Matrix4x4& viewProjection, std::span<const Matrix4x4> palette,
                     const Surface& surface, float cutoff);

    /// The texture's pixels on the GPU with that sampler, mipmapped when `mipmaps`.
    unsigned TextureOf(const Texture2D& texture, bool linear, bool mipmaps, unsigned wrapS, unsigned wrapT);

    /// Three vertices per triangle. alphaFromRed: the texture is a glyph mask.
    void DrawTriangles(std::span<const ColouredVertex> vertices, const Matrix4x4& mvp, unsigned texture,
                       bool alphaFromRed = false);

    /// Two vertices per line.
    void DrawLines(std::span<const ColouredVertex> vertices, const Matrix4x4& mvp);

    unsigned whiteTexture() const { return white_; }
    /// A round spot, bright in the middle and clear at the rim (particles).
    unsigned spotTexture() const { return spot_; }
    /// The texture's pixels on the GPU, uploaded once per texture object.
    unsigned TextureOf(const Texture2D& texture);

  private:
    void DrawFlat(unsigned mode, std::span<const ColouredVertex> vertices, const Matrix4x4& mvp,
                  unsigned texture, bool alphaFromRed);

    unsigned litProgram_ = 0, flatProgram_ = 0, skinnedProgram_ = 0;
    int maxBones_ = 0;
    unsigned flatArray_ = 0, flatBuffer_ = 0;
    unsigned white_ = 0, spot_ = 0;
    struct Cached {
        unsigned name;
        int width, height;
    };
    std::unordered_map<std::uint64_t, Cached> textures_;
    // Sampled textures by (texture, sampler).
    std::unordered_map<std::uint64_t, Cached> sampled_;
};

}  // namespace eng::gl
