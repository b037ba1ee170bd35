#pragma once
// UTF-8 and UTF-16 text over utfcpp, with one rule for malformed input everywhere: each byte that
// does not start a well-formed character (overlong forms, surrogates and values past U+10FFFF are
// not characters) counts as one U+FFFD.
#include <optional>
#include <string>
#include <string_view>

namespace eng {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

/// True when the whole text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);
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

}  // namespace eng
