#pragma once
// Ground tiles of the 2D scene mode. A tile is a unit quad in its local x-y plane; it loads its
// picture one frame after it first becomes visible to a camera, and again each time it becomes
// visible. Tile2D reads the picture from the tiles bundles, Tile from the built-in resources; the
// tile's object name is the picture's name ("1_xinshoucun/Tiles/0_0.png").
#include <memory>

#include "engine/assets/Texture2D.hpp"
#include "engine/core/Component.hpp"
#include "engine/render/Visibility.hpp"

class LazyTile : public eng::Behaviour, public eng::VisibilitySource {
  public:
    bool GetWorldBounds(eng::Bounds& out) const override;
    eng::Behaviour& VisibilityOwner() override { return *this; }

    /// The tile's picture (the main texture of its material), once loaded.
    const std::shared_ptr<eng::Texture2D>& mainTexture() const { return mainTexture_; }
    /// Sampling of the picture as set at its load.
    bool bilinearFilter() const { return bilinear_; }
    bool clampWrap() const { return clamp_; }
    /// Loads done so far.
    int LoadCount() const { return loads_; }

  protected:
    void OnVisibilityChanged(bool visible) override;
    /// Reads the picture named after the object.
    virtual void Load() = 0;

    eng::Routine LoadLater();

    std::shared_ptr<eng::Texture2D> mainTexture_;
    bool bilinear_ = false;
    bool clamp_ = false;
    int loads_ = 0;
};

class Tile2D : public LazyTile {
  protected:
    void Load() override;
};
