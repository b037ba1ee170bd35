/*
 * Turns a JSON description of bundles into XML manifests, and optionally a signature, copies of
 * the built-in bundles and a name-to-code list. Build reads and hashes each listed bundle first,
 * so a missing or badly named one stops the run before a manifest is written. The resulting Bundle
 * records then feed both manifests: the remote one lists them all, the built-in one a marked
 * subset with fewer attributes. Helpers signal trouble by throwing, and Build turns that into a
 * failed Result. Files already written stay on disk and in the result's list.
 */
#include "src/resources/ManifestBuilder.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <climits>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <pugixml.hpp>
#include <sstream>

#include "engine/core/Digest.hpp"
#include "engine/core/Files.hpp"
#include "engine/core/JsonText.hpp"
#include "src/resources/BundleNames.hpp"
#include "src/resources/LzmaAlone.hpp"

namespace ManifestBuilder {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Carries a message meant for the user; Build catches it together with the JSON library's
// exceptions and copies the text into Result::error.
struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string ReadFile(const fs::path& path) {
    std::optional<std::string> bytes = eng::ReadWholeFile(path);
    if (!bytes) throw BuildError(fmt::format("cannot read {0}", path.string()));
    // Without the move, returning *bytes would copy the whole file, since it is not a local
    // variable itself.
    return std::move(*bytes);
}

void WriteFile(const fs::path& path, std::string_view content, std::vector<std::string>& written) {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    // The path is recorded only after a successful write, so the list names just the files that
    // were produced.
    if (std::string error; !eng::WriteFileAtomically(path, content, &error)) throw BuildError(error);
    written.push_back(path.string());
}

// Only a view: the string must outlive the span and stay unchanged while it is in use.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string Hex(const unsigned char* data, std::size_t size) {
    return eng::HexEncode(std::span<const std::uint8_t>(data, size));
}

// `size` and `md5` describe the plain file even for a compressed bundle. `md5zip` and `compressed`
// stay empty unless `zip` is above 0.
struct Bundle {
    std::string name;
    std::string type;
    int pack = 0;
    int zip = 0;
    int ver = 0;
    int lday = 0;
    bool builtin = false;
    int builtinVer = 0;
    std::string md5;
    std::string md5zip;
    std::string sha256;  // of the file the mirrors serve
    std::int64_t size = 0;
    fs::path plain;
    fs::path compressed;
    std::string BuiltinFileName() const { return zip > 0 ? name + ".zip" : name; }
};

// A missing name or a value of the wrong JSON type throws from the JSON library, which ends the
// build; other absent fields take the defaults below.
Bundle ReadBundle(const json& j, const fs::path& bundleDir) {
    Bundle b;
    b.name = j.at("name").get<std::string>();
    // Checked before the name is joined to the bundle folder and, later, to the built-in folder.
    if (!BundleNames::IsSafeRelativePath(b.name))
        throw BuildError(fmt::format("bad bundle name \"{0}\"", b.name));
    b.type = j.value("type", std::string());
    // AddChannel writes its own "file" element with this type, so a bundle using it could not be
    // told apart from the channel entry.
    if (b.type == "channel")
        throw BuildError(fmt::format("bundle \"{0}\" cannot have the type \"channel\"", b.name));
    b.pack = j.value("pack", 0);
    b.zip = j.value("zip", 0);
    b.ver = j.value("ver", 0);
    b.lday = j.value("lday", 0);
    b.builtin = j.value("builtin", false);
    b.builtinVer = j.value("builtinVer", b.ver);
    b.plain = bundleDir / b.name;
    std::string bytes = ReadFile(b.plain);
    if (bytes.size() > std::size_t(INT32_MAX))
        throw BuildError(fmt::format("{0} is too large", b.plain.string()));
    b.size = std::int64_t(bytes.size());
    b.md5 = Md5Hex(Bytes(bytes));
    b.sha256 = Sha256Hex(Bytes(bytes));
    if (b.zip > 0) {
        b.compressed = b.plain;
        // += appends to the file name instead of adding a path component: "ui/a" becomes
        // "ui/a.zip".
        b.compressed += ".zip";
        std::error_code ec;
        // The compressed file is kept between runs and rebuilt only when absent or older than the
        // plain one; equal times count as current. Replacing a bundle by a file with an older date
        // therefore keeps the old compressed copy.
        bool stale = !fs::exists(b.compressed, ec) ||
                     fs::last_write_time(b.compressed, ec) < fs::last_write_time(b.plain, ec);
        if (stale) {
            LzmaAlone::Result r = LzmaAlone::EncodeFile(b.plain, b.compressed);
            if (!r) throw BuildError(fmt::format("cannot compress {0}: {1}", b.plain.string(), r.error));
        }
        const std::string compressed = ReadFile(b.compressed);
        b.md5zip = Md5Hex(Bytes(compressed));
        // Replaces the digest of the plain file, because the mirrors serve the compressed one.
        b.sha256 = Sha256Hex(Bytes(compressed));
    }
    return b;
}

