#pragma once
// UTF-8 and UTF-16 text over utfcpp, with one rule for malformed input everywhere: each byte that
// does not start a well-formed character (overlong forms, surrogates and values past U+10FFFF are
// not characters) counts as one U+FFFD.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

/// The character at byte `at` (inside the text), with `at` moved past it; a byte that does not
/// start a well-formed character gives nullopt and moves `at` by one.
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& at);
/// Appends the character's UTF-8 bytes; a surrogate or a value past U+10FFFF appends U+FFFD.
void AppendUtf8(std::string& out, char32_t character);
/// The text with each malformed byte replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view text);
/// UTF-16 units of the text; each malformed byte becomes one U+FFFD unit.
std::u16string Utf8ToUtf16(std::string_view text);
/// A lone surrogate (half of a pair cut apart) becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Written out and inline rather than stepped with utfcpp: every text field of every table row
// passes here, and the inlined loop keeps pb.decode about a tenth faster. The rule is the same.
/// True when the whole text is well-formed UTF-8.
inline bool IsValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Most text is ASCII: eight bytes at a time while no high bit is set.
        if (n - i >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, s + i, sizeof word);
            if (!(word & 0x8080808080808080ull)) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

}  // namespace eng
