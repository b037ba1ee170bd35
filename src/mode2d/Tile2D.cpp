#include "src/mode2d/Tile2D.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Routine.hpp"
#include "engine/render/Material.hpp"
#include "engine/render/Renderer.hpp"
#include "src/resources/HotResManager.hpp"

bool LazyTile::GetWorldBounds(eng::Bounds& out) const {
    out =
        eng::Bounds(eng::Vector3(0), eng::Vector3(1, 1, 0)).Transformed(transform()->GetLocalToWorldMatrix());
    return true;
}

void LazyTile::OnVisibilityChanged(bool visible) {
    if (!visible) return;
    // The routine belongs to the tile: it ends with the tile's object.
    StartRoutine(LoadLater());
}

eng::Routine LazyTile::LoadLater() {
    co_await eng::NextFrame();
    ++loads_;
    Load();
    if (!mainTexture_) co_return;
    // The picture becomes the main texture of the material the tile is drawn with.
    if (auto* renderer = gameObject()->GetComponentInChildren<eng::Renderer>()) {
        if (!renderer->GetMaterial()) renderer->SetMaterial(std::make_shared<eng::Material>());
        renderer->GetMaterial()->mainTexture = mainTexture_;
    }
}

void Tile2D::Load() {
    const std::string& name = gameObject()->GetName();
    mainTexture_ = HotResManager::ReadTile2D(name);
    if (!mainTexture_) {
        eng::Debug::LogError(name);
        return;
    }
    bilinear_ = true;
    clamp_ = true;
}
