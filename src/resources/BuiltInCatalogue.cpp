/*
 * Loads the list of bundles shipped with the application into the resource manager.
 * PrepareBuiltInBundles drives it: the name map is read first, then the manifest's stored file
 * name is decoded, the manifest is parsed, and its bundles are given a source folder and added to
 * items_. A missing name map is tolerated. A manifest that cannot be read or parsed ends the work
 * with false before any item is added.
 */
#include "src/resources/BuiltInCatalogue.hpp"

#include <fmt/format.h>

#include <charconv>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "engine/core/Log.hpp"
#include "src/resources/BundleNames.hpp"

namespace BuiltInCatalogue {

namespace {

// Returns a view into the caller's text, not a copy, so it is valid only as long as that text.
// Stripping '\r' at the end lets files with Windows line ends parse the same way.
std::string_view TrimLine(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// None means the file could not be opened; an empty file gives an empty string instead. Binary
// mode keeps the bytes as they are.
std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

}  // namespace

std::map<std::string, std::string> ParseABCode(std::string_view text) {
    std::map<std::string, std::string> codes;
    // A UTF-8 byte order mark would otherwise become part of the first name, and looking that name
    // up would fail.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = TrimLine(text.substr(0, end));
        // Moves past the line just taken. A last line without a line break was still read, and the
        // empty view then ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::size_t comma = line.find(',');
        // "a,b" is kept; "ab" and "a,b,c" are skipped.
        if (comma == std::string_view::npos || line.find(',', comma + 1) != std::string_view::npos) continue;
        std::string name(line.substr(0, comma));
        std::string code(line.substr(comma + 1));
        // The code is checked because it stands for a file name on disk; the name is only a key in
        // the map.
        if (!BundleNames::IsSafeRelativePath(code)) {
            eng::Debug::LogError(fmt::format(
                "abcode.txt: code \"{0}\" of \"{1}\" is not a safe file name; skipped", code, name));
            continue;
        }
        eng::Debug::Log(name + " -- " + code);
        // Moved from only after the log line has used both strings. When a name occurs twice, the
        // later line wins.
        codes[std::move(name)] = std::move(code);
    }
    return codes;
}

std::int32_t ParseInt(std::string_view text, std::int32_t fallback) {
    text = TrimLine(text);
    // std::from_chars does not accept a leading '+', so it is dropped by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number: " 12 " gives 12, while "12a", an empty text and
    // 3000000000, which overflows int32, give the fallback.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return fallback;
    return value;
}

std::optional<Manifest> ParseManifest(std::string_view xml, std::string& error) {
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        error = parsed.description();
        return std::nullopt;
    }
    pugi::xml_node root = doc.child("root");
    if (!root) {
        error = "no \"root\" element";
        return std::nullopt;
    }
    Manifest manifest;
    for (pugi::xml_node node : root.children()) {
        if (node.type() == pugi::node_comment || node.type() == pugi::node_declaration) continue;
        if (node.type() != pugi::node_element) {
            error = "a child of \"root\" is not an element";
            return std::nullopt;
        }
        std::string type = node.attribute("type").value();
        // Handled before the name check, so a channel entry is kept even without a name.
        if (type == "channel") {
            manifest.channels.push_back({node.attribute("name").value(), node.attribute("ver").value(),
                                         node.attribute("url").value()});
            continue;
        }
        HotResManager::Item item;
        // In pugixml a missing attribute reads as an empty string. An entry without a name is
        // therefore skipped, and a missing number becomes 0 through ParseInt, so no "zip"
        // attribute means not compressed.
        item.name = node.attribute("name").value();
        if (item.name.empty()) continue;
        item.type = type;
        item.pack = ParseInt(node.attribute("pack").value());
        item.zipType = ParseInt(node.attribute("zip").value());
        item.md5 = node.attribute("md5").value();
        item.md5zip = node.attribute("md5zip").value();
        item.size = ParseInt(node.attribute("size").value());
        item.ver = ParseInt(node.attribute("ver").value());
        manifest.bundles.push_back(std::move(item));
    }
    return manifest;
}

}  // namespace BuiltInCatalogue

bool HotResManager::PrepareBuiltInBundles() {
    using eng::Debug::Log;
    using eng::Debug::LogError;
    // Cleared first, so a missing file does not leave the codes of an earlier call in use.
    abcodes_.clear();
    if (auto text = BuiltInCatalogue::ReadFile(StreamingAssetsFilePath("abcode.txt")))
        abcodes_ = BuiltInCatalogue::ParseABCode(*text);
    else
        Log("abcode.txt not found in the built-in folder; built-in files keep their names");

    std::string manifestName = DecodeStreamingAssetsFileName("version.xml");
    std::string path = StreamingAssetsFilePath(manifestName);
    // The stored name is checked before the file is opened; an unsafe one takes the same error
    // path as an unreadable file.
    auto text =
        BundleNames::IsSafeRelativePath(manifestName) ? BuiltInCatalogue::ReadFile(path) : std::nullopt;
    if (!text) {
        LogError("获取 " + path + " 失败 error = cannot read the file");
        return false;
    }
    std::string error;
    auto manifest = BuiltInCatalogue::ParseManifest(*text, error);
    if (!manifest) {
        LogError("获取 " + path + " 失败 error = " + error);
        return false;
    }
    for (Item& item : manifest->bundles) {
        // Compressed ones are unpacked from the built-in archive into the data folder on first use.
        if (item.zipType == 0) {
            item.path = ePath_StreamingAssets;
        } else {
            item.path = ePath_PersistantDataPath;
            item.zipStatus = eZipStatus_Wait;
        }
        // The item is moved from here, so its path and zip status have to be set before this.
        items_.Add(std::move(item));
    }
    Cache();
    return true;
}
