/*
 * Hashes bytes through OpenSSL and converts bytes to and from hexadecimal text. The public hash
 * functions differ only in the algorithm and label they pass to one shared helper, which turns a
 * library failure into an exception. Bad hexadecimal input is reported with nullopt instead.
 */
#include "engine/core/Digest.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace eng {

namespace {

std::string Digest(std::string_view bytes, const EVP_MD* md, const char* name) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!md || EVP_Digest(bytes.data(), bytes.size(), out, &length, md, nullptr) != 1) {
        char why[256] = "no reason given";
        // Takes the oldest queued error; with an empty queue the default text in `why` stands.
        if (unsigned long code = ERR_get_error()) ERR_error_string_n(code, why, sizeof why);
        // OpenSSL queues errors per thread, so leftovers would surface in a later, unrelated call.
        ERR_clear_error();
        throw std::runtime_error(std::string(name) + " failed: " + why);
    }
    return std::string(reinterpret_cast<const char*>(out), length);
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string HexEncode(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned on purpose: where char is signed, 0xE9 would shift to a negative index. Here it
    // gives 14 and 9, "e9".
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string HexEncode(std::span<const std::uint8_t> bytes) {
    return HexEncode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::string> HexDecode(std::string_view digits) {
    if (digits.size() % 2 != 0) return std::nullopt;
    std::string out(digits.size() / 2, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        int hi = DigitValue(digits[2 * i]), lo = DigitValue(digits[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // Shift binds tighter than or: "3f" is 3 << 4 | 15 = 63.
        out[i] = static_cast<char>(hi << 4 | lo);
    }
    return out;
}

std::string Md5(std::string_view bytes) {
    return Digest(bytes, EVP_md5(), "MD5");
}

std::string Md5Hex(std::string_view bytes) {
    return HexEncode(Md5(bytes));
}

std::string Sha256(std::string_view bytes) {
    return Digest(bytes, EVP_sha256(), "SHA-256");
}

}  // namespace eng
