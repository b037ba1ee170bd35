#pragma once
// Reading what ships inside the application: the name map "abcode.txt" and the bundle entries of
// a version manifest. The update check reads them the same way.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/resources/HotResManager.hpp"

namespace BuiltInCatalogue {

/// Lines "name,code"; a line that splits at ',' into exactly two parts maps name to code (and is
/// logged as name " -- " code); other lines are ignored. Codes that are not safe file names are
/// logged and skipped.
std::map<std::string, std::string> ParseABCode(std::string_view text);

/// A version manifest: its root's bundle entries (every child but the "channel" ones) and the
/// channel entries' attributes.
struct ChannelEntry {
    std::string name;
    std::string ver;
    std::string url;
};
struct Manifest {
    std::vector<HotResManager::Item> bundles;
    std::vector<ChannelEntry> channels;
};
/// None (with `error` set) when the text is not XML with a "root" element or a child is not an
/// element. Entries without a name are skipped.
std::optional<Manifest> ParseManifest(std::string_view xml, std::string& error);

/// Integer attribute text as the manifest's reader takes it: decimal int32, else the fallback.
std::int32_t ParseInt(std::string_view text, std::int32_t fallback = 0);

}  // namespace BuiltInCatalogue
