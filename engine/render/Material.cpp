/*
 * Stores a material's shader name, texture settings and named properties, and builds materials
 * from JSON or from another material. Colours and vectors share one map while floats have their
 * own, so a colour can be read back as a vector. Reading an unset name gives a default and adds no
 * entry.
 */
#include "engine/render/Material.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/JsonMath.hpp"

namespace eng {

Material::Material() : Object("Material") {}

Material::Material(std::string shader) : Object("Material"), shaderName(std::move(shader)) {}

// Tells an unset property from one that was set to its default, which the getters cannot do.
bool Material::HasProperty(std::string_view name) const {
    return vectors_.find(name) != vectors_.end() || floats_.find(name) != floats_.end();
}

Color Material::GetColor(std::string_view name) const {
    auto it = vectors_.find(name);
    // The default differs from GetVector for the same map: an unset name reads as (1, 1, 1, 1)
    // here and as (0, 0, 0, 0) there.
    if (it == vectors_.end()) return Color{1, 1, 1, 1};
    return Color{it->second.x, it->second.y, it->second.z, it->second.w};
}

void Material::SetColor(std::string_view name, Color c) {
    SetVector(name, Vector4(c.r, c.g, c.b, c.a));
}

Vector4 Material::GetVector(std::string_view name) const {
    auto it = vectors_.find(name);
    return it == vectors_.end() ? Vector4(0) : it->second;
}

void Material::SetVector(std::string_view name, Vector4 v) {
    // Looking up by view first means a string is built only when the name is new.
    auto it = vectors_.find(name);
    if (it != vectors_.end())
        it->second = v;
    else
        vectors_.emplace(std::string(name), v);
}

float Material::GetFloat(std::string_view name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.f : it->second;
}

void Material::SetFloat(std::string_view name, float v) {
    auto it = floats_.find(name);
    if (it != floats_.end())
        it->second = v;
    else
        floats_.emplace(std::string(name), v);
}

// Properties are copied by value, so changing one material leaves the other alone, but both point
// to the same texture object. Members are copied one by one, so a new member must be added here as
// well.
std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(shaderName);
    m->SetName(GetName());
    m->shaderSupported = shaderSupported;
    m->mainTexture = mainTexture;
    m->mainTextureOffset = mainTextureOffset;
    m->mainTextureScale = mainTextureScale;
    m->vectors_ = vectors_;
    m->floats_ = floats_;
    m->renderQueue_ = renderQueue_;
    return m;
}

std::shared_ptr<Material> Material::FromJson(const nlohmann::json& j) {
    if (j.is_string()) return std::make_shared<Material>(j.get<std::string>());
    auto m = std::make_shared<Material>(j.value("shader", std::string("Standard")));
    if (!j.is_object()) return m;
    if (auto it = j.find("name"); it != j.end() && it->is_string()) m->SetName(it->get<std::string>());
    m->shaderSupported = j.value("shaderSupported", true);
    // Without an entry, -1 leaves the material on the default queue.
    m->renderQueue_ = j.value("renderQueue", -1);
    if (auto it = j.find("colors"); it != j.end() && it->is_object())
        for (auto& [k, v] : it->items()) m->SetColor(k, v.get<Color>());
    // Vectors are read after colours into the same map, so a name given in both sections ends with
    // its vector value.
    if (auto it = j.find("vectors"); it != j.end() && it->is_object())
        for (auto& [k, v] : it->items()) {
            // Missing components stay 0 and those past the fourth are ignored: [1, 2] becomes (1,
            // 2, 0, 0).
            Vector4 vec(0);
            for (std::size_t i = 0; i < 4 && i < v.size(); ++i)
                vec[static_cast<int>(i)] = v.at(i).get<float>();
            m->SetVector(k, vec);
        }
    if (auto it = j.find("floats"); it != j.end() && it->is_object())
        for (auto& [k, v] : it->items()) m->SetFloat(k, v.get<float>());
    if (auto it = j.find("mainTextureOffset"); it != j.end()) m->mainTextureOffset = it->get<Vector2>();
    if (auto it = j.find("mainTextureScale"); it != j.end()) m->mainTextureScale = it->get<Vector2>();
    return m;
}

}  // namespace eng
