#pragma once
// The triangles a sprite is drawn with, by its type: Simple stretches the picture over the
// rectangle; Sliced (and Advanced) keeps its borders at their size and stretches the middle;
// Tiled repeats the picture at its size; Filled shows fillAmount of it along its direction:
// Horizontal from the left, Vertical from the bottom, Radial90 swept clockwise from the top edge
// around the bottom left corner, Radial180 from the left around the bottom middle, Radial360 from
// twelve o'clock around the centre (invert fills from the other end). Flips mirror the picture,
// not the shape. No GL here: positions in screen pixels, texture coordinates from the bottom left.
#include <vector>

#include "engine/math/Math.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace eng::gl {

struct SpriteVertex {
    Vector2 position;
    Vector2 uv;
};

struct SpriteMesh {
    std::vector<SpriteVertex> inner;   ///< triangles: the middle of a sliced sprite, the rest of others
    std::vector<SpriteVertex> border;  ///< triangles: a sliced sprite's borders, every other tile
};

struct SpritePicture {
    Vector4 uv{0, 0, 1, 1};  ///< the picture in its texture: u0, v0, u1, v1
    Vector4 border{0};       ///< left, bottom, right, top: screen pixels at which borders are kept
    Vector4 uvBorder{0};     ///< the same borders as fractions of the picture
    Vector2 tile{0};         ///< the picture's size in screen pixels (Tiled)
};

SpriteMesh BuildSpriteMesh(const UIBasicSprite& sprite, Rect rect, const SpritePicture& picture);

}  // namespace eng::gl
