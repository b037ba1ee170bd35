/*
 * Turns manifest XML into plain structures, keeps the local manifest of installed bundles, writes
 * files so that a crash leaves either the old or the new content, and checks and makes Ed25519
 * signatures. The parsers share LoadDocument and ForEachEntry and report a failure by a false or
 * empty result with the reason in the error argument. The local manifest is filled by Load or
 * emptied by Reset, changed in memory by SaveVersion, and reaches the disk only through Save,
 * which goes through WriteFileAtomic. The signature functions work on raw bytes and hex text and
 * know nothing of the XML, so a manifest is verified as the bytes received and not as a parsed
 * document.
 */
#include "src/resources/VersionManifest.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/Digest.hpp"
#include "engine/core/Log.hpp"
#include "src/resources/BuiltInCatalogue.hpp"
#include "src/resources/BundleNames.hpp"
#include "src/resources/DataFolder.hpp"

namespace fs = std::filesystem;

namespace VersionManifest {
namespace {

// A folder's entries (a rename, a new file) reach the disk only with the folder itself.
void SyncFolder(const fs::path& folder) {
    // Best effort: a folder that cannot be opened or flushed is passed over, and the caller is not
    // told.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

using BuiltInCatalogue::ParseInt;

// Reads a whole decimal number, or gives the fallback. Leading spaces and plus signs are stripped
// because from_chars accepts neither: " +42 " gives 42, while "42k", an empty text or a number
// beyond 64 bits gives the fallback.
std::int64_t ParseInt64(std::string_view text, std::int64_t fallback) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '+')) text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters, which from_chars by itself would leave unread
    // while reporting success.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return fallback;
    return value;
}

// Tells "no usable number" apart from a real 0. INT32_MIN serves as the marker handed to ParseInt,
// so an attribute that literally holds -2147483648 also counts as absent.
std::optional<std::int32_t> ParseOptionalInt(const pugi::xml_attribute& attribute) {
    if (!attribute) return std::nullopt;
    constexpr std::int32_t kNone = INT32_MIN;
    std::int32_t value = ParseInt(attribute.value(), kNone);
    if (value == kNone) return std::nullopt;
    return value;
}

// load_buffer copies the bytes, so doc stays valid after xml is gone. Strings and nodes taken from
// doc live only as long as doc does.
bool LoadDocument(pugi::xml_document& doc, std::string_view xml, std::string& error) {
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        error = std::string("not a readable XML document: ") + parsed.description();
        return false;
    }
    if (!doc.child("root")) {
        error = "the manifest has no \"root\" element";
        return false;
    }
    return true;
}

// The children that count as entries: elements; comments and the like are passed over.
template <class F>
bool ForEachEntry(pugi::xml_node root, std::string& error, F&& each) {
    for (pugi::xml_node node : root.children()) {
        if (node.type() == pugi::node_comment || node.type() == pugi::node_declaration ||
            node.type() == pugi::node_pi)
            continue;
        // With pugixml's default options, white space between elements makes no node, so what
        // arrives here is real text or CDATA, and that rejects the whole manifest.
        if (node.type() != pugi::node_element) {
            error = "a child of \"root\" is not an element";
            return false;
        }
        // A false from the callback ends the walk. The callback must have set error itself, as
        // nothing is added here.
        if (!each(node)) return false;
    }
    return true;
}

}  // namespace

// Gives seconds since 1970-01-01 UTC, or nothing for any other spelling. "1970-01-02T00:00:01Z"
// gives 1 * 86400 + 1 = 86401.
std::optional<std::int64_t> ParseUtcTime(std::string_view text) {
    // Exactly "YYYY-MM-DDTHH:MM:SSZ": a signed field has one meaning only.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    // Reads a fixed-width field digit by digit, so a sign or a space inside it is refused, which a
    // general number parser might let through. The range is checked afterwards, both ends
    // included; a leap second written as 60 is refused.
    auto field = [&](std::size_t at, std::size_t width, int low, int high) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = at; i < at + width; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        if (value < low || value > high) return std::nullopt;
        return value;
    };
    auto year = field(0, 4, 1970, 9999), month = field(5, 2, 1, 12), day = field(8, 2, 1, 31);
    auto hour = field(11, 2, 0, 23), minute = field(14, 2, 0, 59), second = field(17, 2, 0, 59);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    using namespace std::chrono;
    year_month_day date{std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                        std::chrono::day(unsigned(*day))};
    // The field ranges let through days a month does not have, such as 2027-02-30; the calendar
    // check catches those.
    if (!date.ok()) return std::nullopt;
    // The LL factors keep the sum in 64 bits: the last second of the year 9999 is 253402300799,
    // far beyond 32 bits.
    return sys_days(date).time_since_epoch().count() * 86400LL + *hour * 3600LL + *minute * 60LL + *second;
}