void SetIfPresent(pugi::xml_node node, const char* name, const json& content, const char* key) {
    auto it = content.find(key);
    if (it == content.end() || it->is_null()) return;
    // A JSON string is taken as it is, since dump() would add quotes; the number 200 becomes "200"
    // and true becomes "true".
    std::string text = it->is_string() ? it->get<std::string>() : it->dump();
    node.append_attribute(name) = text.c_str();
}

// The declaration is added by hand because pugixml's automatic one, written when the document has
// none, does not name the encoding for UTF-8.
pugi::xml_node NewRoot(pugi::xml_document& doc) {
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    return doc.append_child("root");
}

void AddChannel(pugi::xml_node root, const json& channel, bool builtin) {
    // Without a "channel" entry Build passes null, for which value() would throw; no element is
    // written then.
    if (!channel.is_object()) return;
    pugi::xml_node node = root.append_child("file");
    node.append_attribute("type") = "channel";
    node.append_attribute("name") = channel.value("name", std::string()).c_str();
    // The built-in version falls back to "ver" and then to 0: with "ver" 7 and no "builtinVer",
    // both manifests say 7.
    int ver = builtin ? channel.value("builtinVer", channel.value("ver", 0)) : channel.value("ver", 0);
    node.append_attribute("ver") = ver;
    if (!builtin && channel.contains("url"))
        node.append_attribute("url") = channel.value("url", std::string()).c_str();
}

// The built-in form uses builtinVer and leaves out lday and sha256. An lday of 0 is left out of
// the remote form as well.
void AddBundle(pugi::xml_node root, const Bundle& b, bool builtin) {
    pugi::xml_node node = root.append_child("file");
    node.append_attribute("type") = b.type.c_str();
    node.append_attribute("name") = b.name.c_str();
    node.append_attribute("pack") = b.pack;
    node.append_attribute("zip") = b.zip;
    node.append_attribute("ver") = builtin ? b.builtinVer : b.ver;
    node.append_attribute("size") = static_cast<long long>(b.size);
    node.append_attribute("md5") = b.md5.c_str();
    node.append_attribute("md5zip") = b.md5zip.c_str();
    if (!builtin && b.lday > 0) node.append_attribute("lday") = b.lday;
    if (!builtin) node.append_attribute("sha256") = b.sha256.c_str();
}

std::string Save(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return std::move(out).str();
}

