/*
 * Turns marked-up UTF-8 text into glyphs with a line, a pen position and a colour, using font
 * metrics scaled by the font size. LayOutText makes one pass over the bytes: tags are consumed
 * without producing glyphs, and a character that would overflow sends the text since the last
 * break opportunity to a new line. KeepLines then trims a finished layout to its first lines, and
 * At finds the glyph under a point. Glyphs stay in text order with line numbers that never
 * decrease, which the trimming relies on.
 */
#include "engine/ui/UITextLayout.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace eng {

namespace {

bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Matches exactly six hex digits in brackets, in either case, and writes c only on success.
// "[FF8000]" gives red 1, green 128/255 and blue 0, with alpha fixed at 1.
bool ReadColour(std::string_view t, std::size_t i, Color& c) {
    if (i + 7 >= t.size() || t[i] != '[' || t[i + 7] != ']') return false;
    unsigned v = 0;
    for (std::size_t k = i + 1; k < i + 7; ++k) {
        if (!IsHexDigit(t[k])) return false;
        const char ch = static_cast<char>(std::tolower(static_cast<unsigned char>(t[k])));
        v = v * 16 + static_cast<unsigned>(ch <= '9' ? ch - '0' : ch - 'a' + 10);
    }
    c = {static_cast<float>((v >> 16) & 255) / 255.f, static_cast<float>((v >> 8) & 255) / 255.f,
         static_cast<float>(v & 255) / 255.f, 1.f};
    return true;
}

// Closing punctuation stays on the line of the character before it.
bool NoBreakBefore(char32_t c) {
    static constexpr char32_t closing[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF01, 0xFF1F,
                                           0xFF09, 0x300D, 0x300F, 0x300B, 0x3011, 0x3009, 0x2026, 0xFF05};
    return std::find(std::begin(closing), std::end(closing), c) != std::end(closing) ||
           (c < 0x80 && std::ispunct(static_cast<int>(c)) && c != '(' && c != '[' && c != '{');
}

bool IsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000;
}

}  // namespace