// The reverse of ParseUtcTime for the years that one accepts. It also takes times before 1970,
// which ParseUtcTime refuses.
std::string FormatUtcTime(std::int64_t seconds) {
    using namespace std::chrono;
    // Rounds down for negative times, where plain division would round towards zero. For -1 this
    // gives day -1 and a rest of 86399, thus 1969-12-31T23:59:59Z; the rest stays within 0 to
    // 86399.
    const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const std::int64_t rest = seconds - days * 86400;
    year_month_day date{sys_days(std::chrono::days(days))};
    return fmt::format("{0:04}-{1:02}-{2:02}T{3:02}:{4:02}:{5:02}Z", int(date.year()), unsigned(date.month()),
                       unsigned(date.day()), rest / 3600, rest / 60 % 60, rest % 60);
}

// Falls back to 1 for anything but a positive number with nothing after it: "2" gives 2, while
// "2x", "0", "-3" and an empty text give 1.
double ParseShowRate(std::string_view text) {
    // strtod needs a terminating NUL, which a string_view does not promise.
    std::string s(text);
    char* end = nullptr;
    double value = std::strtod(s.c_str(), &end);
    // Written as !(value > 0) and not value <= 0 so that NaN is refused too.
    if (s.empty() || end == s.c_str() || *end != '\0' || !(value > 0)) return 1;
    return value;
}

// An empty string means the document was read but has no versionurl; nullopt means it could not be
// read, and error says why.
std::optional<std::string> ReadVersionUrl(std::string_view xml, std::string& error) {
    pugi::xml_document doc;
    if (!LoadDocument(doc, xml, error)) return std::nullopt;
    return std::string(doc.child("root").attribute("versionurl").value());
}

