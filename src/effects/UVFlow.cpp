/*
 * Adds deltaTime * scrollSpeed to the u offset and writes it to the material: at 0.005, two
 * seconds shift it by 0.01.
 */
#include "src/effects/UVFlow.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/render/Renderer.hpp"

void UVFlow::Update() {
    uv_.x += static_cast<float>(eng::Time::deltaTime) * scrollSpeed;
    if (auto* r = gameObject()->GetComponent<eng::Renderer>())
        if (eng::Material* m = r->GetMaterial()) m->mainTextureOffset = uv_;
}
