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
#include "engine/ui/UIEvents.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace eng::gl {

namespace {

struct Entry {
    const UIWidget* widget;
    int panelDepth;
    float alpha;
    Rect clip;  // screen pixels
    std::size_t order;
};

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
    for (const Transform* t = w.transform(); t; t = t->GetParent()) {
        for (const auto* panel : t->gameObject()->GetComponents<UIPanel>()) {
            if (!panel->GetEnabled()) continue;
            if (nearest) e.panelDepth = panel->depth;
            nearest = false;
            e.alpha *= panel->alpha;
            if (panel->clipping != UIPanel::Clipping::None && panel->clipSize.x > 0 &&
                panel->clipSize.y > 0) {
                const Vector2 c = panel->clipCenter + panel->clipOffset, h = panel->clipSize * 0.5f;
                const Vector2 a =
                    UICamera::WorldToScreen(panel->transform()->TransformPoint(Vector3(c - h, 0)), panel);
                const Vector2 b =
                    UICamera::WorldToScreen(panel->transform()->TransformPoint(Vector3(c + h, 0)), panel);
                const Vector2 lo = glm::min(a, b), hi = glm::max(a, b);
                e.clip = Intersect(e.clip, Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
            }
        }
    }
}

Color WithAlpha(Color c, float alpha) {
    return {c.r, c.g, c.b, c.a * alpha};
}

void Fill(std::vector<ColouredVertex>& out, Rect r, Color c, Vector4 uv = {0, 0, 1, 1}) {
    const Vector3 a{r.x, r.y, 0}, b{r.x + r.width, r.y, 0}, d{r.x + r.width, r.y + r.height, 0},
        e{r.x, r.y + r.height, 0};
    const ColouredVertex va{a, {uv.x, uv.y}, c}, vb{b, {uv.z, uv.y}, c}, vd{d, {uv.z, uv.w}, c},
        ve{e, {uv.x, uv.w}, c};
    for (const auto& v : {va, vb, vd, va, vd, ve}) out.push_back(v);
}

void Frame(std::vector<ColouredVertex>& out, Rect r, Color c, float line) {
    Fill(out, {r.x, r.y, r.width, line}, c);
    Fill(out, {r.x, r.y + r.height - line, r.width, line}, c);
    Fill(out, {r.x, r.y, line, r.height}, c);
    Fill(out, {r.x + r.width - line, r.y, line, r.height}, c);
}

// A sprite without atlas pixels still shows its place: a calm colour picked from its name.
Color SpriteColour(const std::string& name) {
    std::uint32_t h = 2166136261u;
    for (char ch : name) h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
    static const Color palette[] = {{0.20f, 0.27f, 0.40f, 0.92f},
                                    {0.33f, 0.24f, 0.18f, 0.92f},
                                    {0.18f, 0.33f, 0.30f, 0.92f},
                                    {0.35f, 0.20f, 0.28f, 0.92f},
                                    {0.26f, 0.26f, 0.30f, 0.92f}};
    return palette[h % std::size(palette)];
}

bool HexColour(std::string_view t, std::size_t i, Color& c) {
    if (i + 7 >= t.size() || t[i] != '[' || t[i + 7] != ']') return false;
    unsigned v = 0;
    for (std::size_t k = i + 1; k < i + 7; ++k) {
        const char ch = t[k];
        const int d = ch >= '0' && ch <= '9'   ? ch - '0'
                      : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                      : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                               : -1;
        if (d < 0) return false;
        v = v * 16 + static_cast<unsigned>(d);
    }
    c = {static_cast<float>((v >> 16) & 255) / 255.f, static_cast<float>((v >> 8) & 255) / 255.f,
         static_cast<float>(v & 255) / 255.f, 1.f};
    return true;
}

// Tags the toolkit's markup uses that show nothing themselves.
std::size_t SilentTag(std::string_view t, std::size_t i) {
    if (t[i] != '[') return 0;
    const std::size_t close = t.find(']', i);
    if (close == std::string_view::npos) return 0;
    const std::string_view tag = t.substr(i + 1, close - i - 1);
    static const std::string_view known[] = {"-",  "b",   "/b",   "i",   "/i",   "u", "/u", "s",
                                             "/s", "sub", "/sub", "sup", "/sup", "c", "/c", "/url"};
    for (auto k : known)
        if (tag == k) return close - i + 1;
    if (tag.substr(0, 4) == "url=") return close - i + 1;
    return 0;
}

}  // namespace

