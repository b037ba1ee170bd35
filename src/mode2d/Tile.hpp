#pragma once
#include "src/mode2d/Tile2D.hpp"

/// A tile whose picture comes from the built-in resources.
class Tile : public LazyTile {
  protected:
    void Load() override;
};