// Maps file names in the built-in folder to the names they are stored under. Keys are full file
// names, so a compressed bundle "a" is looked up as "a.zip". The ordered map gives the code list a
// stable line order.
std::map<std::string, std::string> NameMap(const json& content, const std::vector<Bundle>& bundles) {
    std::map<std::string, std::string> codes;
    auto it = content.find("abcode");
    if (it == content.end() || it->is_null()) return codes;
    if (it->is_string() && it->get<std::string>() == "hash") {
        for (const Bundle& b : bundles) {
            if (!b.builtin) continue;
            std::string file = b.BuiltinFileName();
            // Keeps the first 16 of the 32 hexadecimal digits. The digest is of the file's name,
            // not its content, so a code stays the same when the bundle changes.
            codes[file] = Md5Hex(Bytes(file)).substr(0, 16);
        }
        return codes;
    }
    // A string other than "hash" ends up here too, as does an array or a number.
    if (!it->is_object()) throw BuildError("\"abcode\" must be \"hash\" or an object of name: code");
    for (auto entry = it->begin(); entry != it->end(); ++entry) {
        std::string code = entry.value().get<std::string>();
        // Codes become paths below the built-in folder, so they must pass the same check as bundle
        // names.
        if (!BundleNames::IsSafeRelativePath(code))
            throw BuildError(fmt::format("bad code \"{0}\" for \"{1}\"", code, entry.key()));
        codes[entry.key()] = code;
    }
    return codes;
}

}  // namespace

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
    // As for MD5: a failed digest throws rather than naming an empty one.
    return eng::HexEncode(
        eng::Sha256(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

std::string Md5Hex(std::span<const std::uint8_t> bytes) {
    // A digest the crypto library cannot make throws, so no manifest names an empty MD5.
    return eng::Md5Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Accepts the key as PEM text or as 64 hexadecimal digits holding the 32-byte seed. On success
// both outputs are lower-level bytes in hexadecimal, 128 digits for the signature and 64 for the
// public key; on failure only `error` is set.
bool SignEd25519(std::string_view keyText, std::span<const std::uint8_t> message, std::string& signatureHex,
                 std::string& publicKeyHex, std::string& error) {
    using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
    KeyPtr key(nullptr, &EVP_PKEY_free);
    std::string trimmed(keyText);
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.pop_back();
    // The digit test comes first because stoi throws when a pair does not start with a digit, and
    // this function reports bad keys through `error`.
    if (trimmed.size() == 64 && trimmed.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
        unsigned char seed[32];
        for (int i = 0; i < 32; ++i)
            seed[i] = static_cast<unsigned char>(std::stoi(trimmed.substr(i * 2, 2), nullptr, 16));
        key.reset(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, sizeof seed));
        OPENSSL_cleanse(seed, sizeof seed);
    } else {
        // The BIO reads keyText in place, without a copy, so the text must stay alive until the
        // key has been parsed.
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(keyText.data(), int(keyText.size())),
                                                      &BIO_free);
        if (bio) key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    }
    // The PEM reader accepts other kinds of private key, such as RSA, so the type is checked as
    // well.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        error = "the key is neither a PEM Ed25519 private key nor 64 hexadecimal digits";
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char signature[64];
    std::size_t signatureSize = sizeof signature;
    // Ed25519 hashes internally: the digest argument must be null, and the message has to go
    // through the one-shot EVP_DigestSign instead of update calls. signatureSize goes in as the
    // buffer's capacity and comes back as the length used.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &signatureSize, message.data(), message.size()) != 1) {
        error = "signing failed";
        return false;
    }
    unsigned char pub[32];
    std::size_t pubSize = sizeof pub;
    // The public half is derived from the private key, so it matches the signature without being
    // supplied.
    if (EVP_PKEY_get_raw_public_key(key.get(), pub, &pubSize) != 1) {
        error = "cannot read the public key";
        return false;
    }
    signatureHex = Hex(signature, signatureSize);
    publicKeyHex = Hex(pub, pubSize);
    return true;
}

