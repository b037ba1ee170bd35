#pragma once
// What the UI lays text out by: each character's advance and the face's ascent, descent and line
// gap, as fractions of the font size (the em), so that a layout scales exactly with the size. The
// toolkit and the renderer read the same metrics, so a tap lands on the character that is drawn.
#include <memory>
#include <string>

namespace eng {

class FontMetrics {
  public:
    virtual ~FontMetrics() = default;
    /// Horizontal advance of a character, in ems.
    virtual float Advance(char32_t character) const = 0;
    /// Above the baseline, in ems.
    virtual float Ascent() const = 0;
    /// Below the baseline, in ems (positive).
    virtual float Descent() const = 0;
    /// Extra space between two lines, in ems.
    virtual float LineGap() const = 0;
    /// From the top of one line to the top of the next, in ems.
    float LineHeight() const { return Ascent() + Descent() + LineGap(); }

    /// The face every label uses: the system's CJK font, or, when it cannot be read, the
    /// monospace stand-in (with a warning once).
    static std::shared_ptr<const FontMetrics> Default();
    /// Replaces the face labels use (nullptr: back to the system's font).
    static void SetDefault(std::shared_ptr<const FontMetrics> metrics);
    /// Every character half an em wide, ascent 0.8, descent 0.2, no gap: one line per em.
    static std::shared_ptr<const FontMetrics> Monospace();
    /// Reads a font file with FreeType; throws std::runtime_error when it cannot be opened.
    static std::shared_ptr<const FontMetrics> FromFile(const std::string& fontFile);
    static std::string DefaultFontFile();
};

}  // namespace eng
