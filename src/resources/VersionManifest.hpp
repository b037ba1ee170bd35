#pragma once
// The three manifests of the update check: the remote one (root attributes, the channel entry and
// the bundle entries), the built-in one (versions only) and the local one that the client keeps
// in its data folder. Also the check of a remote manifest's signature.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "src/resources/HotResManager.hpp"

namespace VersionManifest {

/// Attributes of the remote manifest's "root".
struct RootInfo {
    std::string versionurl;
    std::vector<std::string> urls;  ///< url, url2, url3, those present, in this order
    double downshowsize = 1;        ///< 1 when absent, unparsable or not above 0
    std::int64_t needspace = 0;     ///< bytes; 0 when absent or below 1
    std::int64_t needram = 0;       ///< bytes
    std::int32_t ver = 0;
    /// `expires`: the moment after which the manifest no longer counts, in seconds since 1970
    /// UTC; none when the manifest gives no expiry.
    std::optional<std::int64_t> expires;
};

/// One bundle entry: the catalogue record plus the days after which its pack opens by itself.
struct BundleEntry {
    HotResManager::Item item;
    std::int32_t lday = 0;  ///< 0 when absent
};

struct RemoteManifest {
    RootInfo root;
    /// The channel entry of our package, when it carries both a parsable `ver` and a `url`.
    std::optional<std::int32_t> requiredPackageVersion;
    std::string packageUrl;
    std::vector<BundleEntry> bundles;
};

/// The root's `versionurl` of a document (empty when none); none when it is not a manifest.
std::optional<std::string> ReadVersionUrl(std::string_view xml, std::string& error);

/// Parses a remote manifest. None, with `error` saying why, when the text is not XML, has no
/// "root", or names a bundle twice: the check must not go on with a partial catalogue. Entries
/// whose name is not a safe bundle name are logged and skipped.
std::optional<RemoteManifest> ParseRemote(std::string_view xml, std::string_view packName,
                                          std::string& error);

/// The built-in manifest: our package's installed version and each bundle's built-in version.
struct BuiltInManifest {
    std::optional<std::int32_t> packageVersion;
    std::map<std::string, std::int32_t> versions;
};
std::optional<BuiltInManifest> ParseBuiltIn(std::string_view xml, std::string_view packName,
                                            std::string& error);

/// A UTC time written as "2027-01-31T12:00:00Z", in seconds since 1970; none for any other text.
std::optional<std::int64_t> ParseUtcTime(std::string_view text);
/// The same form from seconds since 1970.
std::string FormatUtcTime(std::int64_t seconds);

/// "downshowsize": a decimal above 0, else 1.
double ParseShowRate(std::string_view text);

/// The local manifest "version.xml" in the data folder: one "file" element per bundle.
class LocalManifest {
  public:
    /// Reads the file; a missing or empty file gives an empty document. False, with `error`, when
    /// the file is not a manifest or names a bundle twice (the document is then empty too).
    bool Load(const std::filesystem::path& file, std::string& error);
    /// An empty document, as for a first launch.
    void Reset();
    bool HasDocument() const { return bool(doc_.child("root")); }

    /// Writes one bundle's state into the document (in place when it is there already).
    void SaveVersion(const std::string& name, std::int32_t ver, const std::string& md5, std::int32_t pack,
                     bool zipDone);
    /// Saves the document whole and durably: the bundles written before it are flushed to disk,
    /// then the manifest goes to a temporary file that is renamed over the old one.
    bool Save(const std::filesystem::path& file, std::string& error) const;

    const std::map<std::string, std::int32_t>& Versions() const { return versions_; }
    const std::map<std::string, std::int32_t>& ZipDone() const { return zipDone_; }
    const pugi::xml_document& Document() const { return doc_; }

  private:
    pugi::xml_document doc_;
    std::map<std::string, pugi::xml_node> docMap;
    std::map<std::string, std::int32_t> versions_;
    std::map<std::string, std::int32_t> zipDone_;
};

/// Writes `bytes` to `file` through a temporary name in the same folder, then renames it over the
/// old one, making the folder when needed: a killed process leaves either the old file or the
/// new one. With `durable`, the file is flushed to disk before its rename and the rename after
/// it; files it vouches for are the caller's to flush first (SyncToDisk).
bool WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes, std::string& error,
                     bool durable = false);

/// Flushes each file, the folders holding them and the other folders given to disk (a file that
/// is not there is passed over): only these, so that others' writes to the same disk are not
/// waited for. Many files at once are flushed with their whole file system instead.
void SyncToDisk(const std::vector<std::filesystem::path>& files,
                std::vector<std::filesystem::path> folders = {});

}  // namespace VersionManifest

/// Ed25519 signatures of remote manifests: the signature of the manifest's exact bytes, as 128
/// hexadecimal digits, in the file of the same URL with ".sig" appended.
namespace ManifestSignature {

/// True when `publicKeyHex` is a usable public key (64 hex digits); false with `error` otherwise.
bool CheckPublicKey(std::string_view publicKeyHex, std::string& error);
/// True when `signatureHex` is a valid signature of `bytes` under `publicKeyHex` (64 hex digits).
/// False with `error` otherwise (malformed key or signature, or a signature that does not match).
bool Verify(std::string_view bytes, std::string_view signatureHex, std::string_view publicKeyHex,
            std::string& error);
/// The signature of `bytes` under `privateKeyHex` (the 32-byte seed as 64 hex digits), as 128
/// hex digits; empty (with `error`) when the key is malformed. For tools and tests.
std::string Sign(std::string_view bytes, std::string_view privateKeyHex, std::string& error);
/// The public key of a private key, both as hex. For tools and tests.
std::string PublicKeyOf(std::string_view privateKeyHex, std::string& error);
/// The URL of a manifest's signature: ".sig" added to the path, before any query.
std::string SignatureUrl(std::string_view manifestUrl);

}  // namespace ManifestSignature
