#pragma once
// Text laid out into lines as a label shows it: markup skipped (colour runs kept per character),
// lines broken at '\n' and, within a width, between words of Latin text and between the
// characters of CJK text. Positions are in pixels of the size given, from the top left corner,
// x to the right and lines downwards.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Utf8.hpp"
#include "engine/math/Math.hpp"
#include "engine/ui/UIFontMetrics.hpp"

namespace eng {

struct UITextGlyph {
    std::size_t index = 0;  ///< byte offset of the character in the text
    char32_t character = 0;
    float x = 0;  ///< pen position on its line, pixels
    float advance = 0;
    int line = 0;
    Color colour{1, 1, 1, 1};  ///< the colour run it is in (white outside any)
};

struct UITextLayout {
    float fontSize = 0;    ///< pixels (smaller than asked when shrunk to fit)
    float ascent = 0;      ///< pixels from a line's top to its baseline
    float descent = 0;     ///< pixels below the baseline
    float lineHeight = 0;  ///< pixels from one line's top to the next's
    float lineGap = 0;
    int lines = 1;       ///< lines of the whole text
    int shownLines = 1;  ///< lines kept (clamping drops the rest)
    float width = 0;     ///< the widest kept line, pixels
    /// Byte offset where the kept text ends (the text's size when all of it is kept).
    std::size_t shownBytes = 0;
    std::vector<UITextGlyph> glyphs;  ///< the kept characters (spaces too), in text order

    /// Height of the kept lines: the last one needs no gap below it.
    float height() const { return static_cast<float>(shownLines) * lineHeight - lineGap; }
    /// The first kept character at a point (pixels from the top left), or null.
    const UITextGlyph* At(float x, float y) const;
};

/// Lays text out at a size (pixels); maxWidth <= 0 breaks only at '\n'.
UITextLayout LayOutText(std::string_view text, float fontSize, float maxWidth, const FontMetrics& metrics);
/// Keeps the first `lines` lines (at least one).
void KeepLines(UITextLayout& layout, int lines, std::size_t textSize);

/// Length of the markup tag at text[i] ([RRGGBB], [-], [b], [url=...] and the like), 0 when the
/// character there is shown.
std::size_t UIMarkupLength(std::string_view text, std::size_t i);
/// CJK ideographs, kana, hangul and full-width forms: a line may break before and after each.
bool IsWideCharacter(char32_t c);

}  // namespace eng
