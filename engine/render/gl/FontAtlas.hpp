#pragma once
// Glyphs rasterised by FreeType into one alpha texture, on first use of each character and size.
// The default face is a CJK font from the distribution (the game's texts are Chinese).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng::gl {

class FontAtlas {
  public:
    struct Glyph {
        int width = 0, height = 0;  ///< pixels
        int left = 0, top = 0;      ///< from the pen position to the bitmap's top left, y up
        float advance = 0;          ///< pixels
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };

    /// Throws std::runtime_error when the font cannot be opened.
    explicit FontAtlas(const std::string& fontFile = DefaultFontFile());
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    static std::string DefaultFontFile();
    /// Needs a current context; sizes in pixels, at least 4.
    const Glyph& Get(char32_t character, int pixelSize);
    /// The distance between lines at that size, in pixels.
    float LineHeight(int pixelSize) const { return static_cast<float>(pixelSize) * 1.25f; }
    unsigned texture() const { return texture_; }

  private:
    struct Face;
    std::unique_ptr<Face> face_;
    std::map<std::pair<char32_t, int>, Glyph> glyphs_;
    unsigned texture_ = 0;
    int penX_ = 0, penY_ = 0, rowHeight_ = 0;
    static constexpr int kSize = 1024;
};

}  // namespace eng::gl
