/*
 * Computes an MD5 digest, an HMAC-SHA1, hex and Base64 text and a byte comparison, passing MD5 and
 * hex to the engine and the rest to OpenSSL. The functions share no state and treat their input as
 * raw bytes, zeros included. Base64Decode re-encodes its own result with Base64Encode to decide
 * whether to accept the text, so the two must stay exact inverses.
 */
#include "src/util/Crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

#include "engine/core/Digest.hpp"

namespace util {

std::string Md5(std::string_view bytes) {
    return eng::Md5(bytes);
}

std::string HmacSha1(std::string_view key, std::string_view bytes) {
    // The buffer fits the largest OpenSSL digest; HMAC reports the bytes really written in length,
    // and the result is built from that count because a digest may contain zero bytes.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out, &length))
        throw std::runtime_error("HMAC-SHA1 failed");
    return std::string(reinterpret_cast<const char*>(out), length);
}

std::string ToHexLower(std::string_view bytes) {
    return eng::HexEncode(bytes);
}

std::string Base64Encode(std::string_view bytes) {
    // Every started group of three bytes becomes four characters: 5 bytes give 4 * (7 / 3) = 8.
    // The encoder also writes a closing zero, which lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // The block decoder counts padding as zero bytes.
    std::size_t length = static_cast<std::size_t>(n);
    // "QQ==" decodes to a block of 3 bytes; each of the two padding signs takes one off, leaving
    // 1.
    if (!text.empty() && text.back() == '=') --length;
    if (text.size() >= 2 && text[text.size() - 2] == '=') --length;
    out.resize(length);
    // It also skips blanks and tolerates stray bits; only the canonical text counts.
    if (Base64Encode(out) != text) return std::nullopt;
    return out;
}

bool EqualBytes(std::string_view a, std::string_view b) {
    // The sizes must be compared first, since CRYPTO_memcmp reads a.size() bytes from both sides.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace util
