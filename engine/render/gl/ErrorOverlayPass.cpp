// The error overlay over the finished frame: a panel with what raised the error, the script file
// and line, the message and the traceback, and how to go on. Sizes follow the screen's height so
// that it reads on a phone-sized window and on a large one.
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Utf8.hpp"
#include "engine/device/ErrorOverlay.hpp"
#include "engine/render/gl/FontAtlas.hpp"
#include "engine/render/gl/SceneRenderer.hpp"

namespace eng::gl {

namespace {

// The band and the frame are red: the colour every log viewer gives errors.
constexpr Color kErrorOverlayBand{0.62f, 0.10f, 0.10f, 1};

void Quad(std::vector<ColouredVertex>& out, float x, float y, float w, float h, Color c,
          Vector4 uv = {0, 0, 1, 1}) {
    const ColouredVertex a{{x, y, 0}, {uv.x, uv.y}, c}, b{{x + w, y, 0}, {uv.z, uv.y}, c},
        d{{x + w, y + h, 0}, {uv.z, uv.w}, c}, e{{x, y + h, 0}, {uv.x, uv.w}, c};
    for (const auto& v : {a, b, d, a, d, e}) out.push_back(v);
}

// Writes text from the pen, wrapping where the next character would pass `right`; moves the
// baseline down a line per wrap. Stops (false) once the baseline would go below `bottom`.
bool Text(std::vector<ColouredVertex>& out, FontAtlas& font, std::string_view text, float left, float right,
          float& baseline, float bottom, int size, Color colour, float indent = 0) {
    const float lineHeight = font.LineHeight(size);
    if (baseline < bottom) return false;
    float pen = left;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = NextUtf8(text, i).value_or(kReplacementCharacter);
        if (cp == '\t') {
            pen += static_cast<float>(size) * 2;
            continue;
        }
        const FontAtlas::Glyph& g = font.Get(cp, size);
        if (pen + g.advance > right && pen > left + indent) {
            baseline -= lineHeight;
            if (baseline < bottom) return false;
            pen = left + indent;
        }
        if (g.width > 0)
            Quad(out, pen + static_cast<float>(g.left), baseline + static_cast<float>(g.top - g.height),
                 static_cast<float>(g.width), static_cast<float>(g.height), colour, {g.u0, g.v1, g.u1, g.v0});
        pen += g.advance;
    }
    baseline -= lineHeight;
    return true;
}

}  // namespace

void SceneRenderer::DrawErrorOverlay(int width, int height) {
    const std::optional<ErrorOverlay::Shown> shown = ErrorOverlay::Current();
    if (!shown) return;
    FontAtlas* font = Font();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const int size = std::clamp(height / 36, 10, 26);
    const float pad = static_cast<float>(size);
    const Matrix4x4 pixels = glm::ortho(0.f, w, 0.f, h, -1.f, 1.f);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The game stays visible around the panel: it runs on under it.
    const float x0 = std::round(w * 0.04f), x1 = w - x0, y0 = std::round(h * 0.06f), y1 = h - y0;
    const float band = std::round(static_cast<float>(size) * 2.2f);
    std::vector<ColouredVertex> panel;
    Quad(panel, 0, 0, w, h, {0, 0, 0, 0.35f});
    Quad(panel, x0, y0, x1 - x0, y1 - y0, {0.07f, 0.05f, 0.06f, 0.94f});
    Quad(panel, x0, y1 - band, x1 - x0, band, kErrorOverlayBand);
    const float line = std::max(1.f, std::round(static_cast<float>(size) / 10));
    for (const Vector4 edge : {Vector4{x0, y0, x1 - x0, line}, Vector4{x0, y1 - line, x1 - x0, line},
                               Vector4{x0, y0, line, y1 - y0}, Vector4{x1 - line, y0, line, y1 - y0}})
        Quad(panel, edge.x, edge.y, edge.z, edge.w, kErrorOverlayBand);
    gpu_.DrawTriangles(panel, pixels, 0);
    if (!font) return;

    std::vector<ColouredVertex> glyphs;
    const float left = x0 + pad, right = x1 - pad;
    const float footer = y0 + pad * 0.8f;
    float baseline = y1 - band + (band - static_cast<float>(size)) * 0.5f + static_cast<float>(size) * 0.2f;
    std::string title = "Script error";
    if (shown->count > 1) title += " (" + std::to_string(shown->count) + " since the last one was read)";
    if (!shown->title.empty()) title += " in " + shown->title;
    const Color white{1, 1, 1, 1}, yellow{1, 0.86f, 0.45f, 1}, grey{0.72f, 0.72f, 0.76f, 1};
    Text(glyphs, *font, title, left, right, baseline, y1 - band, size, white);
    baseline = y1 - band - pad * 1.4f;
    const float bottom = footer + font->LineHeight(size) * 1.5f;
    bool room = true;
    if (!shown->file.empty())
        room = Text(glyphs, *font, "File: " + shown->file, left, right, baseline, bottom, size, yellow);
    // The message may hold several lines of its own.
    std::string_view message = shown->message;
    while (room && !message.empty()) {
        const std::size_t nl = message.find('\n');
        room = Text(glyphs, *font, message.substr(0, nl), left, right, baseline, bottom, size, white,
                    static_cast<float>(size));
        message = nl == std::string_view::npos ? std::string_view{} : message.substr(nl + 1);
    }
    if (room && !shown->traceback.empty()) {
        baseline -= font->LineHeight(size) * 0.3f;
        room = Text(glyphs, *font, "stack traceback:", left, right, baseline, bottom, size, grey);
        for (std::size_t i = 0; room && i < shown->traceback.size(); ++i)
            room = Text(glyphs, *font, shown->traceback[i], left + pad, right, baseline, bottom, size, grey,
                        static_cast<float>(size) * 2);
    }
    if (!room) {
        baseline = bottom;
        Text(glyphs, *font, "...", left, right, baseline, footer, size, grey);
    }
    baseline = footer;
    Text(glyphs, *font, "Press a key or tap to go on; the game kept running.", left, right, baseline, 0, size,
         grey);
    gpu_.DrawTriangles(glyphs, pixels, font->texture(), true);
}

}  // namespace eng::gl
