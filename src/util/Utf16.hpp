#pragma once
// UTF-8 text seen as UTF-16 units, for the string operations that scripts index by unit.
#include <string>
#include <string_view>

namespace util {

/// Invalid UTF-8 bytes become U+FFFD, one unit each.
std::u16string Utf8ToUtf16(std::string_view text);
/// A lone surrogate (half of a pair cut apart) becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace util