// Any nullopt comes with a reason in error. An unsafe bundle name only drops that bundle, whereas
// a repeated name, stray text or a bad expiry refuses the whole manifest.
std::optional<RemoteManifest> ParseRemote(std::string_view xml, std::string_view packName,
                                          std::string& error) {
    pugi::xml_document doc;
    if (!LoadDocument(doc, xml, error)) return std::nullopt;
    pugi::xml_node root = doc.child("root");
    RemoteManifest manifest;
    RootInfo& info = manifest.root;
    info.versionurl = root.attribute("versionurl").value();
    // Absent attributes are skipped and leave no gap: with only url and url3 present, urls holds
    // two entries and url3 is at index 1.
    for (const char* name : {"url", "url2", "url3"}) {
        if (pugi::xml_attribute url = root.attribute(name)) info.urls.emplace_back(url.value());
    }
    info.downshowsize = ParseShowRate(root.attribute("downshowsize").value());
    info.needspace = std::max<std::int64_t>(0, ParseInt64(root.attribute("needspace").value(), 0));
    info.needram = ParseInt64(root.attribute("needram").value(), 0);
    info.ver = ParseInt(root.attribute("ver").value());
    // An absent expiry leaves the field unset, but one that is present and unreadable fails the
    // parse, so a typing error cannot pass for a manifest without an expiry.
    if (pugi::xml_attribute expires = root.attribute("expires")) {
        info.expires = ParseUtcTime(expires.value());
        if (!info.expires) {
            error = fmt::format("the manifest's expiry \"{0}\" is not a time like 2027-01-31T12:00:00Z",
                                expires.value());
            return std::nullopt;
        }
    }

    // The names as written, character references not decoded: a decoded NUL would cut the
    // name short ("nul&#0;x" read as "nul"), and no safe name needs a reference.
    std::vector<std::string> written;
    // A second parse of the same bytes with escapes left alone. If it fails, written stays empty
    // and the comparison below then skips each bundle.
    pugi::xml_document raw;
    if (raw.load_buffer(xml.data(), xml.size(), pugi::parse_default & ~pugi::parse_escapes))
        for (pugi::xml_node node : raw.child("root").children())
            if (node.type() == pugi::node_element) written.emplace_back(node.attribute("name").value());
    // Position in written of the entry being read. Both lists count element children in document
    // order, channels included, so the index must advance before the channel branch returns.
    std::size_t index = 0;
    std::map<std::string, std::string, std::less<>> seen;  // lower-case name -> name
    bool ok = ForEachEntry(root, error, [&](pugi::xml_node node) {
        const std::size_t at = index++;
        std::string type = node.attribute("type").value();
        if (type == "channel") {
            // Channels for other packages are ignored. A matching one counts only when it has both
            // a readable ver and a url; if several qualify, the last one wins.
            if (packName == node.attribute("name").value()) {
                auto ver = ParseOptionalInt(node.attribute("ver"));
                pugi::xml_attribute url = node.attribute("url");
                if (ver && url) {
                    manifest.requiredPackageVersion = ver;
                    manifest.packageUrl = url.value();
                }
            }
            return true;
        }
        BundleEntry entry;
        HotResManager::Item& item = entry.item;
        item.name = node.attribute("name").value();
        // The decoded name must equal the written one: "a&amp;b" decodes to "a&b", differs, and is
        // skipped. The log shows the written form where there is one.
        if (!BundleNames::IsSafeRelativePath(item.name) || at >= written.size() || written[at] != item.name) {
            eng::Debug::LogError(fmt::format("version.xml: bundle name \"{0}\" is not a safe name; skipped",
                                             at < written.size() ? written[at] : item.name));
            return true;
        }
        // Keyed by the lower-case name with the first spelling as value, so one lookup finds exact
        // repeats as well as names such as "UI/a" and "ui/a". Skipped names never get here and
        // cannot clash.
        auto [previous, added] = seen.emplace(BundleNames::ToLower(item.name), item.name);
        if (!added && previous->second == item.name) {
            error = fmt::format("the manifest names the bundle \"{0}\" twice", item.name);
            return false;
        }
        if (!added) {
            // One file on storage that ignores letter case, as phones' often does.
            error = fmt::format(
                "the manifest names the bundles \"{0}\" and \"{1}\", which differ only in letter case",
                previous->second, item.name);
            return false;
        }
        item.type = type;
        item.pack = ParseInt(node.attribute("pack").value());
        item.zipType = ParseInt(node.attribute("zip").value());
        item.md5 = node.attribute("md5").value();
        item.md5zip = node.attribute("md5zip").value();
        // Folded to lower case, unlike md5 and md5zip, which keep the letter case of the manifest.
        item.sha256 = BundleNames::ToLower(node.attribute("sha256").value());
        item.size = ParseInt(node.attribute("size").value());
        item.ver = ParseInt(node.attribute("ver").value());
        entry.lday = ParseInt(node.attribute("lday").value());
        manifest.bundles.push_back(std::move(entry));
        return true;
    });
    if (!ok) return std::nullopt;
    return manifest;
}

// Unlike ParseRemote, this neither checks names nor refuses repeats: a later entry of the same
// name overwrites the version of the earlier one, and entries without a name are dropped.
std::optional<BuiltInManifest> ParseBuiltIn(std::string_view xml, std::string_view packName,
                                            std::string& error) {
    pugi::xml_document doc;
    if (!LoadDocument(doc, xml, error)) return std::nullopt;
    BuiltInManifest manifest;
    bool ok = ForEachEntry(doc.child("root"), error, [&](pugi::xml_node node) {
        std::string_view type = node.attribute("type").value();
        std::string name = node.attribute("name").value();
        if (type == "channel") {
            if (name == packName) manifest.packageVersion = ParseOptionalInt(node.attribute("ver"));
            return true;
        }
        if (!name.empty()) manifest.versions[name] = ParseInt(node.attribute("ver").value());
        return true;
    });
    if (!ok) return std::nullopt;
    return manifest;
}