void SceneRenderer::DrawUI(const UIRoot* root, int width, int height, int cullingMask) {
    std::vector<Entry> entries;
    const Rect screen{0, 0, static_cast<float>(width), static_cast<float>(height)};
    for (const auto& go : World::Instance().Objects()) {
        if (!go->activeInHierarchy() || go->IsDestroyQueued()) continue;
        if (go->GetComponentInParent<UIRoot>() != root) continue;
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
            if (e.alpha <= 0.001f || e.clip.width <= 0 || e.clip.height <= 0) continue;
            entries.push_back(e);
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.panelDepth != b.panelDepth) return a.panelDepth < b.panelDepth;
        if (a.widget->depth != b.widget->depth) return a.widget->depth < b.widget->depth;
        // At equal depth, text goes over the pictures it labels.
        return !dynamic_cast<const UILabel*>(a.widget) && dynamic_cast<const UILabel*>(b.widget);
    });
    if (entries.empty()) return;

    const Matrix4x4 pixels =
        glm::ortho(0.f, static_cast<float>(width), 0.f, static_cast<float>(height), -1.f, 1.f);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    std::vector<ColouredVertex> v;
    for (const Entry& e : entries) {
        const UIWidget& w = *e.widget;
        const Rect r = w.ScreenRect();
        glScissor(static_cast<int>(std::floor(e.clip.x)), static_cast<int>(std::floor(e.clip.y)),
                  static_cast<int>(std::ceil(e.clip.width)), static_cast<int>(std::ceil(e.clip.height)));
        v.clear();
        ++stats_.widgets;
        if (const auto* label = dynamic_cast<const UILabel*>(&w)) {
            FontAtlas* font = Font();
            if (!font) continue;
            // Glyphs never leave the label's own rectangle either.
            const Rect box = Intersect(r, e.clip);
            glScissor(static_cast<int>(std::floor(box.x)), static_cast<int>(std::floor(box.y)),
                      static_cast<int>(std::ceil(box.width)), static_cast<int>(std::ceil(box.height)));
            const float scale = w.width > 0 ? r.width / static_cast<float>(w.width) : 1.f;
            const int size =
                std::max(4, static_cast<int>(std::lround(static_cast<float>(label->fontSize) * scale)));
            const float lineHeight = font->LineHeight(size);
            float penX = r.x, baseline = r.y + r.height - static_cast<float>(size);
            std::vector<Color> colours{{1, 1, 1, 1}};
            const std::string& text = label->text();
            for (std::size_t i = 0; i < text.size();) {
                Color c;
                if (HexColour(text, i, c)) {
                    colours.push_back(c);
                    i += 8;
                    continue;
                }
                if (text.compare(i, 3, "[-]") == 0) {
                    if (colours.size() > 1) colours.pop_back();
                    i += 3;
                    continue;
                }
                if (std::size_t n = SilentTag(text, i)) {
                    i += n;
                    continue;
                }
                const char32_t cp = FontAtlas::NextCodePoint(text, i);
                if (cp == '\n') {
                    penX = r.x;
                    baseline -= lineHeight;
                    continue;
                }
                const FontAtlas::Glyph& g = font->Get(cp, size);
                if (penX + g.advance > r.x + r.width + 0.5f && penX > r.x) {
                    penX = r.x;
                    baseline -= lineHeight;
                }
                if (g.width > 0) {
                    const Rect quad{penX + static_cast<float>(g.left),
                                    baseline + static_cast<float>(g.top - g.height),
                                    static_cast<float>(g.width), static_cast<float>(g.height)};
                    // The atlas keeps bitmap rows from the top: v grows downwards.
                    Fill(v, quad, WithAlpha(colours.back(), e.alpha), {g.u0, g.v1, g.u1, g.v0});
                }
                penX += g.advance;
            }
            gpu_.DrawTriangles(v, pixels, font->texture(), true);
            continue;
        }
        if (const auto* texture = dynamic_cast<const UITexture*>(&w)) {
            if (!texture->mainTexture) continue;
            Fill(v, r, {1, 1, 1, e.alpha});
            gpu_.DrawTriangles(v, pixels, gpu_.TextureOf(*texture->mainTexture));
            continue;
        }
        if (const auto* slider = dynamic_cast<const UISlider*>(&w)) {
            Fill(v, r, {0.10f, 0.11f, 0.14f, 0.9f * e.alpha});
            const float inset = std::min(3.f, std::min(r.width, r.height) * 0.2f);
            Rect fill{r.x + inset, r.y + inset,
                      std::max(0.f, (r.width - 2 * inset) * std::clamp(slider->value(), 0.f, 1.f)),
                      std::max(0.f, r.height - 2 * inset)};
            Fill(v, fill, {0.36f, 0.78f, 0.40f, e.alpha});
            Frame(v, r, {0.8f, 0.8f, 0.85f, 0.8f * e.alpha}, 1.5f);
        } else if (const auto* sprite = dynamic_cast<const UISprite*>(&w)) {
            Fill(v, r, WithAlpha(SpriteColour(sprite->spriteName), e.alpha));
            Frame(v, r, {0.85f, 0.78f, 0.55f, 0.9f * e.alpha}, 2.f);
        } else if (dynamic_cast<const UIButton*>(&w)) {
            Fill(v, r, {0.30f, 0.42f, 0.68f, 0.95f * e.alpha});
            Frame(v, r, {0.9f, 0.9f, 1.f, 0.9f * e.alpha}, 2.f);
        } else {
            continue;  // a plain widget shows nothing
        }
        gpu_.DrawTriangles(v, pixels, 0);
    }
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace eng::gl
