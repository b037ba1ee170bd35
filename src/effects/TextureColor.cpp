/*
 * Reads and writes the main colour of the tinted materials found on an object's renderers. Start
 * keeps the colour it finds, and SetColor writes a new one.
 */
#include "src/effects/TextureColor.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/render/Renderer.hpp"
#include "src/effects/ShaderColorChange.hpp"

namespace {
bool IsTinted(const eng::Material& m) {
    return m.shaderSupported && m.shaderName == ShaderColorChange::kShader;
}
}  // namespace

void TextureColor::Start() {
    for (eng::Renderer* r : gameObject()->GetComponentsInChildren<eng::Renderer>(true)) {
        eng::Material* m = r->GetMaterial();
        if (!m) continue;
        if (!IsTinted(*m)) {
            SetEnabled(false);
            continue;
        }
        // With several tinted materials the last one visited wins; with none the white default
        // stays.
        color_original_ = m->GetColor(eng::Material::kMainColor);
    }
}

void TextureColor::SetColor(eng::Color c) {
    color_dst_ = c;
    for (eng::Renderer* r : gameObject()->GetComponentsInChildren<eng::Renderer>(true)) {
        eng::Material* m = r->GetMaterial();
        if (!m) continue;
        if (!IsTinted(*m)) {
            // The walk goes on after switching off, so tinted renderers that come later still get
            // the colour.
            SetEnabled(false);
            continue;
        }
        m->SetVector(eng::Material::kMainColor, eng::Vector4(c.r, c.g, c.b, c.a));
    }
}