// Leaves an empty "root" element, which SaveVersion needs as the parent of new entries. The
// handles in docMap point into doc_ and are dead once it is reset, so the map has to be cleared
// with it.
void LocalManifest::Reset() {
    doc_.reset();
    doc_.append_child("root");
    docMap.clear();
    versions_.clear();
    zipDone_.clear();
}

// A file that cannot be opened or holds only white space gives an empty manifest and true. On
// false the manifest is empty as well, because parsing goes into local variables that are taken
// over only after the whole file has passed.
bool LocalManifest::Load(const fs::path& file, std::string& error) {
    Reset();
    std::ifstream in(file, std::ios::binary);
    if (!in) return true;  // first launch
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text = std::move(bytes).str();
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return true;

    pugi::xml_document doc;
    if (!LoadDocument(doc, text, error)) return false;
    std::map<std::string, pugi::xml_node> map;
    std::map<std::string, std::int32_t> versions, zipDone;
    bool ok = ForEachEntry(doc.child("root"), error, [&](pugi::xml_node node) {
        std::string name = node.attribute("name").value();
        if (name.empty()) return true;
        if (map.contains(name)) {
            error = fmt::format("the local manifest names the bundle \"{0}\" twice", name);
            return false;
        }
        // These handles belong to the local document and serve only to find repeated names; they
        // must not be kept past this function.
        map[name] = node;
        versions[name] = ParseInt(node.attribute("ver").value());
        zipDone[name] = ParseInt(node.attribute("zipDone").value());
        return true;
    });
    if (!ok) return false;
    // Makes a deep copy, so the handles for docMap have to be looked up anew in doc_.
    doc_.reset(doc);
    // Nodes of the copy, found again by name.
    for (pugi::xml_node node : doc_.child("root").children("file")) {
        std::string name = node.attribute("name").value();
        if (!name.empty()) docMap[name] = node;
    }
    versions_ = std::move(versions);
    zipDone_ = std::move(zipDone);
    return true;
}

// Changes memory only; nothing is on disk until Save. An entry already there is updated in place,
// so its other attributes and its position survive.
void LocalManifest::SaveVersion(const std::string& name, std::int32_t ver, const std::string& md5,
                                std::int32_t pack, bool zipDone) {
    pugi::xml_node root = doc_.child("root");
    // The root exists once Reset or Load has run; without it the record is dropped with a log
    // line.
    if (!root) {
        eng::Debug::LogError("persistentDataPath/version.xml failed to open");
        return;
    }
    pugi::xml_node node;
    if (auto it = docMap.find(name); it != docMap.end()) {
        node = it->second;
    } else {
        node = root.append_child("file");
        node.append_attribute("name") = name.c_str();
        docMap[name] = node;
    }
    // Reuses an existing attribute, since appending blindly would leave two of the same name.
    // pugixml copies the text, so the temporary strings passed in may go.
    auto set = [&](const char* attribute, const std::string& value) {
        pugi::xml_attribute a = node.attribute(attribute);
        if (!a) a = node.append_attribute(attribute);
        a = value.c_str();
    };
    set("ver", std::to_string(ver));
    set("md5", md5);
    set("pack", std::to_string(pack));
    set("zipDone", zipDone ? "1" : "0");
    versions_[name] = ver;
    zipDone_[name] = zipDone ? 1 : 0;
}

// Always durable: when this returns true, the content was flushed before the rename put it in
// place.
bool LocalManifest::Save(const fs::path& file, std::string& error) const {
    std::ostringstream out;
    doc_.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return WriteFileAtomic(file, out.str(), error, true);
}

