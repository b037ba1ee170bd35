// Hashing, signing and the value disguise of the helper library.
//
// The disguise is base64(iv | ciphertext | tag): the text XOR-ed with an HMAC-SHA1 keystream and
// sealed with an HMAC-SHA1 tag, so any change to the text is caught. The iv is derived from the
// text itself, so equal values disguise to equal texts (scripts compare them).
#include <openssl/rand.h>

#include <charconv>
#include <cstdint>
#include <stdexcept>

#include "engine/core/Settings.hpp"
#include "src/util/Crypto.hpp"
#include "src/util/Helper.hpp"

namespace {

constexpr std::size_t kIvSize = 8;
constexpr std::size_t kTagSize = 20;
constexpr const char* kKeySetting = "value_disguise_key";

// The setting's key, or one made at random for this run (disguised values live in memory only).
std::string MasterKey() {
    std::string configured = eng::Settings::Instance().GetString(kKeySetting);
    if (!configured.empty()) return configured;
    static const std::string runKey = [] {
        std::string key(32, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1)
            throw std::runtime_error("no random bytes for the value disguise key");
        return key;
    }();
    return runKey;
}

struct Keys {
    std::string enc;
    std::string mac;
};

Keys DeriveKeys() {
    std::string master = MasterKey();
    return {util::HmacSha1(master, "disguise-enc"), util::HmacSha1(master, "disguise-mac")};
}

std::string Xor(const std::string& encKey, std::string_view iv, std::string_view in) {
    std::string out(in);
    std::string block;
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::size_t at = i % kTagSize;
        if (at == 0) {
            auto counter = static_cast<std::uint32_t>(i / kTagSize);
            std::string input(iv);
            for (int b = 0; b < 4; ++b) input += static_cast<char>((counter >> (8 * b)) & 0xFF);
            block = util::HmacSha1(encKey, input);
        }
        out[i] = static_cast<char>(out[i] ^ block[at]);
    }
    return out;
}

}  // namespace

std::string Helper::getMD5Str(std::string_view str) {
    return util::ToHexLower(util::Md5(str));
}

std::string Helper::HmacSha1Sign(std::string_view text, std::string_view key) {
    return util::Base64Encode(util::HmacSha1(key, text));
}

std::string Helper::Encode(std::string_view data) {
    Keys keys = DeriveKeys();
    std::string iv = util::HmacSha1(keys.mac, std::string("iv") + std::string(data)).substr(0, kIvSize);
    std::string sealed = iv + Xor(keys.enc, iv, data);
    sealed += util::HmacSha1(keys.mac, sealed);
    return util::Base64Encode(sealed);
}

std::string Helper::Decode(std::string_view data) {
    auto sealed = util::Base64Decode(data);
    if (!sealed || sealed->size() < kIvSize + kTagSize) return "0";
    Keys keys = DeriveKeys();
    std::string_view body(sealed->data(), sealed->size() - kTagSize);
    std::string_view tag(sealed->data() + body.size(), kTagSize);
    if (!util::EqualBytes(util::HmacSha1(keys.mac, body), tag)) return "0";
    return Xor(keys.enc, body.substr(0, kIvSize), body.substr(kIvSize));
}

std::string Helper::AntiCheatEncode(std::int32_t src) {
    return Encode(std::to_string(src));
}

std::int32_t Helper::AntiCheatDecode(std::string_view dst) {
    std::string plain = Decode(dst);
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc() || end != plain.data() + plain.size()) return 0;
    return value;
}
