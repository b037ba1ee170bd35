/*
 * Turns characters into textured glyphs: FreeType renders a character at a size on first request,
 * and the bitmap is packed into a single-channel texture, row by row. Get looks in glyphs_ first
 * and rasterises on a miss, at the pen kept in penX_, penY_ and rowHeight_. When the texture is
 * full, cache and pen are reset together, since old entries would point at texels about to be
 * overwritten.
 */
#include "engine/render/gl/FontAtlas.hpp"

#include <GLES3/gl3.h>
#include <ft2build.h>

#include <stdexcept>
#include FT_FREETYPE_H

namespace eng::gl {

struct FontAtlas::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes first: closing the library frees its faces as well.
    ~Face() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

std::string FontAtlas::DefaultFontFile() {
    return VOR_CJK_FONT;
}

FontAtlas::FontAtlas(const std::string& fontFile) : face_(std::make_unique<Face>()) {
    // face_ already owns the handles, so a throw here or below frees what was opened.
    if (FT_Init_FreeType(&face_->library)) throw std::runtime_error("FreeType cannot start");
    if (FT_New_Face(face_->library, fontFile.c_str(), 0, &face_->face))
        throw std::runtime_error("cannot open the font " + fontFile);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    std::vector<std::uint8_t> blank(static_cast<std::size_t>(kSize) * kSize, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE, blank.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

FontAtlas::~FontAtlas() {
    if (texture_) glDeleteTextures(1, &texture_);
}

const FontAtlas::Glyph& FontAtlas::Get(char32_t character, int pixelSize) {
    pixelSize = std::max(pixelSize, 4);
    auto key = std::make_pair(character, pixelSize);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    Glyph g;
    FT_Set_Pixel_Sizes(face_->face, 0, static_cast<FT_UInt>(pixelSize));
    // On failure the empty glyph is cached too, with advance 0, so the load is not tried again.
    if (FT_Load_Char(face_->face, character, FT_LOAD_RENDER) == 0) {
        const FT_GlyphSlot slot = face_->face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        g.width = static_cast<int>(bitmap.width);
        g.height = static_cast<int>(bitmap.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.advance = static_cast<float>(slot->advance.x) / 64.f;
        // One texel stays free after each glyph so that linear filtering does not mix neighbours.
        // At penX_ 1000 a glyph 30 wide needs 1031 and moves to a new row.
        if (penX_ + g.width + 1 > kSize) {
            penX_ = 0;
            penY_ += rowHeight_ + 1;
            rowHeight_ = 0;
        }
        if (penY_ + g.height + 1 > kSize) {
            // Full: start over. Text drawn earlier in the same frame may show wrong glyphs once.
            glyphs_.clear();
            penX_ = penY_ = rowHeight_ = 0;
        }
        if (g.width > 0 && g.height > 0) {
            glBindTexture(GL_TEXTURE_2D, texture_);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // The pitch is the bitmap's bytes per row, one byte per pixel. It goes back to 0
            // below, or later uploads such as those in GpuPipeline would read skewed rows.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, bitmap.pitch);
            glTexSubImage2D(GL_TEXTURE_2D, 0, penX_, penY_, g.width, g.height, GL_RED, GL_UNSIGNED_BYTE,
                            bitmap.buffer);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
        g.u0 = static_cast<float>(penX_) / kSize;
        g.v0 = static_cast<float>(penY_) / kSize;
        g.u1 = static_cast<float>(penX_ + g.width) / kSize;
        g.v1 = static_cast<float>(penY_ + g.height) / kSize;
        penX_ += g.width + 1;
        rowHeight_ = std::max(rowHeight_, g.height);
    }
    return glyphs_.emplace(key, g).first->second;
}

}  // namespace eng::gl
