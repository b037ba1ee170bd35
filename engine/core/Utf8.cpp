/*
 * Converts between UTF-8 and UTF-16 and repairs malformed text. Decoding goes through NextUtf8 and
 * encoding to UTF-8 through AppendUtf8, so sanitising and both conversions treat bad input alike.
 * NextUtf8 moves forward by at least one byte at each call, which is what ends the loops built on
 * it.
 */
#include "engine/core/Utf8.hpp"

#include <utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace eng {

std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& at) {
    // Not bounds-checked: the caller must keep `at` below text.size().
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    // utfcpp's own check of one sequence: decodes and validates in one pass, and leaves the
    // iterator where it was when the sequence is malformed.
    const char* it = text.data() + at;
    std::uint32_t c = 0;
    // The end pointer makes a sequence cut off by the end of the text fail rather than read on. E2
    // 82 AC gives U+20AC in one call; E2 82 alone gives nullopt twice.
    if (::utf8::internal::validate_next(it, text.data() + text.size(), c) != ::utf8::internal::UTF8_OK) {
        ++at;
        return std::nullopt;
    }
    at = static_cast<std::size_t>(it - text.data());
    return static_cast<char32_t>(c);
}

// Bad values are swapped out first because the unchecked append does no validation.
void AppendUtf8(std::string& out, char32_t character) {
    if (character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
        character = kReplacementCharacter;
    ::utf8::unchecked::append(static_cast<std::uint32_t>(character), std::back_inserter(out));
}

std::string SanitizeUtf8(std::string_view text) {
    if (IsValidUtf8(text)) return std::string(text);
    std::string out;
    // A replacement turns one byte into three, so the spare eight bytes cover four of them before
    // the string must grow.
    out.reserve(text.size() + 8);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t from = at;
        if (NextUtf8(text, at))
            out.append(text.substr(from, at - from));
        else
            AppendUtf8(out, kReplacementCharacter);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input: a character never takes more UTF-16 units than it had bytes.
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = NextUtf8(text, at).value_or(kReplacementCharacter);
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: the top bits 0x3D give D83D, the low ten bits 0x200
            // give DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, c);  // a lone surrogate is replaced there
    }
    return out;
}

}  // namespace eng
