/*
 * Supplies the character widths and line measures for laying out UI text, either read from a font
 * file through FreeType or fixed. Default prefers the face given to SetDefault; otherwise it opens
 * the system font and falls back to the fixed metrics if that fails. Shared pointers keep a
 * replaced face alive for whoever still holds it.
 */
#include "engine/ui/UIFontMetrics.hpp"

#include <ft2build.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include "engine/core/Log.hpp"

namespace eng {

namespace {

class MonospaceMetrics final : public FontMetrics {
  public:
    float Advance(char32_t) const override { return 0.5f; }
    float Ascent() const override { return 0.8f; }
    float Descent() const override { return 0.2f; }
    float LineGap() const override { return 0; }
};

// Unscaled design units, so advances do not depend on a size's hinting.
class FreeTypeMetrics final : public FontMetrics {
  public:
    explicit FreeTypeMetrics(const std::string& file) {
        if (FT_Init_FreeType(&library_)) throw std::runtime_error("FreeType cannot start");
        if (FT_New_Face(library_, file.c_str(), 0, &face_)) {
            // The destructor does not run when a constructor throws, so the library is released
            // here.
            FT_Done_FreeType(library_);
            throw std::runtime_error("cannot open the font " + file);
        }
        // The fallback keeps the divisions below from dividing by zero.
        const float em = static_cast<float>(face_->units_per_EM > 0 ? face_->units_per_EM : 2048);
        ascent_ = static_cast<float>(face_->ascender) / em;
        // FreeType gives the descender as negative below the baseline, hence the sign. With an em
        // of 1000, ascender 880, descender -120 and height 1100, the gap is 0.1.
        descent_ = static_cast<float>(-face_->descender) / em;
        gap_ = std::max(0.f, static_cast<float>(face_->height) / em - ascent_ - descent_);
        em_ = em;
    }
    ~FreeTypeMetrics() override {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    // Caches each answer, fallbacks included. An advance of 600 in an em of 1000 gives 0.6. Index
    // 0 means the face lacks the character.
    float Advance(char32_t c) const override {
        if (auto it = advances_.find(c); it != advances_.end()) return it->second;
        float a = 0.5f;
        FT_Fixed units = 0;
        const FT_UInt index = FT_Get_Char_Index(face_, c);
        if (index != 0 && FT_Get_Advance(face_, index, FT_LOAD_NO_SCALE, &units) == 0)
            a = static_cast<float>(units) / em_;
        else if (c >= 0x2E80)
            a = 1;  // a wide character the face lacks still takes its square
        return advances_.emplace(c, a).first->second;
    }
    float Ascent() const override { return ascent_; }
    float Descent() const override { return descent_; }
    float LineGap() const override { return gap_; }

  private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    float em_ = 2048, ascent_ = 0.8f, descent_ = 0.2f, gap_ = 0;
    mutable std::unordered_map<char32_t, float> advances_;  // main thread only, like the UI
};

std::shared_ptr<const FontMetrics>& Chosen() {
    static std::shared_ptr<const FontMetrics> chosen;
    return chosen;
}

}  // namespace

std::string FontMetrics::DefaultFontFile() {
    return VOR_CJK_FONT;
}

std::shared_ptr<const FontMetrics> FontMetrics::Monospace() {
    static const auto mono = std::make_shared<MonospaceMetrics>();
    return mono;
}

std::shared_ptr<const FontMetrics> FontMetrics::FromFile(const std::string& fontFile) {
    return std::make_shared<FreeTypeMetrics>(fontFile);
}

std::shared_ptr<const FontMetrics> FontMetrics::Default() {
    auto& chosen = Chosen();
    if (chosen) return chosen;
    // Runs once, at the first call with no chosen face, and keeps its result, so
    // SetDefault(nullptr) returns to the same face without opening the file again.
    static std::shared_ptr<const FontMetrics> system = [] {
        try {
            return FromFile(DefaultFontFile());
        } catch (const std::exception& e) {
            Debug::LogWarning(std::string(e.what()) + "; text is laid out with a monospace stand-in");
            return Monospace();
        }
    }();
    return system;
}

void FontMetrics::SetDefault(std::shared_ptr<const FontMetrics> metrics) {
    Chosen() = std::move(metrics);
}

}  // namespace eng
