/*
 * Turns a sprite's rectangle and picture description into triangle lists, choosing one route by
 * the sprite's type. Each route works in a unit square with its origin at the bottom left, and a
 * mapper then scales the points to screen pixels and to the picture's part of its texture. Radial
 * fills become a fan around a centre, the rest axis-aligned quads. Nothing is kept between calls.
 * A sliced or tiled sprite without usable borders or tile size falls back to one stretched quad.
 */
#include "engine/render/gl/SpriteGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace eng::gl {

namespace {

using Verts = std::vector<SpriteVertex>;
constexpr float kTau = 6.28318530718f;

struct Mapper {
    Rect rect;
    Vector4 uv;
    bool flipX, flipY;
    // From a point of the rectangle in 0..1 to its vertex.
    SpriteVertex operator()(Vector2 n, Vector2 t) const {
        if (flipX) t.x = 1 - t.x;
        if (flipY) t.y = 1 - t.y;
        return {{rect.x + n.x * rect.width, rect.y + n.y * rect.height},
                {uv.x + (uv.z - uv.x) * t.x, uv.y + (uv.w - uv.y) * t.y}};
    }
};

void Quad(Verts& out, const Mapper& m, Vector2 n0, Vector2 n1, Vector2 t0, Vector2 t1) {
    const SpriteVertex a = m(n0, t0), b = m({n1.x, n0.y}, {t1.x, t0.y}), c = m(n1, t1),
                       d = m({n0.x, n1.y}, {t0.x, t1.y});
    for (const auto& v : {a, b, c, a, c, d}) out.push_back(v);
}

// Angles clockwise from up, in turns (0..1).
float TurnOf(Vector2 d) {
    // With x as the first argument, up is 0 and right 0.25; left comes out as -0.25 and is moved
    // to 0.75.
    float t = std::atan2(d.x, d.y) / kTau;
    return t < 0 ? t + 1 : t;
}

Vector2 Direction(float turn) {
    const float a = turn * kTau;
    return {std::sin(a), std::cos(a)};
}

// Where a ray from c inside the unit square leaves it.
Vector2 Exit(Vector2 c, Vector2 d) {
    // The nearest edge ahead wins. Components under 1e-6 are ignored because c may lie on an edge:
    // at turn 0.75 the cosine is rounding noise, and a slightly negative one with c.y at 0 would
    // give t = 0 and collapse the ray.
    float t = 1e9f;
    if (d.x > 1e-6f) t = std::min(t, (1 - c.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, -c.x / d.x);
    if (d.y > 1e-6f) t = std::min(t, (1 - c.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, -c.y / d.y);
    return c + d * t;
}

// The part of the unit square swept from turn `from` to turn `to` around c, as a fan.
void Sector(Verts& out, const Mapper& m, Vector2 c, float from, float to) {
    if (to - from <= 1e-5f) return;
    std::vector<Vector2> rim{Exit(c, Direction(from))};
    struct Corner {
        float turn;
        Vector2 p;
    };
    std::vector<Corner> corners;
    for (Vector2 p : {Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)}) {
        // A corner that is the centre itself, as in Radial90, has no direction.
        if (glm::length(p - c) < 1e-5f) continue;
        float t = TurnOf(p - c);
        while (t < from) t += 1;
        // The turn was raised to at least `from` because a sweep may pass 1: Radial180 runs from
        // 0.75 to 1.25, so the top right corner at about 0.07 counts as 1.07 and is kept.
        if (t < to) corners.push_back({t, p});
    }
    std::sort(corners.begin(), corners.end(),
              [](const Corner& a, const Corner& b) { return a.turn < b.turn; });
    for (const Corner& k : corners) rim.push_back(k.p);
    rim.push_back(Exit(c, Direction(to)));
    for (std::size_t i = 0; i + 1 < rim.size(); ++i)
        for (Vector2 p : {c, rim[i], rim[i + 1]}) out.push_back(m(p, p));
}

void Filled(Verts& out, const UIBasicSprite& s, const Mapper& m) {
    const float f = s.fillAmount();
    if (f <= 0) return;
    using D = UIBasicSprite::FillDirection;
    switch (s.fillDirection) {
        case D::Horizontal: {
            // Shape and picture share the same limits, so the fill uncovers the picture instead of
            // squeezing it: 0.3 shows 0 to 0.3, or 0.7 to 1 when inverted.
            const float x0 = s.invert ? 1 - f : 0, x1 = s.invert ? 1 : f;
            Quad(out, m, {x0, 0}, {x1, 1}, {x0, 0}, {x1, 1});
            return;
        }
        case D::Vertical: {
            const float y0 = s.invert ? 1 - f : 0, y1 = s.invert ? 1 : f;
            Quad(out, m, {0, y0}, {1, y1}, {0, y0}, {1, y1});
            return;
        }
        default:
            break;
    }
    Vector2 centre{0.5f, 0.5f};
    float start = 0, span = 1;
    if (s.fillDirection == D::Radial90) {
        centre = {0, 0};
        span = 0.25f;
    } else if (s.fillDirection == D::Radial180) {
        centre = {0.5f, 0};
        start = 0.75f;
        span = 0.5f;
    }
    // An inverted fill ends where the full sweep ends: Radial90 at 0.25 covers turns 0.1875 to
    // 0.25.
    const float from = s.invert ? start + span * (1 - f) : start;
    Sector(out, m, centre, from, from + span * f);
}

}  // namespace

SpriteMesh BuildSpriteMesh(const UIBasicSprite& s, Rect r, const SpritePicture& p) {
    SpriteMesh mesh;
    if (r.width <= 0 || r.height <= 0) return mesh;
    using F = UIBasicSprite::Flip;
    const Mapper m{r, p.uv, s.flip == F::Horizontally || s.flip == F::Both,
                   s.flip == F::Vertically || s.flip == F::Both};
    using T = UIBasicSprite::Type;
    const bool bordered = p.border.x + p.border.y + p.border.z + p.border.w > 0;
    if (s.type == T::Filled) {
        Filled(mesh.inner, s, m);
    } else if ((s.type == T::Sliced || s.type == T::Advanced) && bordered) {
        // Borders wider than the rectangle shrink together, in proportion.
        const float sx = std::min(1.f, r.width / std::max(1e-3f, p.border.x + p.border.z));
        const float sy = std::min(1.f, r.height / std::max(1e-3f, p.border.y + p.border.w));
        // Two borders of 30 in a width of 40 shrink to 20 each, which leaves the middle column no
        // width to draw.
        const float xs[] = {0, p.border.x * sx / r.width, 1 - p.border.z * sx / r.width, 1};
        const float ys[] = {0, p.border.y * sy / r.height, 1 - p.border.w * sy / r.height, 1};
        const float us[] = {0, p.uvBorder.x, 1 - p.uvBorder.z, 1};
        const float vs[] = {0, p.uvBorder.y, 1 - p.uvBorder.w, 1};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
                Quad(i == 1 && j == 1 ? mesh.inner : mesh.border, m, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]},
                     {us[i], vs[j]}, {us[i + 1], vs[j + 1]});
            }
    } else if (s.type == T::Tiled && p.tile.x >= 1 && p.tile.y >= 1) {
        // Whole pictures from the bottom left; the last row and column show part of one. Past a
        // few thousand tiles the pictures are drawn larger instead of more of them.
        Vector2 tile = p.tile;
        // The tolerance keeps rounding from adding a sliver of a column when tiles fit exactly.
        // For 1000 x 1000 with tiles of 4, the doubling below stops at 16, with 63 x 63 = 3969
        // pictures.
        auto count = [&](Vector2 t) {
            return std::ceil(r.width / t.x - 1e-4f) * std::ceil(r.height / t.y - 1e-4f);
        };
        while (count(tile) > 4096) tile *= 2.f;
        const int columns = static_cast<int>(std::ceil(r.width / tile.x - 1e-4f));
        const int rows = static_cast<int>(std::ceil(r.height / tile.y - 1e-4f));
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i) {
                const float x0 = static_cast<float>(i) * tile.x, y0 = static_cast<float>(j) * tile.y;
                // A width of 100 with tiles of 30 makes four columns, the last 10 wide with u up
                // to 1/3.
                const float x1 = std::min(r.width, x0 + tile.x), y1 = std::min(r.height, y0 + tile.y);
                Quad((i + j) % 2 ? mesh.border : mesh.inner, m, {x0 / r.width, y0 / r.height},
                     {x1 / r.width, y1 / r.height}, {0, 0}, {(x1 - x0) / tile.x, (y1 - y0) / tile.y});
            }
    } else {
        Quad(mesh.inner, m, {0, 0}, {1, 1}, {0, 0}, {1, 1});
    }
    return mesh;
}

}  // namespace eng::gl
