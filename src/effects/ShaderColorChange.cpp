/*
 * Writes a colour into the matching materials of all skinned meshes below the object when enabled,
 * and mBlack when disabled.
 */
#include "src/effects/ShaderColorChange.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/render/Renderer.hpp"

void ShaderColorChange::Apply(eng::Color c) {
    for (eng::SkinnedMeshRenderer* r : gameObject()->GetComponentsInChildren<eng::SkinnedMeshRenderer>(true))
        for (auto& m : r->materials)
            if (m && m->shaderName == kShader && m->shaderSupported) m->SetColor(kProperty, c);
}

void ShaderColorChange::OnEnable() {
    Apply(mColor);
}

void ShaderColorChange::OnDisable() {
    // The life starts from zero again, so the next flash gets its full mMaxLife.
    mCurrentLife = 0;
    Apply(mBlack);
}

void ShaderColorChange::Update() {
    mCurrentLife += static_cast<float>(eng::Time::deltaTime);
    if (mCurrentLife > mMaxLife) SetEnabled(false);
}
