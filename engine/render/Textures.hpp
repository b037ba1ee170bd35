#pragma once
// Shaders and render textures as data: nothing is compiled or drawn. A shader is known by name
// (Shader::Find makes it on first use); a render texture has a size, depth and format, and is
// "created" between Create and Release.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.hpp"

namespace eng {

/// The platform's numbers.
enum class RenderTextureFormat : int {
    ARGB32 = 0,
    Depth = 1,
    ARGBHalf = 2,
    Shadowmap = 3,
    RGB565 = 4,
    ARGB4444 = 5,
    ARGB1555 = 6,
    Default = 7,
    ARGBFloat = 11,
    RGFloat = 12,
    RGHalf = 13,
    RFloat = 14,
    RHalf = 15,
    R8 = 16
};
enum class TextureFormat : int {
    Alpha8 = 1,
    ARGB4444 = 2,
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5,
    RGB565 = 7,
    DXT1 = 10,
    DXT5 = 12,
    RGBA4444 = 13,
    PVRTC_RGB2 = 30,
    PVRTC_RGBA2 = 31,
    PVRTC_RGB4 = 32,
    PVRTC_RGBA4 = 33,
    ETC_RGB4 = 34,
    ETC2_RGBA8 = 47
};
enum class FilterMode : int { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode : int { Repeat = 0, Clamp = 1 };

class Shader final : public Object {
  public:
    explicit Shader(std::string name) : Object(std::move(name)) {}
    std::string_view GetKindName() const override { return "Shader"; }
    /// The shader of that name, made on first use (every name is supported headless); none for "".
    static Shader* Find(std::string_view name);
    /// A stable number for a property name ("_Color").
    static int PropertyToID(std::string_view name);
    static inline int globalMaximumLOD = 1000;
    bool isSupported() const { return true; }
    int renderQueue = 2000;
    int maximumLOD = 1000;
};

class RenderTexture final : public Object {
  public:
    RenderTexture(int width, int height, int depth,
                  RenderTextureFormat format = RenderTextureFormat::Default);
    std::string_view GetKindName() const override { return "RenderTexture"; }

    int width;
    int height;
    int depth;  ///< bits of the depth buffer: 0, 16 or 24
    RenderTextureFormat format;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    int antiAliasing = 1;
    bool useMipMap = false;

    /// False when the size is not positive.
    bool Create();
    void Release() { created_ = false; }
    bool IsCreated() const { return created_; }

    /// A texture from the pool of free temporary ones (a free one of that shape is reused).
    static RenderTexture* GetTemporary(int width, int height, int depth = 0,
                                       RenderTextureFormat format = RenderTextureFormat::Default);
    static void ReleaseTemporary(RenderTexture* texture);
    /// The texture drawn into; none is the screen.
    static inline RenderTexture* active = nullptr;

  private:
    bool created_ = false;
};

}  // namespace eng
