#pragma once
// Materials as data: a shader (by name, with whether the device supports it), named colours,
// vectors and floats, the main texture's offset and scale, and the render queue. Nothing is drawn;
// what a material would be drawn with is read from its fields.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Object.hpp"
#include "engine/math/Math.hpp"

namespace eng {

class Texture2D;

class Material final : public Object {
  public:
    /// "_Color": the main colour.
    static constexpr const char* kMainColor = "_Color";

    Material();
    explicit Material(std::string shaderName);

    std::string_view GetKindName() const override { return "Material"; }

    std::string shaderName = "Standard";
    /// False when the device cannot run the shader (templates say so with "shaderSupported").
    bool shaderSupported = true;

    /// The shader's queue when -1 (2000, the opaque geometry queue); else the material's own.
    int GetRenderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : kDefaultQueue; }
    void SetRenderQueue(int queue) { renderQueue_ = queue; }

    bool HasProperty(std::string_view name) const;
    /// Unset colours read as opaque white (what a shader's default would show).
    Color GetColor(std::string_view name) const;
    void SetColor(std::string_view name, Color c);
    Vector4 GetVector(std::string_view name) const;
    void SetVector(std::string_view name, Vector4 v);
    float GetFloat(std::string_view name) const;
    void SetFloat(std::string_view name, float v);

    Color GetMainColor() const { return GetColor(kMainColor); }
    void SetMainColor(Color c) { SetColor(kMainColor, c); }

    /// The picture drawn on the surface, tinted by the main colour; none draws the colour alone.
    std::shared_ptr<Texture2D> mainTexture;
    Vector2 mainTextureOffset{0};
    Vector2 mainTextureScale{1};

    /// A copy with its own properties (a renderer's own material).
    std::shared_ptr<Material> Clone() const;

    /// {"name", "shader", "shaderSupported", "renderQueue", "colors": {"_Color": [r,g,b,a]},
    ///  "vectors": {...}, "floats": {...}, "mainTextureOffset": [x,y], "mainTextureScale": [x,y]};
    /// a plain string is the shader name. Unknown members are ignored.
    static std::shared_ptr<Material> FromJson(const nlohmann::json& j);

    static constexpr int kDefaultQueue = 2000;

  private:
    // Properties are kept as vectors; a colour is a vector read as (r, g, b, a).
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, Vector4, Hash, std::equal_to<>> vectors_;
    std::unordered_map<std::string, float, Hash, std::equal_to<>> floats_;
    int renderQueue_ = -1;
};

}  // namespace eng
