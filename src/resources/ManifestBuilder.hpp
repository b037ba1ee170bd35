#pragma once
// Building the version manifests from a content description (the packing tool's side): the remote
// manifest with sizes and MD5 digests, the built-in manifest, the name map "abcode.txt", the
// built-in folder's copies, and the remote manifest's Ed25519 signature.
//
// Content description (JSON):
//   { "ver": 7,                                  remote manifest version
//     "mirrors": ["http://host/res/", ...],      download mirrors: url, url2, url3 (at most 3)
//     "versionurl": "", "downshowsize": 1.0, "needspace": 0, "needram": 0,   optional root values
//     "channel": { "name": "com.example.game", "ver": 3, "url": "http://host/get", "builtinVer": 3 },
//     "abcode": "hash" | { "pb": "a1b2c3", ... },  built-in file names: hashed, given, or kept
//     "bundles": [ { "name": "pb", "type": "pb", "pack": 0, "zip": 0, "ver": 2, "lday": 0,
//                    "builtin": true, "builtinVer": 2 }, ... ] }
// Each bundle's plain file is <bundle dir>/<name>; a bundle with "zip" above 0 also has its
// compressed file <name>.zip there (made from the plain file when missing or older). "size" in
// the manifests is the plain file's size; "sha256" (remote manifest) is the digest of the file
// the mirrors serve. "type" (default empty) is passed on to the scripts;
// "channel" is reserved for the application entry.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ManifestBuilder {

struct Options {
    std::filesystem::path content;       ///< the content description
    std::filesystem::path bundleDir;     ///< where the bundle files are
    std::filesystem::path remoteOut;     ///< remote manifest to write (optional)
    std::filesystem::path builtinOut;    ///< built-in manifest (default <builtinDir>/version.xml)
    std::filesystem::path abcodeOut;     ///< name map (default <builtinDir>/abcode.txt)
    std::filesystem::path builtinDir;    ///< copies the built-in bundles here under their mapped names
    std::filesystem::path keyFile;       ///< Ed25519 private key (PEM, or 64 hex digits); signs remoteOut
    std::filesystem::path publicKeyOut;  ///< writes the public key as 64 hex digits
};

struct Result {
    bool ok = false;
    std::string error;
    std::vector<std::string> written;  ///< the files written, for the tool's report
    explicit operator bool() const { return ok; }
};

Result Build(const Options& options);

/// Lower-case hex MD5 of the bytes.
std::string Md5Hex(std::span<const std::uint8_t> bytes);
/// Lower-case hex SHA-256 of the bytes.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);
/// The Ed25519 signature of `message` as 128 hex digits, with the public key as 64; false (and
/// `error`) when the key text is neither a PEM Ed25519 private key nor 64 hex digits.
bool SignEd25519(std::string_view keyText, std::span<const std::uint8_t> message, std::string& signatureHex,
                 std::string& publicKeyHex, std::string& error);

}  // namespace ManifestBuilder