bool IsWideCharacter(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

// Requires i to be inside the text. Tags are case-sensitive, and a link opening without its ']'
// returns 0, so it is shown as ordinary text. For "[url=a]" at 0 the bracket is found at 6 and the
// length is 7.
std::size_t UIMarkupLength(std::string_view t, std::size_t i) {
    if (t[i] != '[') return 0;
    static constexpr std::string_view fixed[] = {"[-]",    "[b]", "[/b]", "[i]",   "[/i]",   "[u]",
                                                 "[/u]",   "[s]", "[/s]", "[sub]", "[/sub]", "[sup]",
                                                 "[/sup]", "[c]", "[/c]", "[/url]"};
    for (std::string_view f : fixed)
        if (t.substr(i, f.size()) == f) return f.size();
    if (i + 7 < t.size() && t[i + 7] == ']' &&
        std::all_of(t.begin() + static_cast<long>(i) + 1, t.begin() + static_cast<long>(i) + 7, IsHexDigit))
        return 8;
    if (t.substr(i, 5) == "[url=") {
        const auto close = t.find(']', i + 5);
        if (close != std::string_view::npos) return close - i + 1;
    }
    return 0;
}

UITextLayout LayOutText(std::string_view text, float fontSize, float maxWidth, const FontMetrics& metrics) {
    UITextLayout out;
    out.fontSize = fontSize;
    out.ascent = metrics.Ascent() * fontSize;
    out.descent = metrics.Descent() * fontSize;
    out.lineGap = metrics.LineGap() * fontSize;
    out.lineHeight = out.ascent + out.descent + out.lineGap;
    auto& glyphs = out.glyphs;
    // The white entry at the bottom is never popped, so back() is valid even when the text has
    // more "[-]" than colours.
    std::vector<Color> colours{{1, 1, 1, 1}};
    int line = 0;
    float x = 0;
    std::size_t lineStart = 0;                // first glyph of the current line
    std::size_t breakAt = std::string::npos;  // first glyph after the line's last break opportunity
    bool wrapped = false, afterSpace = false, afterWide = false;
    for (std::size_t i = 0; i < text.size();) {
        Color c;
        // Colour tags and "[-]" must be tried before UIMarkupLength, which recognises them too but
        // would skip them without touching the colour stack.
        if (ReadColour(text, i, c)) {
            colours.push_back(c);
            i += 8;
            continue;
        }
        if (text.substr(i, 3) == "[-]") {
            if (colours.size() > 1) colours.pop_back();
            i += 3;
            continue;
        }
        if (std::size_t n = UIMarkupLength(text, i)) {
            i += n;
            continue;
        }
        // NextUtf8 advances i, so the character's own offset is saved first.
        const std::size_t at = i;
        const char32_t cp =
            NextUtf8(text, i).value_or(kReplacementCharacter);  // a broken byte shows as U+FFFD
        if (cp == '\r') continue;
        if (cp == '\n') {
            ++line;
            x = 0;
            lineStart = glyphs.size();
            // Clearing the break opportunity stops a later wrap from pulling glyphs off the line
            // that has just ended.
            breakAt = std::string::npos;
            wrapped = afterSpace = afterWide = false;
            continue;
        }
        const bool space = IsSpace(cp), wide = IsWideCharacter(cp);
        // A line that a wrap began does not start with the space it broke at.
        if (space && wrapped && glyphs.size() == lineStart) continue;
        const float advance = metrics.Advance(cp) * fontSize;
        // A break is allowed after a space and on either side of a wide character, but not at the
        // start of a line or before closing punctuation. Spaces therefore stay at the end of the
        // line they follow.
        if (glyphs.size() > lineStart && !NoBreakBefore(cp) && (afterSpace || wide || afterWide))
            breakAt = glyphs.size();
        // Spaces hang past the edge; anything else that would cross it starts a line.
        if (maxWidth > 0 && !space && x + advance > maxWidth + 0.01f && glyphs.size() > lineStart) {
            // Without a break opportunity the word is split before the current character. With
            // advances of 10 and maxWidth 50, "ab cdef" overflows at 'e': from is 3 and shift is
            // 30, so 'c' and 'd' move to 0 and 10 on the next line and 'e' lands at 20.
            const std::size_t from =
                breakAt != std::string::npos && breakAt > lineStart ? breakAt : glyphs.size();
            const float shift = from < glyphs.size() ? glyphs[from].x : x;
            ++line;
            for (std::size_t k = from; k < glyphs.size(); ++k) {
                glyphs[k].line = line;
                glyphs[k].x -= shift;
            }
            x -= shift;
            lineStart = from;
            breakAt = std::string::npos;
            wrapped = true;
        }
        glyphs.push_back({at, cp, x, advance, line, colours.back()});
        x += advance;
        afterSpace = space;
        afterWide = wide;
    }
    // Empty text counts as one line, and a trailing '\n' adds an empty one.
    out.lines = out.shownLines = line + 1;
    out.shownBytes = text.size();
    // Spaces are left out, so those hanging past the edge don't widen the layout.
    for (const UITextGlyph& g : glyphs)
        if (!IsSpace(g.character)) out.width = std::max(out.width, g.x + g.advance);
    return out;
}

void KeepLines(UITextLayout& layout, int lines, std::size_t textSize) {
    lines = std::max(1, lines);
    layout.shownLines = std::min(layout.lines, lines);
    layout.shownBytes = textSize;
    auto cut = std::find_if(layout.glyphs.begin(), layout.glyphs.end(),
                            [&](const UITextGlyph& g) { return g.line >= lines; });
    // The offset is read before the erase invalidates the iterator. Keeping one line of "ab\ncd"
    // gives 3, so the newline belongs to the kept text. If the dropped lines hold no glyphs, the
    // whole text size stands.
    if (cut != layout.glyphs.end()) layout.shownBytes = cut->index;
    layout.glyphs.erase(cut, layout.glyphs.end());
    layout.width = 0;
    for (const UITextGlyph& g : layout.glyphs)
        if (!IsSpace(g.character)) layout.width = std::max(layout.width, g.x + g.advance);
}

const UITextGlyph* UITextLayout::At(float x, float y) const {
    if (x < 0 || y < 0 || lineHeight <= 0) return nullptr;
    const int line = static_cast<int>(std::floor(y / lineHeight));
    for (const UITextGlyph& g : glyphs)
        if (g.line == line && x >= g.x && x < g.x + g.advance) return &g;
    return nullptr;
}

}  // namespace eng
