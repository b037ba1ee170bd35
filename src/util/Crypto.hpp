#pragma once
// Digests, MAC and Base64 over OpenSSL, as byte strings.
#include <optional>
#include <string>
#include <string_view>

namespace util {

/// 16 raw bytes.
std::string Md5(std::string_view bytes);
/// 20 raw bytes.
std::string HmacSha1(std::string_view key, std::string_view bytes);
std::string ToHexLower(std::string_view bytes);
/// Standard alphabet with padding.
std::string Base64Encode(std::string_view bytes);
/// Only the canonical form (what Base64Encode writes) decodes; anything else gives nullopt.
std::optional<std::string> Base64Decode(std::string_view text);
/// Constant-time comparison of equal-length byte strings.
bool EqualBytes(std::string_view a, std::string_view b);

}  // namespace util