// Writes a temporary file beside the target and renames it over the target, so a reader sees the
// old content or the complete new content, never a part. With durable set, the data is flushed
// before the rename and the folder after it.
bool WriteFileAtomic(const fs::path& file, std::string_view bytes, std::string& error, bool durable) {
    std::error_code ec;
    // The result is not looked at here: if the folder could not be made, the steps below fail and
    // report it.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    // A folder in the file's place is moved aside; links are never followed.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!DataFolder::PrepareToWrite(folder, file, error)) return false;
    fs::path temp = file;
    // For process 1234, "version.xml" becomes "version.xml.1234.part". It stays in the same folder
    // because a rename cannot cross file systems. The process id separates processes but not
    // threads, so two writes of one target within a process must not overlap.
    temp += fmt::format(".{0}.part", ::getpid());
    if (!DataFolder::PrepareToWrite(folder, temp, error)) return false;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = fmt::format("cannot create {0}", temp.string());
        return false;
    }
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
    // interrupted by a signal is repeated, and another error leaves done short.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The flush has to come before the rename. Otherwise a power loss could leave the final name
    // pointing at data that never reached the disk.
    bool written = done == bytes.size() && (!durable || ::fsync(fd) == 0);
    ::close(fd);
    if (!written) {
        fs::remove(temp, ec);
        error = fmt::format("cannot write {0}", temp.string());
        return false;
    }
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        error = fmt::format("cannot rename {0} to {1}", temp.string(), file.string());
        return false;
    }
    if (durable) SyncFolder(file.has_parent_path() ? file.parent_path() : fs::path("."));
    return true;
}

// Flushes files written earlier without a flush, along with the given folders. Nothing is reported
// to the caller. The folders come by value because the parents of the files are added to the list.
void SyncToDisk(const std::vector<fs::path>& files, std::vector<fs::path> folders) {
    // Each flush of a new file commits the disk's journal: for many files, one flush of the whole
    // file system costs less than one each.
    constexpr std::size_t kFlushedOneByOne = 16;
    // Up to 16 files are flushed singly; from 17 on, one syncfs covers the file system of the
    // first file. That path skips the folder list, so it counts on files and folders sharing one
    // file system. If the first file cannot be opened, the single flushes below take over.
    if (files.size() > kFlushedOneByOne) {
        int fd = ::open(files.front().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::syncfs(fd);
            ::close(fd);
            return;
        }
    }
    for (const fs::path& file : files) {
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        // A file that has since been removed or cannot be opened is passed over, and its folder is
        // not added on its account.
        if (fd < 0) continue;
        ::fsync(fd);
        ::close(fd);
        folders.push_back(file.has_parent_path() ? file.parent_path() : fs::path("."));
    }
    // unique drops only neighbouring repeats, hence the sort. Ten files in one folder then cost
    // one folder flush.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const fs::path& folder : folders) SyncFolder(folder.empty() ? fs::path(".") : folder);
}

}  // namespace VersionManifest

namespace ManifestSignature {
namespace {

// Decodes exactly the given number of bytes, so 32 means 64 digits. Line ends and spaces at the
// end and spaces in front are ignored, which lets text read from a file pass with its final
// newline. On false, out is unchanged.
bool FromHex(std::string_view hex, std::size_t bytes, std::vector<unsigned char>& out) {
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r' || hex.back() == ' '))
        hex.remove_suffix(1);
    while (!hex.empty() && hex.front() == ' ') hex.remove_prefix(1);
    if (hex.size() != bytes * 2) return false;
    std::optional<std::string> decoded = eng::HexDecode(hex);
    if (!decoded) return false;
    out.assign(decoded->begin(), decoded->end());
    return true;
}

std::string ToHex(const unsigned char* data, std::size_t size) {
    return eng::HexEncode(std::span<const std::uint8_t>(data, size));
}

// Frees the key on each way out; EVP_PKEY_free accepts null. Copying one would free the key twice,
// so it is only built in place.
struct KeyPtr {
    EVP_PKEY* key = nullptr;
    ~KeyPtr() { EVP_PKEY_free(key); }
};
// The allocation may give null, which the users check before the first call on it.
struct MdCtxPtr {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~MdCtxPtr() { EVP_MD_CTX_free(ctx); }
};

}  // namespace

// Tests the form of the key and whether OpenSSL accepts it, without needing a signature, so a bad
// setting can be told apart from a bad manifest.
bool CheckPublicKey(std::string_view publicKeyHex, std::string& error) {
    std::vector<unsigned char> key;
    if (!FromHex(publicKeyHex, 32, key)) {
        error = "the manifest public key is not 64 hexadecimal digits";
        return false;
    }
    KeyPtr pkey{EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size())};
    if (!pkey.key) {
        error = "the manifest public key is not usable";
        return false;
    }
    return true;
}

