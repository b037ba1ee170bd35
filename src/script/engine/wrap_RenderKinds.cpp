/*
 * Gives Lua the rendering side of the engine: shaders, textures, render textures, and the quality
 * and render settings. Enums cross as plain numbers and are cast to the engine's types in the
 * wrappers. Textures made by scripts need an owner in C++, because scripts receive raw pointers:
 * render textures go into a list here, pictures to KeepScriptAsset. The settings tables work on
 * static engine state, so a write from one script is seen everywhere.
 */
#include "engine/assets/Texture2D.hpp"
#include "engine/render/RenderSettings.hpp"
#include "engine/render/Textures.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineKinds.hpp"

namespace script::engine_wraps {
namespace {

using eng::QualitySettings;
using eng::RenderSettings;
using eng::RenderTexture;
using eng::RenderTextureFormat;
using eng::Shader;

// Render textures made by scripts live until the state closes (RenderTexture.New keeps them).
std::vector<std::unique_ptr<RenderTexture>>& ScriptTextures() {
    // Holds pointers rather than textures: when the vector grows, the textures stay where they
    // are, and pointers already given to scripts remain valid.
    static std::vector<std::unique_ptr<RenderTexture>> list;
    return list;
}
RenderTexture* NewRT3(int w, int h, int d) {
    ScriptTextures().push_back(std::make_unique<RenderTexture>(w, h, d));
    // The script gets a pointer without ownership; the list keeps the texture alive.
    return ScriptTextures().back().get();
}
RenderTexture* NewRT4(int w, int h, int d, int f) {
    // The number must be a value of the engine's format enum, as in the RenderTextureFormat table
    // below.
    ScriptTextures().push_back(std::make_unique<RenderTexture>(w, h, d, static_cast<RenderTextureFormat>(f)));
    return ScriptTextures().back().get();
}
// Temporary textures belong to the engine and are not added to ScriptTextures. Scripts hand them
// back with ReleaseTemporary.
RenderTexture* Temp2(int w, int h) {
    return RenderTexture::GetTemporary(w, h);
}
RenderTexture* Temp3(int w, int h, int d) {
    return RenderTexture::GetTemporary(w, h, d);
}
RenderTexture* Temp4(int w, int h, int d, int f) {
    return RenderTexture::GetTemporary(w, h, d, static_cast<RenderTextureFormat>(f));
}
RenderTexture* GetActive() {
    return RenderTexture::active;
}
// Sets the engine's one static target, so a script that changes it for a while has to put the
// earlier value back itself.
void SetActive(RenderTexture* t) {
    RenderTexture::active = t;
}

eng::Texture2D* NewTexture2(int w, int h) {
    // The downcast relies on KeepScriptAsset returning the object it was given.
    return static_cast<eng::Texture2D*>(KeepScriptAsset(std::make_shared<eng::Texture2D>(w, h)));
}
bool LoadImage(eng::Texture2D& t, const std::vector<std::uint8_t>& bytes) {
    return t.LoadImage(bytes);
}
eng::Color GetPixel(const eng::Texture2D& t, int x, int y) {
    // Pixel rows are kept from the top; the platform counts y from the bottom.
    if (x < 0 || y < 0 || x >= t.width() || y >= t.height()) return eng::Color{0, 0, 0, 0};
    // Flips y, then takes four bytes per pixel. In a texture 4 wide and 3 high, pixel (1, 0) lies
    // in row 3 - 1 - 0 = 2, so at = (2 * 4 + 1) * 4 = 36. The range check above keeps the row from
    // going negative, which the cast would turn into a huge index.
    const std::size_t at = (static_cast<std::size_t>(t.height() - 1 - y) * t.width() + x) * 4;
    const auto& p = t.GetPixels32();
    // Bytes 0 to 255 become 0 to 1, so 51 gives 0.2.
    return eng::Color{p[at] / 255.f, p[at + 1] / 255.f, p[at + 2] / 255.f, p[at + 3] / 255.f};
}
int TextureFormatOf(const eng::Texture2D&) {
    // Gives the same answer for each texture, in line with the four bytes per pixel that GetPixel
    // reads.
    return static_cast<int>(eng::TextureFormat::RGBA32);
}

int GetLevel() {
    return QualitySettings::GetQualityLevel();
}
// Two wrappers, so that a script may leave out the second argument and get the engine's own
// choice.
void SetLevel1(int level) {
    QualitySettings::SetQualityLevel(level);
}
void SetLevel2(int level, bool expensive) {
    QualitySettings::SetQualityLevel(level, expensive);
}
// Returns a copy, so a script that edits the list does not rename the engine's levels.
std::vector<std::string> Names() {
    return QualitySettings::names;
}
void IncreaseLevel() {
    // Passes the next level on without a limit of its own, so the range is left to
    // SetQualityLevel.
    QualitySettings::SetQualityLevel(QualitySettings::GetQualityLevel() + 1);
}
void DecreaseLevel() {
    // At level 0 this passes -1, again leaving the range to SetQualityLevel.
    QualitySettings::SetQualityLevel(QualitySettings::GetQualityLevel() - 1);
}

// An empty type that exists to carry the static members of the Texture table.
struct TextureClass {};

}  // namespace

void RegisterRenderKinds(lua_State* L) {
    // The numbers skip from 7 to 11, so they are written out and cannot be taken from the position
    // in the list. NewRT4 and Temp4 cast them straight to the engine's enum, so both sides have to
    // agree.
    bind::Enum(L, "RenderTextureFormat",
               {{"ARGB32", 0},
                {"Depth", 1},
                {"ARGBHalf", 2},
                {"Shadowmap", 3},
                {"RGB565", 4},
                {"ARGB4444", 5},
                {"ARGB1555", 6},
                {"Default", 7},
                {"ARGBFloat", 11},
                {"RGFloat", 12},
                {"RGHalf", 13},
                {"RFloat", 14},
                {"RHalf", 15},
                {"R8", 16}});
    // These numbers differ from RenderTextureFormat even for equal names: ARGB32 is 5 here and 0
    // there, so the two enums cannot be swapped.
    bind::Enum(L, "TextureFormat",
               {{"Alpha8", 1},
                {"ARGB4444", 2},
                {"RGB24", 3},
                {"RGBA32", 4},
                {"ARGB32", 5},
                {"RGB565", 7},
                {"DXT1", 10},
                {"DXT5", 12},
                {"RGBA4444", 13},
                {"PVRTC_RGB2", 30},
                {"PVRTC_RGBA2", 31},
                {"PVRTC_RGB4", 32},
                {"PVRTC_RGBA4", 33},
                {"ETC_RGB4", 34},
                {"ETC2_RGBA8", 47}});
    bind::Enum(L, "FilterMode", {{"Point", 0}, {"Bilinear", 1}, {"Trilinear", 2}});
    bind::Enum(L, "TextureWrapMode", {{"Repeat", 0}, {"Clamp", 1}});
    // Starts at 1, unlike the two enums before it.
    bind::Enum(L, "FogMode", {{"Linear", 1}, {"Exponential", 2}, {"ExponentialSquared", 3}});
    bind::Class<Shader, eng::Object>(L, "Shader")
        .Static<&Shader::Find>("Find")
        .Static<&Shader::PropertyToID>("PropertyToID")
        .StaticField<&Shader::globalMaximumLOD>("globalMaximumLOD")
        .ReadOnly<&Shader::isSupported>("isSupported")
        .Field<&Shader::renderQueue>("renderQueue")
        .Field<&Shader::maximumLOD>("maximumLOD");
    // Texture kinds share no engine base (a picture is an asset, a render texture a target).
    bind::Class<TextureClass>(L, "Texture")
        .StaticField<&QualitySettings::masterTextureLimit>("masterTextureLimit");
    // Width, height and format are read-only here, while RenderTexture below exposes its own as
    // writable fields.
    bind::Class<eng::Texture2D, eng::Asset>(L, "Texture2D")
        .Static<&NewTexture2>("New")
        .ReadOnly<&eng::Texture2D::width>("width")
        .ReadOnly<&eng::Texture2D::height>("height")
        .ReadOnly<&TextureFormatOf>("format")
        .Method<&LoadImage>("LoadImage")
        .Method<&GetPixel>("GetPixel");
    bind::Class<RenderTexture, eng::Object>(L, "RenderTexture")
        .Static<&NewRT3, &NewRT4>("New")
        .Static<&Temp2, &Temp3, &Temp4>("GetTemporary")
        .Static<&RenderTexture::ReleaseTemporary>("ReleaseTemporary")
        .StaticProperty<&GetActive, &SetActive>("active")
        .Method<&RenderTexture::Create>("Create")
        .Method<&RenderTexture::Release>("Release")
        .Method<&RenderTexture::IsCreated>("IsCreated")
        .Field<&RenderTexture::width>("width")
        .Field<&RenderTexture::height>("height")
        .Field<&RenderTexture::depth>("depth")
        .Field<&RenderTexture::format>("format")
        .Field<&RenderTexture::filterMode>("filterMode")
        .Field<&RenderTexture::wrapMode>("wrapMode")
        .Field<&RenderTexture::antiAliasing>("antiAliasing")
        .Field<&RenderTexture::useMipMap>("useMipMap");
    // masterTextureLimit is the same static variable that the Texture table exposes, so a write
    // through either table shows in both.
    bind::Class<QualitySettings>(L, "QualitySettings")
        .Static<&GetLevel>("GetQualityLevel")
        .Static<&SetLevel1, &SetLevel2>("SetQualityLevel")
        .Static<&IncreaseLevel>("IncreaseLevel")
        .Static<&DecreaseLevel>("DecreaseLevel")
        .StaticReadOnly<&Names>("names")
        .StaticField<&QualitySettings::antiAliasing>("antiAliasing")
        .StaticField<&QualitySettings::shadowDistance>("shadowDistance")
        .StaticField<&QualitySettings::pixelLightCount>("pixelLightCount")
        .StaticField<&QualitySettings::vSyncCount>("vSyncCount")
        .StaticField<&QualitySettings::lodBias>("lodBias")
        .StaticField<&QualitySettings::masterTextureLimit>("masterTextureLimit")
        .StaticField<&QualitySettings::maximumLODLevel>("maximumLODLevel")
        .StaticField<&QualitySettings::particleRaycastBudget>("particleRaycastBudget")
        .StaticField<&QualitySettings::softVegetation>("softVegetation");
    // Each entry is bound to a static variable, so no object is needed and no setter code runs
    // here on a write.
    bind::Class<RenderSettings>(L, "RenderSettings")
        .StaticField<&RenderSettings::fog>("fog")
        .StaticField<&RenderSettings::fogColor>("fogColor")
        .StaticField<&RenderSettings::fogMode>("fogMode")
        .StaticField<&RenderSettings::fogDensity>("fogDensity")
        .StaticField<&RenderSettings::fogStartDistance>("fogStartDistance")
        .StaticField<&RenderSettings::fogEndDistance>("fogEndDistance")
        .StaticField<&RenderSettings::ambientLight>("ambientLight")
        .StaticField<&RenderSettings::ambientIntensity>("ambientIntensity")
        .StaticField<&RenderSettings::flareStrength>("flareStrength")
        .StaticField<&RenderSettings::haloStrength>("haloStrength");
}

}  // namespace script::engine_wraps