Result Build(const Options& options) {
    Result result;
    try {
        json content;
        std::string parseError;
        if (!eng::TryParseJsonText(ReadFile(options.content), content, parseError))
            throw BuildError(fmt::format("{0} is not valid JSON: {1}", options.content.string(), parseError));
        if (!content.is_object())
            throw BuildError(fmt::format("{0} is not a JSON object", options.content.string()));
        std::vector<Bundle> bundles;
        std::map<std::string, std::string> seen;  // lower-case name -> name
        for (const json& j : content.value("bundles", json::array())) {
            const std::string name = j.is_object() ? j.value("name", std::string()) : std::string();
            // "UI/Main" and "ui/main" both yield the key "ui/main". The stored spelling then tells
            // a plain repeat from a clash of letter case, so each gets its own message.
            auto [at, added] = seen.emplace(BundleNames::ToLower(name), name);
            if (!added && at->second == name)
                throw BuildError(fmt::format("bundle \"{0}\" is listed twice", name));
            // Phones keep files on storage that ignores letter case: the two would be one file.
            if (!added)
                throw BuildError(
                    fmt::format("bundles \"{0}\" and \"{1}\" differ only in letter case", at->second, name));
            bundles.push_back(ReadBundle(j, options.bundleDir));
        }
        json channel = content.value("channel", json());

        if (!options.remoteOut.empty()) {
            pugi::xml_document doc;
            pugi::xml_node root = NewRoot(doc);
            root.append_attribute("ver") = content.value("ver", 0);
            std::vector<std::string> mirrors = content.value("mirrors", std::vector<std::string>{});
            // Must come before the loop, which indexes the three attribute names by mirror
            // position.
            if (mirrors.size() > 3) throw BuildError("at most 3 mirrors");
            const char* mirrorNames[] = {"url", "url2", "url3"};
            for (std::size_t i = 0; i < mirrors.size(); ++i)
                root.append_attribute(mirrorNames[i]) = mirrors[i].c_str();
            SetIfPresent(root, "versionurl", content, "versionurl");
            SetIfPresent(root, "downshowsize", content, "downshowsize");
            SetIfPresent(root, "needspace", content, "needspace");
            SetIfPresent(root, "needram", content, "needram");
            SetIfPresent(root, "expires", content, "expires");
            AddChannel(root, channel, false);
            for (const Bundle& b : bundles) AddBundle(root, b, false);
            std::string xml = Save(doc);
            WriteFile(options.remoteOut, xml, result.written);
            if (!options.keyFile.empty()) {
                std::string key = ReadFile(options.keyFile);
                std::string signature, publicKey, error;
                // Signs the very string written above. Saving the document again or reformatting
                // the file would risk different bytes and a signature that no longer matches.
                bool signedOk = SignEd25519(key, Bytes(xml), signature, publicKey, error);
                // Wiped before the result is examined, so the buffer is cleared on failure too.
                OPENSSL_cleanse(key.data(), key.size());
                if (!signedOk) throw BuildError(fmt::format("{0}: {1}", options.keyFile.string(), error));
                fs::path sig = options.remoteOut;
                sig += ".sig";
                WriteFile(sig, signature, result.written);
                if (!options.publicKeyOut.empty()) WriteFile(options.publicKeyOut, publicKey, result.written);
            }
        }

        // Needed even without a built-in folder, as the code list can be requested alone. A bad
        // "abcode" entry thus fails a build that only wants the remote manifest, after that
        // manifest has been written.
        std::map<std::string, std::string> codes = NameMap(content, bundles);
        auto mapped = [&codes](const std::string& name) {
            auto it = codes.find(name);
            return it == codes.end() ? name : it->second;
        };
        fs::path builtinOut = options.builtinOut;
        fs::path abcodeOut = options.abcodeOut;
        if (!options.builtinDir.empty()) {
            // Explicit output paths win over these defaults. The manifest's name goes through the
            // codes, which takes an "abcode" object with a "version.xml" entry, as "hash" covers
            // bundles only. The code list keeps its plain name because it holds the mapping
            // itself.
            if (builtinOut.empty()) builtinOut = options.builtinDir / mapped("version.xml");
            if (abcodeOut.empty()) abcodeOut = options.builtinDir / "abcode.txt";
            for (const Bundle& b : bundles) {
                if (!b.builtin) continue;
                fs::path target = options.builtinDir / mapped(b.BuiltinFileName());
                // Ships the same form that BuiltinFileName names: the compressed file for zip
                // above 0, otherwise the plain one.
                std::string bytes = ReadFile(b.zip > 0 ? b.compressed : b.plain);
                WriteFile(target, bytes, result.written);
            }
        }
        if (!builtinOut.empty()) {
            pugi::xml_document doc;
            pugi::xml_node root = NewRoot(doc);
            root.append_attribute("ver") = content.value("ver", 0);
            AddChannel(root, channel, true);
            for (const Bundle& b : bundles)
                if (b.builtin) AddBundle(root, b, true);
            WriteFile(builtinOut, Save(doc), result.written);
        }
        if (!abcodeOut.empty()) {
            std::string text;
            // One "name,code" line per entry. With no codes the file is still written, but empty.
            for (const auto& [name, code] : codes) text += name + "," + code + "\n";
            WriteFile(abcodeOut, text, result.written);
        }
        result.ok = true;
    } catch (const std::exception& e) {
        // result.written is left alone, so the caller can see which files were made before the
        // failure.
        result.ok = false;
        result.error = e.what();
    }
    return result;
}

}  // namespace ManifestBuilder