// Succeeds only if the signature fits these exact bytes; a changed line end or re-saved XML makes
// it fail. The key is checked first, so an error about the signature means that the key was
// usable.
bool Verify(std::string_view bytes, std::string_view signatureHex, std::string_view publicKeyHex,
            std::string& error) {
    std::vector<unsigned char> key, signature;
    if (!CheckPublicKey(publicKeyHex, error)) return false;
    // The result can be ignored, as CheckPublicKey has just decoded the same text successfully.
    FromHex(publicKeyHex, 32, key);
    if (!FromHex(signatureHex, 64, signature)) {
        error = "the manifest signature is not 128 hexadecimal digits";
        return false;
    }
    KeyPtr pkey{EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size())};
    MdCtxPtr md;
    // No digest is named because Ed25519 does its own hashing; OpenSSL wants null here and the
    // whole message in one call, not in pieces.
    if (!pkey.key || !md.ctx || EVP_DigestVerifyInit(md.ctx, nullptr, nullptr, nullptr, pkey.key) != 1) {
        error = "the manifest public key is not usable";
        return false;
    }
    // Only 1 means a match. A mismatch gives 0 and other failures may be negative, so testing for
    // non-zero would accept errors.
    if (EVP_DigestVerify(md.ctx, signature.data(), signature.size(),
                         reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1) {
        error = "the manifest signature does not match";
        return false;
    }
    return true;
}

// The private key is the 32-byte Ed25519 seed as hex. Gives the 128 hex digits that Verify takes,
// or an empty string with error set.
std::string Sign(std::string_view bytes, std::string_view privateKeyHex, std::string& error) {
    std::vector<unsigned char> seed;
    if (!FromHex(privateKeyHex, 32, seed)) {
        error = "the private key is not 64 hexadecimal digits";
        return {};
    }
    KeyPtr pkey{EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size())};
    MdCtxPtr md;
    unsigned char signature[64];
    // Goes in as the room in the buffer and comes back as the length written.
    std::size_t size = sizeof signature;
    if (!pkey.key || !md.ctx || EVP_DigestSignInit(md.ctx, nullptr, nullptr, nullptr, pkey.key) != 1 ||
        EVP_DigestSign(md.ctx, signature, &size, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size()) != 1) {
        error = "cannot sign with this key";
        return {};
    }
    return ToHex(signature, size);
}

// Derives the public half from the same seed that Sign takes, in the hex form that CheckPublicKey
// and Verify expect.
std::string PublicKeyOf(std::string_view privateKeyHex, std::string& error) {
    std::vector<unsigned char> seed;
    if (!FromHex(privateKeyHex, 32, seed)) {
        error = "the private key is not 64 hexadecimal digits";
        return {};
    }
    KeyPtr pkey{EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size())};
    unsigned char pub[32];
    std::size_t size = sizeof pub;
    if (!pkey.key || EVP_PKEY_get_raw_public_key(pkey.key, pub, &size) != 1) {
        error = "cannot derive the public key";
        return {};
    }
    return ToHex(pub, size);
}

// Puts ".sig" on the path and keeps the query behind it: "version.xml?t=5" gives
// "version.xml.sig?t=5". Without a query, find gives npos, substr takes the whole text, and the
// suffix simply ends the URL.
std::string SignatureUrl(std::string_view manifestUrl) {
    std::size_t query = manifestUrl.find('?');
    std::string url(manifestUrl.substr(0, query));
    url += ".sig";
    if (query != std::string_view::npos) url += manifestUrl.substr(query);
    return url;
}

}  // namespace ManifestSignature
