// The UI part of a frame: widgets in screen pixels, where the toolkit places them for touches
// too (UIWidget::ScreenRect), ordered by panel depth and then widget depth, faded by the alpha of
// the widget and its panels, and cut to the clip regions of the panels above them.
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.hpp"
#include "engine/core/World.hpp"
#include "engine/render/gl/FontAtlas.hpp"
#include "engine/render/gl/SceneRenderer.hpp"
#include "engine/render/gl/SpriteGeometry.hpp"
#include "engine/ui/UIEvents.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace eng::gl {

namespace {

// One widget that will be drawn, with what PanelsAbove worked out for it. The list of these lives
// for a single DrawUI call and only borrows its widgets.
struct Entry {
    const UIWidget* widget;
    int panelDepth;
    float alpha;
    Rect clip;  // screen pixels
    std::size_t order;
};

// Rectangles that do not meet give a zero size, never a negative one: spans 0 to 10 and 20 to 30
// yield a start of 20 and a width of 0. Callers test for that to drop what cannot be seen.
Rect Intersect(Rect a, Rect b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// The panels above a widget: the nearest one's depth, all their alphas, all their clip regions.
void PanelsAbove(const UIWidget& w, Entry& e, Rect screen) {
    e.panelDepth = 0;
    e.alpha = w.alpha;
    e.clip = screen;
    bool nearest = true;
    // The walk starts at the widget's own object, so a panel sitting beside the widget counts as
    // the nearest one.
    for (const Transform* t = w.transform(); t; t = t->GetParent()) {
        for (const auto* panel : t->gameObject()->GetComponents<UIPanel>()) {
            // A disabled panel has no say in depth, alpha or clipping, and the search for the
            // nearest goes on past it.
            if (!panel->GetEnabled()) continue;
            if (nearest) e.panelDepth = panel->depth;
            nearest = false;
            // Alphas multiply up the whole chain: a widget at 1 under two panels at 0.5 ends at
            // 0.25.
            e.alpha *= panel->alpha;
            if (panel->clipping != UIPanel::Clipping::None && panel->clipSize.x > 0 &&
                panel->clipSize.y > 0) {
                // The region is given in the panel's own space as a centre and a full size, hence
                // the half size. A panel whose clip size is not positive on both axes does not
                // clip.
                const Vector2 c = panel->clipCenter + panel->clipOffset, h = panel->clipSize * 0.5f;
                const Vector2 a =
                    UICamera::WorldToScreen(panel->transform()->TransformPoint(Vector3(c - h, 0)), panel);
                const Vector2 b =
                    UICamera::WorldToScreen(panel->transform()->TransformPoint(Vector3(c + h, 0)), panel);
                // A mirrored panel can swap the two corners on screen, so they are sorted before a
                // rectangle is made of them.
                const Vector2 lo = glm::min(a, b), hi = glm::max(a, b);
                e.clip = Intersect(e.clip, Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
            }
        }
    }
}

Color WithAlpha(Color c, float alpha) {
    return {c.r, c.g, c.b, c.a * alpha};
}

// Two triangles with r.x, r.y as the bottom left corner. uv is u0, v0, u1, v1 with v0 at the
// bottom edge; a caller whose picture is stored top row first passes the two v values swapped.
void Fill(std::vector<ColouredVertex>& out, Rect r, Color c, Vector4 uv = {0, 0, 1, 1}) {
    const Vector3 a{r.x, r.y, 0}, b{r.x + r.width, r.y, 0}, d{r.x + r.width, r.y + r.height, 0},
        e{r.x, r.y + r.height, 0};
    const ColouredVertex va{a, {uv.x, uv.y}, c}, vb{b, {uv.z, uv.y}, c}, vd{d, {uv.z, uv.w}, c},
        ve{e, {uv.x, uv.w}, c};
    for (const auto& v : {va, vb, vd, va, vd, ve}) out.push_back(v);
}

// The four strips lie inside the rectangle, so a frame never reaches past the widget's own bounds.
void Frame(std::vector<ColouredVertex>& out, Rect r, Color c, float line) {
    Fill(out, {r.x, r.y, r.width, line}, c);
    Fill(out, {r.x, r.y + r.height - line, r.width, line}, c);
    Fill(out, {r.x, r.y, line, r.height}, c);
    Fill(out, {r.x + r.width - line, r.y, line, r.height}, c);
}

// A sprite without atlas pixels still shows its place: a calm colour picked from its name.
Color SpriteColour(const std::string& name) {
    // FNV-1a over the bytes of the name gives the same name the same colour in every run. Wrapping
    // of the unsigned product is part of the hash, and the cast keeps bytes above 127 from being
    // sign-extended.
    std::uint32_t h = 2166136261u;
    for (char ch : name) h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
    static const Color palette[] = {{0.20f, 0.27f, 0.40f, 0.92f},
                                    {0.33f, 0.24f, 0.18f, 0.92f},
                                    {0.18f, 0.33f, 0.30f, 0.92f},
                                    {0.35f, 0.20f, 0.28f, 0.92f},
                                    {0.26f, 0.26f, 0.30f, 0.92f}};
    return palette[h % std::size(palette)];
}

Color Times(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Moves each channel 45% of the way to white and keeps alpha: 0.20 becomes 0.20 + 0.80 * 0.45 =
// 0.56.
Color Lighter(Color c) {
    return {c.r + (1 - c.r) * 0.45f, c.g + (1 - c.g) * 0.45f, c.b + (1 - c.b) * 0.45f, c.a};
}

void Append(std::vector<ColouredVertex>& out, const std::vector<SpriteVertex>& in, Color c) {
    for (const SpriteVertex& v : in) out.push_back({{v.position, 0}, v.uv, c});
}

// Virtual pixels to screen pixels for a widget.
float ScaleOf(const UIWidget& w, Rect r) {
    // A widget 200 wide shown over 300 pixels gives 1.5. Height stands in when the width is not
    // positive, and 1 when neither can be divided by.
    if (w.width > 0) return r.width / static_cast<float>(w.width);
    if (w.height > 0) return r.height / static_cast<float>(w.height);
    return 1.f;
}

// The glyphs of a layout whose top left corner is at `topLeft` (screen pixels, y up), `scale`
// screen pixels a layout pixel; each glyph's run colour times `tint`, or `flat` when given.
void Glyphs(std::vector<ColouredVertex>& v, FontAtlas& font, const UITextLayout& layout, Vector2 topLeft,
            float scale, Color tint, const Color* flat = nullptr) {
    // Past 128 pixels glyphs are drawn enlarged: a huge font size must not fill the atlas.
    const float wanted = std::max(1.f, std::round(layout.fontSize * scale));
    // The bitmap size stays within 1 to 128 and `grow` makes up the rest: size 100 at scale 2
    // wants 200 pixels, so a 128 pixel glyph is enlarged by 1.5625.
    const int size = static_cast<int>(std::min(wanted, 128.f));
    const float grow = wanted / static_cast<float>(size);
    for (const UITextGlyph& g : layout.glyphs) {
        // Blanks need no quad, and skipping them moves nothing because each glyph carries its own
        // x from the layout.
        if (g.character == ' ' || g.character == '\t') continue;
        const FontAtlas::Glyph& bitmap = font.Get(g.character, size);
        if (bitmap.width <= 0) continue;
        const float penX = std::round(topLeft.x + g.x * scale);
        const float baseline =
            std::round(topLeft.y - (static_cast<float>(g.line) * layout.lineHeight + layout.ascent) * scale);
        // `top` is measured up from the baseline to the bitmap's upper edge, so the lower edge of
        // the quad is at top - height, which is negative for a descender.
        const Rect quad{penX + static_cast<float>(bitmap.left) * grow,
                        baseline + static_cast<float>(bitmap.top - bitmap.height) * grow,
                        static_cast<float>(bitmap.width) * grow, static_cast<float>(bitmap.height) * grow};
        // The atlas keeps bitmap rows from the top: v grows downwards.
        Fill(v, quad, flat ? *flat : Times(g.colour, tint), {bitmap.u0, bitmap.v1, bitmap.u1, bitmap.v0});
    }
}

// Where a label's shadow or outline copies go, in virtual pixels.
std::vector<Vector2> EffectOffsets(const UILabel& l) {
    const float x = l.effectDistance.x, y = l.effectDistance.y;
    switch (l.effectStyle) {
        case UILabel::Effect::Shadow:
            // With y up, a positive distance puts the shadow to the lower right: (1, 1) gives (1,
            // -1).
            return {{x, -y}};
        case UILabel::Effect::Outline:
            return {{x, y}, {-x, y}, {x, -y}, {-x, -y}};
        case UILabel::Effect::Outline8:
            return {{x, y}, {-x, y}, {x, -y}, {-x, -y}, {x, 0}, {-x, 0}, {0, y}, {0, -y}};
        case UILabel::Effect::None:
            break;
    }
    // No offsets means the caller's loop adds no copies and only the text itself is drawn.
    return {};
}

}  // namespace

// Gathers the visible widgets that belong to `root`, sorts them back to front and draws them one
// at a time, since clip region and texture can change from one to the next. A null root selects
// the objects that have no UIRoot above them. DrawPopupLists follows with the same root, mask and
// projection.
void SceneRenderer::DrawUI(const UIRoot* root, int width, int height, int cullingMask) {
    std::vector<Entry> entries;
    const Rect screen{0, 0, static_cast<float>(width), static_cast<float>(height)};
    for (const auto& go : World::Instance().Objects()) {
        if (!go->activeInHierarchy() || go->IsDestroyQueued()) continue;
        if (go->GetComponentInParent<UIRoot>() != root) continue;
        // A mask of -1 accepts any layer number, even one outside 0 to 31. For other masks the
        // range test comes first because shifting by a negative or too large count is undefined; a
        // mask of 5 shows layers 0 and 2.
        if (cullingMask != -1 &&
            !(go->GetLayer() >= 0 && go->GetLayer() < 32 && (cullingMask & (1 << go->GetLayer()))))
            continue;
        const auto widgets = go->GetComponents<UIWidget>();
        for (const UIWidget* w : widgets) {
            if (!w->GetEnabled()) continue;
            // A button draws itself only where no sprite or label on its object does.
            if (dynamic_cast<const UIButton*>(w) && widgets.size() > 1) continue;
            Entry e{w, 0, 1, screen, entries.size()};
            PanelsAbove(*w, e, screen);
            // Faded-out and fully clipped widgets are dropped here, before sorting, so they do not
            // count in the statistics either.
            if (e.alpha <= 0.001f || e.clip.width <= 0 || e.clip.height <= 0) continue;
            entries.push_back(e);
        }
    }
    // The sort must be stable: widgets that tie on both depths and on being a label or not keep
    // the order in which World lists them. Panel depth is compared first, so a deep widget in a
    // low panel stays under a shallow one in a higher panel.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.panelDepth != b.panelDepth) return a.panelDepth < b.panelDepth;
        if (a.widget->depth != b.widget->depth) return a.widget->depth < b.widget->depth;
        // At equal depth, text goes over the pictures it labels.
        return !dynamic_cast<const UILabel*>(a.widget) && dynamic_cast<const UILabel*>(b.widget);
    });
    if (entries.empty()) return;

    // One unit is one pixel with the origin at the bottom left, the same space as the screen
    // rectangles and as glScissor, so no conversion is needed between them.
    const Matrix4x4 pixels =
        glm::ortho(0.f, static_cast<float>(width), 0.f, static_cast<float>(height), -1.f, 1.f);
    // All UI vertices have z = 0, so the order of drawing alone decides what covers what.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    std::vector<ColouredVertex> v;
    for (const Entry& e : entries) {
        const UIWidget& w = *e.widget;
        const Rect r = w.ScreenRect();
        // glScissor takes whole pixels: a clip at 10.5 with width 20.2 becomes 10 and 21. A
        // negative size would be a GL error, which Intersect rules out. The region is set again
        // for each entry, as each may sit under different panels.
        glScissor(static_cast<int>(std::floor(e.clip.x)), static_cast<int>(std::floor(e.clip.y)),
                  static_cast<int>(std::ceil(e.clip.width)), static_cast<int>(std::ceil(e.clip.height)));
        v.clear();
        // Counted before the widget's type is known, so one that then draws nothing, such as a bar
        // with a foreground widget, is included.
        ++stats_.widgets;
        if (const auto* label = dynamic_cast<const UILabel*>(&w)) {
            FontAtlas* font = Font();
            // Without a font only the labels are left out; the other widgets are still drawn.
            if (!font) continue;
            // Glyphs may reach past the label's rectangle (a descender of a tight label); only the
            // panels clip them.
            const UITextLayout& layout = label->Layout();
            const float scale = ScaleOf(w, r);
            // The layout runs downwards from its top, while the rectangle's y is its bottom edge.
            const Vector2 topLeft{r.x, r.y + r.height};
            const Color tint = WithAlpha(w.color, e.alpha);
            // The copies go into the same batch ahead of the text, which puts them underneath it.
            for (Vector2 d : EffectOffsets(*label)) {
                // The effect's own alpha is multiplied by the label's final alpha, so a shadow
                // fades together with its text. Passing the shade as the flat colour keeps
                // coloured runs from tinting it.
                const Color shade = WithAlpha(label->effectColor, tint.a);
                Glyphs(v, *font, layout, topLeft + d * scale, scale, tint, &shade);
            }
            Glyphs(v, *font, layout, topLeft, scale, tint);
            gpu_.DrawTriangles(v, pixels, font->texture(), true);
            continue;
        }
        if (const auto* bar = dynamic_cast<const UIProgressBar*>(&w)) {
            // A bar shows itself through its foreground (and background) widgets; one without
            // a foreground draws its own track and fill.
            if (bar->foregroundWidget) continue;
            Fill(v, r, {0.10f, 0.11f, 0.14f, 0.9f * e.alpha});
            // 3 pixels, or a fifth of the shorter side on thin bars: a bar 10 high gets 2, so some
            // room for the fill remains.
            const float inset = std::min(3.f, std::min(r.width, r.height) * 0.2f);
            const Rect inner{r.x + inset, r.y + inset, std::max(0.f, r.width - 2 * inset),
                             std::max(0.f, r.height - 2 * inset)};
            const float f = std::clamp(bar->value(), 0.f, 1.f);
            Rect fill = inner;
            using D = UIProgressBar::FillDirection;
            if (bar->fillDirection == D::LeftToRight || bar->fillDirection == D::RightToLeft) {
                // The fill keeps the left edge unless it runs right to left: for an inner width of
                // 200 at 0.25 it is 50 wide, and right to left it starts 150 further in.
                fill.width = inner.width * f;
                if (bar->fillDirection == D::RightToLeft) fill.x = inner.x + inner.width - fill.width;
            } else {
                // Vertical bars grow from the bottom by default; top to bottom moves the fill up
                // against the upper edge.
                fill.height = inner.height * f;
                if (bar->fillDirection == D::TopToBottom) fill.y = inner.y + inner.height - fill.height;
            }
            Fill(v, fill, {0.36f, 0.78f, 0.40f, e.alpha});
            Frame(v, r, {0.8f, 0.8f, 0.85f, 0.8f * e.alpha}, 1.5f);
            gpu_.DrawTriangles(v, pixels, 0);
            continue;
        }
        if (const auto* basic = dynamic_cast<const UIBasicSprite*>(&w)) {
            SpritePicture picture;
            unsigned texture = 0;
            const float scale = ScaleOf(w, r);
            const auto* texturedWidget = dynamic_cast<const UITexture*>(&w);
            if (texturedWidget) {
                // A texture widget with no texture set shows nothing at all, not even the coloured
                // placeholder used for sprites.
                if (!texturedWidget->mainTexture) continue;
                texture = gpu_.TextureOf(*texturedWidget->mainTexture);
            }
            std::string name;
            if (const auto* sprite = dynamic_cast<const UISprite*>(&w)) {
                name = sprite->spriteName;
                // The atlas entry supplies measurements only. `texture` stays 0 for a sprite, so
                // it takes the coloured route below. Without an entry, borders and tile size stay
                // zero and a sliced or tiled sprite becomes one plain quad.
                if (auto data = sprite->GetAtlasSprite()) {
                    // Atlas pixels become screen pixels here: a border of 10 at scale 1.5 is kept
                    // 15 wide, while uvBorder stays a fraction of the picture and needs no scale.
                    picture.border =
                        Vector4(data->borderLeft, data->borderBottom, data->borderRight, data->borderTop) *
                        scale;
                    // At least 1, so that an entry with no size cannot cause a division by zero.
                    const float pw = static_cast<float>(std::max(1, data->width)),
                                ph = static_cast<float>(std::max(1, data->height));
                    picture.uvBorder = {static_cast<float>(data->borderLeft) / pw,
                                        static_cast<float>(data->borderBottom) / ph,
                                        static_cast<float>(data->borderRight) / pw,
                                        static_cast<float>(data->borderTop) / ph};
                    picture.tile = Vector2(data->width, data->height) * scale;
                }
            }
            const SpriteMesh mesh = BuildSpriteMesh(*basic, r, picture);
            if (texture) {
                const Color c = WithAlpha(w.color, e.alpha);
                // Inner and border parts get the same tint, since with a real texture the split
                // between them should not show.
                Append(v, mesh.inner, c);
                Append(v, mesh.border, c);
                gpu_.DrawTriangles(v, pixels, texture);
                continue;
            }
            // No atlas pixels: the sprite's colour (a calm one from its name while it is white),
            // its borders or every other tile lighter, and a thin frame round a plain one.
            const bool white = w.color.r >= 0.999f && w.color.g >= 0.999f && w.color.b >= 0.999f;
            Color base = white ? SpriteColour(name) : Color{w.color.r, w.color.g, w.color.b, 1};
            // The palette's alpha takes part too: 0.92 for a white sprite with colour alpha 1
            // under a total of 0.5 gives 0.46.
            base = WithAlpha(base, w.color.a * e.alpha);
            Append(v, mesh.inner, base);
            Append(v, mesh.border, Lighter(base));
            // Also plain are a sliced sprite without borders and a tiled one that fits in a single
            // tile. Filled ones are left out because a frame round the whole rectangle would hide
            // how far they are filled.
            const bool plain = basic->type == UIBasicSprite::Type::Simple ||
                               (basic->type != UIBasicSprite::Type::Filled && mesh.border.empty());
            if (plain && white) Frame(v, r, {0.85f, 0.78f, 0.55f, 0.9f * e.alpha}, 2.f);
            gpu_.DrawTriangles(v, pixels, 0);
            continue;
        }
        if (dynamic_cast<const UIButton*>(&w)) {
            Fill(v, r, {0.30f, 0.42f, 0.68f, 0.95f * e.alpha});
            Frame(v, r, {0.9f, 0.9f, 1.f, 0.9f * e.alpha}, 2.f);
            gpu_.DrawTriangles(v, pixels, 0);
        }
        // a plain widget shows nothing
    }
    DrawPopupLists(root, width, height, cullingMask, pixels);
    // Left on, the scissor test would also cut whatever is drawn next, and even glClear obeys it.
    glDisable(GL_SCISSOR_TEST);
}

// Open popup lists go over every widget, as a list that drops down over the screen does.
void SceneRenderer::DrawPopupLists(const UIRoot* root, int width, int height, int cullingMask,
                                   const Matrix4x4& pixels) {
    const Rect screen{0, 0, static_cast<float>(width), static_cast<float>(height)};
    FontAtlas* font = nullptr;
    // Rows and glyphs are collected apart because the glyphs need the font's texture and the rows
    // use none.
    std::vector<ColouredVertex> v, text;
    for (const auto& go : World::Instance().Objects()) {
        if (!go->activeInHierarchy() || go->IsDestroyQueued()) continue;
        if (go->GetComponentInParent<UIRoot>() != root) continue;
        if (cullingMask != -1 &&
            !(go->GetLayer() >= 0 && go->GetLayer() < 32 && (cullingMask & (1 << go->GetLayer()))))
            continue;
        for (const UIPopupList* list : go->GetComponents<UIPopupList>()) {
            if (!list->GetEnabled() || !list->isOpen || list->items.empty()) continue;
            // Only the alphas of the enabled panels matter here; unlike PanelsAbove, neither their
            // depth nor their clip region is looked at.
            float alpha = 1;
            for (const Transform* t = go->transform(); t; t = t->GetParent())
                for (const auto* panel : t->gameObject()->GetComponents<UIPanel>())
                    if (panel->GetEnabled()) alpha *= panel->alpha;
            if (alpha <= 0.001f) continue;
            // The font is fetched at the first list that is to be shown, then reused. Without one
            // no list is drawn, not even its rows.
            if (!font && !(font = Font())) return;
            v.clear();
            text.clear();
            const Transform* t = go->transform();
            // At most 256 rows are built, which bounds the work for a very long list.
            for (std::size_t i = 0; i < list->items.size() && i < 256; ++i) {
                const Rect local = list->ItemRect(static_cast<int>(i));
                const Vector2 a =
                    UICamera::WorldToScreen(t->TransformPoint(Vector3(local.x, local.y, 0)), list);
                const Vector2 b = UICamera::WorldToScreen(
                    t->TransformPoint(Vector3(local.x + local.width, local.y + local.height, 0)), list);
                const Vector2 lo = glm::min(a, b), hi = glm::max(a, b);
                const Rect row{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
                if (Intersect(row, screen).width <= 0) continue;
                // The choice is matched by value, so items that are equal are all highlighted.
                const bool chosen = list->items[i] == list->value();
                Fill(v, row,
                     chosen ? Color{0.30f, 0.42f, 0.68f, 0.97f * alpha}
                            : Color{0.12f, 0.13f, 0.17f, 0.95f * alpha});
                // Screen pixels per local unit, taken from the row itself: a row 20 high shown
                // over 30 pixels gives 1.5, which then scales both padding and text.
                const float scale = local.height > 0 ? row.height / local.height : 1.f;
                const float pad = static_cast<float>(std::max(0, list->padding));
                const UITextLayout layout =
                    LayOutText(list->items[i], static_cast<float>(std::max(1, list->fontSize)), 0,
                               *FontMetrics::Default());
                Glyphs(text, *font, layout, {row.x + pad * scale, row.y + row.height - pad * scale}, scale,
                       {1, 1, 1, alpha});
                Frame(v, row, {0.8f, 0.8f, 0.85f, 0.6f * alpha}, 1.f);
            }
            // All rows of a list are drawn before any of its text, so no row's background can
            // cover the text of its neighbour.
            gpu_.DrawTriangles(v, pixels, 0);
            gpu_.DrawTriangles(text, pixels, font->texture(), true);
        }
    }
}

}  // namespace eng::gl
