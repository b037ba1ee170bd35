#pragma once
// Digests over OpenSSL and hexadecimal text: the one copy every layer uses.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace eng {

/// Two lower-case hexadecimal digits per byte.
std::string HexEncode(std::string_view bytes);
std::string HexEncode(std::span<const std::uint8_t> bytes);
/// The bytes of an even number of hexadecimal digits (either case); nullopt for anything else.
std::optional<std::string> HexDecode(std::string_view digits);

/// MD5 of the bytes: 16 raw bytes. Throws std::runtime_error when the crypto library fails.
std::string Md5(std::string_view bytes);
/// MD5 as 32 lower-case hexadecimal digits (the form manifests and signatures carry).
std::string Md5Hex(std::string_view bytes);
/// SHA-256 of the bytes: 32 raw bytes. Throws std::runtime_error when the crypto library fails.
std::string Sha256(std::string_view bytes);

}  // namespace eng
