// vorpack publish GAME_DIR --out SERVER_TREE: builds a whole game folder (described by its
// game.json, see docs/file-formats.md) into an update tree that a static web server serves as it
// is, and the application's built-in folder.
//
//   vorpack publish mygame --out pub/server [--app-out pub/app] [--key game.key]
//                   [--base-url https://cdn.example.com ...] [--dry-run]
//
// Versions come from the tree's current manifest: a bundle whose bytes changed gets the next
// version, the others keep theirs, and a file is written only when its bytes change, so
// publishing an unchanged game changes nothing.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Composition.hpp"
#include "engine/core/JsonKeys.hpp"
#include "engine/core/JsonText.hpp"
#include "src/config/TableCompiler.hpp"
#include "src/resources/BundleNames.hpp"
#include "src/resources/ManifestBuilder.hpp"
#include "src/resources/ServerLayout.hpp"
#include "src/resources/VersionManifest.hpp"
#include "tools/vorpack/ContentCheck.hpp"
#include "tools/vorpack/Sources.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

/// The bundles the client reads at the hand-over, and the tables it reads from "pb" then.
const std::vector<std::string> kStartupBundles = {"pb", "lua"};
// CheckStartupTables looks these up, case and all, among the "name" values of the table manifest
// of "pb"; one missing name stops the publish before anything is built.
const std::vector<std::string> kStartupTables = {"skill", "SkillVocation", "AnimationEventSet"};
/// The scripts the client runs at the hand-over, from the "lua" bundle.
const std::vector<std::string> kStartupScripts = {"Main.lua", "SceneManager.lua"};
// The table compiler gets this for its output files, and their file names then become the entry
// names inside the bundle.
constexpr const char* kTableExtension = ".bytes";

// The command line parser writes straight into these fields. An empty `appOut` means the folder
// "app" beside `out`, and an empty `key` means that nothing is signed and no settings.json is
// planned.
struct PublishOptions {
    std::string game;
    std::string out;
    std::string appOut;
    std::string key;
    // Matched to the mirrors by position. When there are fewer base URLs than mirrors, the last
    // one serves the rest.
    std::vector<std::string> baseUrls;
    bool dryRun = false;
};

// One element of "bundles" in game.json. ReadBundle fills everything but `pack` and `lday`, which
// stay 0 (the base pack) unless ReadPacks finds the bundle in a pack.
struct GameBundle {
    std::string name, type;
    std::vector<std::string> from;                            // folders or files under the game folder
    std::string tables;                                       // table manifest
    // These mesh paths already include the game folder, while `from` and `tables` are still
    // relative to it and have to be joined with `dir` where they are used.
    std::map<std::string, std::vector<std::string>> navmesh;  // entry name -> mesh files
    int zip = 0, pack = 0, lday = 0;
    bool builtin = false;
    int builtinVer = -1;  // the version the application ships it as; -1: the published one
};

// What ReadGame has read and checked. `mirrorPaths` and `mirrorUrls` run in parallel: index i of
// both belongs to the same mirror. `description` is kept whole because RunPublish copies several
// keys from it into the manifest's content.
struct Game {
    fs::path dir, file;
    json description;
    std::vector<std::string> mirrorPaths;  // paths in the tree
    std::vector<std::string> mirrorUrls;   // what the manifest names
    std::vector<GameBundle> bundles;
    std::string zones;                             // zone list script; empty: none
    std::map<std::string, std::string> resources;  // built-in resource path -> source file
};

// Raised for input the user can correct. The message has to name the file and the place by itself,
// since the command's callback only puts the command name in front of it.
struct PublishError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Only a missing key yields `fallback`; a key that is present with null or another wrong kind is
// an error. With `where` "game.json: bundles[0]", a "zip" of "3" in quotes gives: game.json:
// bundles[0].zip: "3" has the wrong type.
template <typename T>
T Field(const json& object, const char* key, const T& fallback, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    try {
        return it->get<T>();
    } catch (const json::exception&) {
        throw PublishError(fmt::format("{0}.{1}: {2} has the wrong type", where, key, it->dump()));
    }
}

/// `at` is "FILE: where"; unknown keys are reported as in every other format of the tools.
void RequireKnown(const json& object, std::initializer_list<std::string_view> known, const std::string& at) {
    // The first ": " parts the file from the place in it: "mygame/game.json: bundles[2]" becomes
    // "mygame/game.json" and "bundles[2]". Text without that separator is passed on whole as the
    // file.
    const auto colon = at.find(": ");
    if (colon == std::string::npos) return vorpack::RequireKnownKeysListed(object, known, at);
    vorpack::RequireKnownKeysListed(object, known, at.substr(0, colon), at.substr(colon + 2));
}

// Turns text from game.json into a Lua string literal, quotes included, so that a zone's name
// stays data in a script the client runs. The name a"b comes out as "a\"b"; bytes that need no
// escape, UTF-8 among them, are copied unchanged.
std::string LuaQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        // A quoted Lua string may not run across a raw line break, so the character is replaced by
        // its escape and the plain copy below is skipped.
        if (c == '\n' || c == '\r' || c == '\0') {
            out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\0";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Writes the zones, in their order in game.json, as a Lua chunk that returns a list of tables. A
// zone "A" on port 7000 becomes a line of the form { name = "A", ip = "...", port = 7000 }. An
// empty list is refused, which leaves an empty `Game::zones` free to mean "no zone list".
std::string ZoneScript(const json& zones, const std::string& where) {
    if (!zones.is_array() || zones.empty())
        throw PublishError(where + ": a non-empty list of zones is expected");
    std::string lua = "return {\n";
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const std::string at = fmt::format("{0}[{1}]", where, i);
        const json& z = zones[i];
        if (!z.is_object()) throw PublishError(at + ": a zone is an object");
        RequireKnown(z, {"name", "ip", "port"}, at);
        std::string name = Field<std::string>(z, "name", "", at);
        std::string ip = Field<std::string>(z, "ip", "", at);
        // The fallback 0 lies outside the accepted range, so a missing port is refused by the same
        // check as a bad one. The accepted ports are 1 to 65535.
        int port = Field<int>(z, "port", 0, at);
        if (name.empty() || ip.empty()) throw PublishError(at + ": a zone needs \"name\" and \"ip\"");
        if (port < 1 || port > 65535)
            throw PublishError(fmt::format("{0}.port: {1} is not a port", at, port));
        lua +=
            fmt::format("  {{ name = {0}, ip = {1}, port = {2} }},\n", LuaQuoted(name), LuaQuoted(ip), port);
    }
    return lua + "}\n";
}

/// The tree path of a mirror: a server path as it is, an absolute URL's path after the host.
std::string MirrorPath(const std::string& mirror) {
    std::string path = mirror;
    if (ServerLayout::IsAbsoluteUrl(path)) {
        std::string rest = path.substr(path.find("://") + 3);
        auto slash = rest.find('/');
        path = slash == std::string::npos ? "/" : rest.substr(slash);
    }
    if (path.back() != '/') path += '/';
    return path;
}

// Splits each mirror into two things: the folder of the tree its files are written to, and the URL
// or server path the manifest tells the client. The two lists grow together, one element per
// mirror.
void ReadMirrors(Game& game, const PublishOptions& options) {
    const std::string where = game.file.string() + ": mirrors";
    // The default mirror stands in only for a missing key. An empty list written out in game.json
    // is refused by the next check.
    std::vector<std::string> mirrors = Field<std::vector<std::string>>(
        game.description, "mirrors", {std::string(ServerLayout::kDefaultMirror)}, game.file.string());
    if (mirrors.empty() || mirrors.size() > 3)
        throw PublishError(where + ": one to three mirrors are expected");
    for (const std::string& base : options.baseUrls)
        if (!ServerLayout::IsAbsoluteUrl(base) || !ServerLayout::IsJoinableMirror(base))
            throw PublishError(fmt::format("--base-url: \"{0}\" is not an http(s) URL with a host", base));
    for (std::size_t i = 0; i < mirrors.size(); ++i) {
        const std::string& mirror = mirrors[i];
        const std::string at = fmt::format("{0}[{1}]", where, i);
        if (!ServerLayout::IsJoinableMirror(mirror))
            throw PublishError(
                fmt::format("{0}: \"{1}\" cannot be joined with a bundle name (a path starting with '/' or "
                            "an http(s) URL)",
                            at, mirror));
        std::string path = MirrorPath(mirror);
        // The leading '/' is dropped and the rest is examined piece by piece, so "/a/../../b" is
        // refused while a folder called "a..b" passes. The slash at the end yields an empty last
        // piece, which is harmless here.
        for (const auto& piece : fs::path(path.substr(1)))
            if (piece == ".." || piece == ".")
                throw PublishError(fmt::format("{0}: \"{1}\" leaves the tree", at, mirror));
        // A mirror with its own host keeps it, even when base URLs are given. The others take the
        // base URL at their index, or the last one: with three mirrors and two base URLs, mirrors
        // 0, 1 and 2 take bases 0, 1 and 1. The emptiness test has to come first, as size() - 1
        // would wrap around on an empty list.
        std::string url = mirror;
        if (!options.baseUrls.empty() && !ServerLayout::IsAbsoluteUrl(mirror))
            url = ServerLayout::HostWithoutSlash(options.baseUrls[std::min(i, options.baseUrls.size() - 1)]) +
                  path;
        // A bundle name is appended directly to this, so without the slash "/res" and "pb" would
        // run together as "/respb".
        if (url.back() != '/') url += '/';
        game.mirrorPaths.push_back(path);
        game.mirrorUrls.push_back(url);
    }
}

// Reads one bundle and checks what can be told without building it. `at` is the "FILE: bundles[i]"
// that opens each message. Duplicate names and pack membership need the other bundles and are left
// to ReadGame and ReadPacks.
GameBundle ReadBundle(const Game& game, const json& j, const std::string& at) {
    if (!j.is_object()) throw PublishError(at + ": a bundle is an object");
    RequireKnown(j, {"name", "type", "from", "tables", "navmesh", "zip", "builtin", "builtinVer"}, at);
    GameBundle b;
    b.name = Field<std::string>(j, "name", "", at);
    // A zipped bundle is served as its name plus ".zip", so a bundle called "a.zip" could land on
    // the archive of a bundle called "a".
    if (!BundleNames::IsSafeRelativePath(b.name) || b.name.ends_with(".zip") || b.name.ends_with(".tmp"))
        throw PublishError(
            fmt::format("{0}.name: \"{1}\" is not a bundle name the client accepts", at, b.name));
    b.type = Field<std::string>(j, "type", "", at);
    // ReadOld passes over manifest entries of this type when it collects earlier versions, so a
    // bundle carrying it would be taken for new, at version 1, on each publish.
    if (b.type == "channel")
        throw PublishError(at + ".type: \"channel\" is the application entry, not a bundle");
    b.from = Field<std::vector<std::string>>(j, "from", {}, at);
    b.tables = Field<std::string>(j, "tables", "", at);
    b.zip = Field<int>(j, "zip", 0, at);
    if (b.zip < 0) throw PublishError(fmt::format("{0}.zip: {1} is below 0", at, b.zip));
    b.builtin = Field<bool>(j, "builtin", false, at);
    b.builtinVer = Field<int>(j, "builtinVer", -1, at);
    // -1 is also the value for a missing key, so contains() is needed to tell a written -1, which
    // is an error, from no value at all.
    if (j.contains("builtinVer") && b.builtinVer < 0)
        throw PublishError(fmt::format("{0}.builtinVer: {1} is below 0", at, b.builtinVer));
    if (j.contains("navmesh")) {
        const json& nav = j["navmesh"];
        if (!nav.is_object())
            throw PublishError(at + ".navmesh: an object of entry name: mesh files is expected");
        for (auto it = nav.begin(); it != nav.end(); ++it) {
            // One mesh file may be given as a plain string: {"main.navmesh": "a.json"} means the
            // same as {"main.navmesh": ["a.json"]}.
            std::vector<std::string> files =
                it->is_string() ? std::vector<std::string>{it->get<std::string>()}
                                : Field<std::vector<std::string>>(nav, it.key().c_str(), {}, at + ".navmesh");
            if (files.empty())
                throw PublishError(fmt::format("{0}.navmesh.{1}: no mesh files", at, it.key()));
            // BuildNavmesh gets no game folder, so the paths are completed here.
            for (std::string& f : files) f = (game.dir / f).string();
            b.navmesh[it.key()] = files;
        }
    }
    // One kind of source is enough, and kinds can be combined in a bundle. An empty "navmesh"
    // object counts as no source.
    if (b.from.empty() && b.tables.empty() && b.navmesh.empty())
        throw PublishError(at + ": the bundle has no sources (\"from\", \"tables\" or \"navmesh\")");
    // Only "from" is looked up at this point; the table manifest and the mesh files are opened
    // later by the code that reads them. A path that cannot be examined is reported as missing
    // too, since the error_code form returns false on failure.
    for (const std::string& source : b.from) {
        std::error_code ec;
        if (!fs::exists(game.dir / source, ec))
            throw PublishError(fmt::format("{0}.from: {1} does not exist", at, (game.dir / source).string()));
    }
    return b;
}

// Spreads the pack numbers over the bundles. It must run after the last bundle has been added,
// because the lookup holds pointers into `game.bundles` that a growing vector would leave
// dangling.
void ReadPacks(Game& game) {
    const std::string where = game.file.string() + ": packs";
    const json packs = game.description.value("packs", json::array());
    if (!packs.is_array()) throw PublishError(where + ": a list of packs is expected");
    std::map<std::string, GameBundle*> byName;
    for (GameBundle& b : game.bundles) byName[b.name] = &b;
    std::set<int> seen;
    for (std::size_t i = 0; i < packs.size(); ++i) {
        const std::string at = fmt::format("{0}[{1}]", where, i);
        const json& p = packs[i];
        if (!p.is_object()) throw PublishError(at + ": a pack is an object");
        RequireKnown(p, {"pack", "bundles", "lday"}, at);
        // A missing "pack" reads as 0 and fails the next check, as 0 is the number of the base
        // that bundles belong to without being listed.
        int id = Field<int>(p, "pack", 0, at);
        if (id < 1)
            throw PublishError(
                fmt::format("{0}.pack: {1} is not a pack number (1 or more; pack 0 is the base)", at, id));
        if (!seen.insert(id).second)
            throw PublishError(fmt::format("{0}.pack: pack {1} is listed twice", at, id));
        auto names = Field<std::vector<std::string>>(p, "bundles", {}, at);
        if (names.empty()) throw PublishError(fmt::format("{0}.bundles: pack {1} has no bundles", at, id));
        int lday = Field<int>(p, "lday", 0, at);
        for (const std::string& name : names) {
            auto it = byName.find(name);
            if (it == byName.end())
                throw PublishError(fmt::format("{0}.bundles: no bundle \"{1}\"", at, name));
            // Pack numbers start at 1, so anything but 0 means the bundle has been claimed
            // already. This also catches a name written twice in the same pack.
            if (it->second->pack != 0)
                throw PublishError(
                    fmt::format("{0}.bundles: \"{1}\" is already in pack {2}", at, name, it->second->pack));
            if (std::find(kStartupBundles.begin(), kStartupBundles.end(), name) != kStartupBundles.end())
                throw PublishError(fmt::format(
                    "{0}.bundles: \"{1}\" is read at start-up and must stay in pack 0", at, name));
            it->second->pack = id;
            // The manifest's content has no element for a pack itself, so the pack's value is
            // repeated on each of its bundles.
            it->second->lday = lday;
        }
    }
}

// Looks only at the names in the table manifest and compiles nothing, so a missing start-up table
// is reported before the work of building begins.
void CheckStartupTables(const Game& game, const GameBundle& pb) {
    const std::string at = game.file.string() + ": bundle \"pb\"";
    if (pb.tables.empty()) throw PublishError(at + ": \"tables\" (the table manifest) is missing");
    const fs::path manifest = game.dir / pb.tables;
    json list = eng::ParseJsonText(vorpack::ReadWholeFile(manifest), manifest.string());
    if (!list.is_array()) throw PublishError(manifest.string() + ": a list of tables is expected");
    std::set<std::string> names;
    // Entries of another shape are passed over here; this check needs no more than the names.
    for (const json& entry : list)
        if (entry.is_object() && entry.contains("name") && entry["name"].is_string())
            names.insert(entry["name"].get<std::string>());
    for (const std::string& table : kStartupTables)
        if (!names.count(table))
            throw PublishError(fmt::format(
                "{0}: the start-up table \"{1}\" is missing (the client reads it at the hand-over)",
                manifest.string(), table));
}

// Reads game.json and refuses bad descriptions before anything is built or written. The order
// matters: names must be known to be unique before packs refer to them, and the whole bundle list
// must stand before ReadPacks points into it.
Game ReadGame(const PublishOptions& options) {
    Game game;
    game.dir = options.game;
    game.file = game.dir / "game.json";
    game.description = eng::ParseJsonText(vorpack::ReadWholeFile(game.file), game.file.string());
    // value(), used further down, throws on any JSON kind but an object, with a message that would
    // not name the file.
    if (!game.description.is_object())
        throw PublishError(fmt::format("{0}: the file holds {1}, not a JSON object", game.file.string(),
                                       eng::JsonKindName(game.description)));
    const std::string file = game.file.string();
    // A misspelt optional key would otherwise just leave its default in force, with no sign of it.
    vorpack::RequireKnownKeysListed(game.description,
                                    {"mirrors", "zones", "abcode", "downshowsize", "needspace", "needram",
                                     "channel", "bundles", "packs", "resources", "manifest_expiry_days"},
                                    file);
    ReadMirrors(game, options);
    // With no "bundles" key this is an empty array, so a missing list and an empty one end in the
    // same message.
    const json bundles = game.description.value("bundles", json::array());
    if (!bundles.is_array() || bundles.empty())
        throw PublishError(file + ": bundles: a non-empty list is expected");
    std::set<std::string> names;
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        const std::string at = fmt::format("{0}: bundles[{1}]", file, i);
        game.bundles.push_back(ReadBundle(game, bundles[i], at));
        if (!names.insert(game.bundles.back().name).second)
            throw PublishError(
                fmt::format("{0}.name: \"{1}\" is listed twice", at, game.bundles.back().name));
    }
    for (const std::string& required : kStartupBundles)
        if (!names.count(required))
            throw PublishError(
                fmt::format("{0}: bundles: the bundle \"{1}\" is missing (the client reads it at start-up)",
                            file, required));
    // The loops above have shown that "pb" is there and that no name occurs twice, so this check
    // runs exactly once.
    for (const GameBundle& b : game.bundles)
        if (b.name == "pb") CheckStartupTables(game, b);
    ReadPacks(game);
    if (game.description.contains("zones"))
        game.zones = ZoneScript(game.description["zones"], file + ": zones");
    if (game.description.contains("channel")) {
        const json& channel = game.description["channel"];
        if (!channel.is_object()) throw PublishError(file + ": channel: an object is expected");
        // The channel's keys are checked by name only; its values go to the manifest builder as
        // they stand.
        RequireKnown(channel, {"name", "ver", "url", "builtinVer"}, file + ": channel");
    }
    const json resources = game.description.value("resources", json::object());
    if (!resources.is_object())
        throw PublishError(file + ": resources: an object of resource path: source file is expected");
    for (auto it = resources.begin(); it != resources.end(); ++it) {
        const std::string at = fmt::format("{0}: resources.{1}", file, it.key());
        // The key becomes a path below "Resources" in the application folder, so it must be a
        // relative path that stays inside.
        if (!eng::BundleWriter::IsValidEntryPath(it.key())) throw PublishError(at + ": not a relative path");
        if (!it->is_string()) throw PublishError(at + ": the source file name is expected");
        fs::path source = game.dir / it->get<std::string>();
        std::error_code ec;
        if (!fs::is_regular_file(source, ec))
            throw PublishError(fmt::format("{0}: {1} does not exist", at, source.string()));
        game.resources[it.key()] = source.string();
    }
    return game;
}

/// `shown` gets, for each entry, the file that messages name it by.
std::vector<eng::BundleWriter::Entry> BundleEntries(const Game& game, const GameBundle& b,
                                                    const fs::path& stage, std::vector<std::string>& shown) {
    // `entries` and `shown` must stay equal in length and order, as RunPublish pairs them by
    // index. `shown` therefore has to arrive empty, and each addition to one needs its partner in
    // the other.
    std::vector<eng::BundleWriter::Entry> entries;
    for (const std::string& source : b.from) {
        fs::path path = game.dir / source;
        // A folder's files are named by their path inside the folder, whereas a file listed on its
        // own keeps just its file name: "art/ui/a.png" becomes the entry "a.png".
        if (fs::is_directory(path)) {
            auto more = vorpack::FolderEntries(path);
            for (const auto& entry : more) shown.push_back((path / entry.first).string());
            entries.insert(entries.end(), more.begin(), more.end());
        } else {
            shown.push_back(path.string());
            entries.emplace_back(path.filename().string(), vorpack::ReadWholeFile(path));
        }
    }
    // Entries from here on are made by the tool and have no source file to show, so they are named
    // by bundle and entry instead. With three source entries, two tables and one navmesh, the last
    // loop adds names for indices 3 to 5.
    const std::size_t fromSources = entries.size();
    if (!b.tables.empty()) {
        // A folder for each bundle keeps tables of the same name in two bundles from overwriting
        // each other in the staging folder.
        const fs::path tableDir = stage / "tables" / b.name;
        for (const auto& table :
             config::CompileTableManifest(game.dir / b.tables, tableDir, kTableExtension)) {
            // Warnings are printed but do not stop the publish.
            for (const std::string& warning : table.result.warnings)
                std::fprintf(stderr, "vorpack publish: warning: %s\n", warning.c_str());
            entries.emplace_back(table.output.filename().string(), vorpack::ReadWholeFile(table.output));
        }
    }
    for (const auto& [name, files] : b.navmesh) {
        // The empty braces mean default build settings; the options of the navmesh command have no
        // counterpart in game.json.
        vorpack::BuiltNavmesh built = vorpack::BuildNavmesh(files, {});
        entries.emplace_back(name, std::string(built.data.begin(), built.data.end()));
    }
    for (std::size_t i = fromSources; i < entries.size(); ++i)
        shown.push_back(fmt::format("bundle \"{0}\": {1}", b.name, entries[i].first));
    return entries;
}

// Takes the finished entry list, so scripts from folders and from single files both count. Folder
// and letter case are ignored: "scripts/main.lua" satisfies "Main.lua".
void CheckStartupScripts(const Game& game, const std::vector<eng::BundleWriter::Entry>& entries) {
    for (const std::string& script : kStartupScripts) {
        bool found = false;
        for (const auto& entry : entries)
            found = found || BundleNames::ToLower(fs::path(entry.first).filename().string()) ==
                                 BundleNames::ToLower(script);
        if (!found)
            throw PublishError(
                fmt::format("{0}: bundle \"lua\": the start-up script {1} is missing (the client runs it "
                            "at the hand-over)",
                            game.file.string(), script));
    }
}

// What the tree's manifest says of one bundle. RunPublish compares `md5` with the digest of the
// newly made file to decide whether `ver` stays.
struct OldBundle {
    int ver = 0;
    std::string md5;
};

// The tree's manifest before this publish. `bytes` is kept because the manifest's own version
// depends on a byte for byte comparison, not on the parsed fields.
struct OldManifest {
    bool present = false;
    int ver = 0;
    std::string bytes;
    std::string expires;
    std::map<std::string, OldBundle> bundles;
};

// A missing manifest is the normal state of a new tree and returns with `present` false. One that
// does not parse is an error, because going on without it would start the versions again at 1.
OldManifest ReadOld(const fs::path& file) {
    OldManifest old;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return old;
    old.bytes = vorpack::ReadWholeFile(file);
    pugi::xml_document doc;
    if (!doc.load_string(old.bytes.c_str()))
        throw PublishError(file.string() +
                           ": the tree's manifest does not parse; move it away to start over");
    // pugixml answers a missing node or attribute with an empty handle, whose as_int() is 0 and
    // whose value() is "", so nothing below needs a null check.
    pugi::xml_node root = doc.child("root");
    old.present = true;
    old.ver = root.attribute("ver").as_int();
    old.expires = root.attribute("expires").value();
    for (pugi::xml_node node : root.children("file")) {
        // The application's own entry shares the "file" element with the bundles but has no bundle
        // version to carry on. The string_view makes this a comparison of text rather than of
        // pointers.
        if (std::string_view(node.attribute("type").value()) == "channel") continue;
        old.bundles[node.attribute("name").value()] = {node.attribute("ver").as_int(),
                                                       node.attribute("md5").value()};
    }
    return old;
}

/// Where each published file goes and what it holds.
struct Planned {
    fs::path target;
    // Usually a file in the staging folder, but for a built-in resource it is the source file in
    // the game folder itself.
    fs::path staged;
};

// A missing target counts as different, which gets it written. Sizes are compared first, so files
// of different length are not read at all.
bool SameBytes(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (!fs::is_regular_file(a, ec) || !fs::is_regular_file(b, ec)) return false;
    if (fs::file_size(a, ec) != fs::file_size(b, ec)) return false;
    return vorpack::ReadWholeFile(a) == vorpack::ReadWholeFile(b);
}

void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    vorpack::WriteWholeFile(file, text);
}

// 1023 gives "1023 bytes", 1536 gives "1.5 KB" and 1048576 gives "1.00 MB".
std::string SizeText(std::uintmax_t bytes) {
    if (bytes >= 1048576) return fmt::format("{0:.2f} MB", double(bytes) / 1048576.0);
    if (bytes >= 1024) return fmt::format("{0:.1f} KB", double(bytes) / 1024.0);
    return fmt::format("{0} bytes", bytes);
}

// create_directory returns true only when this call made the folder, so a name that is already
// taken leads to another try, up to sixteen. The folder returned is thus this run's own, which
// matters because StageGuard deletes it with all it holds.
fs::path MakeStage() {
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path stage = fs::temp_directory_path() / fmt::format("vorpack-publish-{0:08x}", random());
        std::error_code ec;
        if (fs::create_directory(stage, ec)) return stage;
    }
    throw PublishError("cannot make a staging folder under " + fs::temp_directory_path().string());
}

// Removes the staging folder on every way out of RunPublish, exceptions included. The error_code
// form is used because an exception leaving a destructor while another is in flight ends the
// program.
struct StageGuard {
    fs::path path;
    ~StageGuard() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// `serverPath` must begin with '/'. That character is cut off because joining a path with an
// absolute one discards the left side: "pub" and "/res/" would give "/res/" instead of "pub/res/".
fs::path TreePath(const fs::path& root, std::string_view serverPath) {
    return root / fs::path(std::string(serverPath.substr(1)));
}

// Builds everything in a staging folder, works out versions against the tree's manifest, then
// copies what differs. A failure before the final loop leaves both output folders as they were,
// and a dry run goes through all the same building and checks.
void RunPublish(const PublishOptions& options) {
    const Game game = ReadGame(options);
    const fs::path out = options.out;
    // Made absolute so that a bare "server" has a parent too. A trailing slash leaves an empty
    // file name, and parent_path() then only strips the slash; without that step "pub/server/"
    // would put the default application folder at "pub/server/app" instead of "pub/app".
    fs::path outFolder = fs::absolute(out).lexically_normal();
    if (!outFolder.has_filename()) outFolder = outFolder.parent_path();  // "pub/server/"
    const fs::path appOut =
        options.appOut.empty() ? outFolder.parent_path() / "app" : fs::path(options.appOut);
    const fs::path remotePath = TreePath(out, ServerLayout::kVersionPath);
    const OldManifest old = ReadOld(remotePath);
    StageGuard stage{MakeStage()};
    const fs::path bundleDir = stage.path / "bundles";

    json content = json::object();
    // Optional keys are copied only when present, so the manifest builder can tell a missing one
    // from a given one.
    for (const char* key : {"abcode", "downshowsize", "needspace", "needram", "channel"})
        if (game.description.contains(key)) content[key] = game.description[key];
    content["mirrors"] = game.mirrorUrls;
    content["bundles"] = json::array();
    std::vector<std::string> changes;
    // Every file is checked the way the client reads it before anything reaches the tree; bundles
    // are made in the staging folder meanwhile, one at a time, keeping only the text the check reads.
    std::vector<vorpack::ContentFile> checked;
    // `checked` holds pointers to these strings until CheckContent has run. A deque does not move
    // its elements when it grows at the end; a vector would, and would leave the pointers
    // dangling.
    std::deque<std::string> checkedText;
    for (const GameBundle& b : game.bundles) {
        const fs::path file = bundleDir / b.name;
        std::vector<std::string> shown;
        auto entries = BundleEntries(game, b, stage.path, shown);
        if (b.name == "lua") CheckStartupScripts(game, entries);
        for (std::size_t k = 0; k < entries.size(); ++k) {
            // The text is copied now because the entries are moved into the writer below. Entries
            // that are not checked by content are listed with a null pointer, so their names still
            // take part.
            const std::string* text = nullptr;
            if (vorpack::IsCheckedContent(entries[k].first))
                text = &checkedText.emplace_back(entries[k].second);
            checked.push_back({entries[k].first, shown[k], text});
        }
        eng::BundleWriter::Result written = eng::BundleWriter::WriteEntries(std::move(entries), file);
        if (!written) throw PublishError(fmt::format("bundle \"{0}\": {1}", b.name, written.error));
        const std::string bytes = vorpack::ReadWholeFile(file);
        // The digest is taken from the finished bundle file, before any zipping, so changing only
        // "zip" does not raise the bundle's version.
        const std::string md5 =
            ManifestBuilder::Md5Hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        auto previous = old.bundles.find(b.name);
        // A bundle at version 4 stays at 4 when its digest is the same and becomes 5 when it
        // differs; one the old manifest does not list starts at 1.
        int ver = 1;
        if (previous != old.bundles.end())
            ver = previous->second.md5 == md5 ? previous->second.ver : previous->second.ver + 1;
        if (previous == old.bundles.end())
            changes.push_back(fmt::format("  {0}: new -> {1}, {2}", b.name, ver, SizeText(bytes.size())));
        else if (ver != previous->second.ver)
            changes.push_back(fmt::format("  {0}: {1} -> {2}, {3}", b.name, previous->second.ver, ver,
                                          SizeText(bytes.size())));
        // `ver` and "builtinVer" are separate: without a value in game.json the application is
        // taken to ship the version published now.
        content["bundles"].push_back({{"name", b.name},
                                      {"type", b.type},
                                      {"pack", b.pack},
                                      {"zip", b.zip},
                                      {"ver", ver},
                                      {"lday", b.lday},
                                      {"builtin", b.builtin},
                                      {"builtinVer", b.builtinVer >= 0 ? b.builtinVer : ver}});
    }
    {
        // The check sees the entries of all bundles in one call, together with the paths of the
        // built-in resources, and comes before the first write to either output folder.
        std::vector<std::string> builtIn;
        for (const auto& [resource, source] : game.resources) builtIn.push_back(resource);
        app::RegisterTypes();
        vorpack::CheckContent(checked, builtIn);
    }

    // The manifest keeps its version when its bytes would not change, and takes the next otherwise.
    auto build = [&](int rootVer) {
        // This can run twice in one publish. Each run writes the content file anew and clears
        // "out", so no output of the first run can be picked up by the plan below.
        content["ver"] = rootVer;
        WriteText(stage.path / "content.json", content.dump(2));
        std::error_code ec;
        fs::remove_all(stage.path / "out", ec);
        ManifestBuilder::Options mo;
        mo.content = stage.path / "content.json";
        mo.bundleDir = bundleDir;
        mo.remoteOut = stage.path / "out/version.xml";
        mo.builtinDir = stage.path / "out/app/StreamingAssets";
        mo.keyFile = options.key;
        // The public key is written only for a signed build and is read back further down for
        // settings.json.
        if (!options.key.empty()) mo.publicKeyOut = stage.path / "out/public.key";
        ManifestBuilder::Result r = ManifestBuilder::Build(mo);
        if (!r) throw PublishError(r.error);
    };
    // Clients refuse a manifest past its expiry, so a server replaying an old one cannot hold
    // back updates for ever. An unchanged game keeps its expiry until half of it has run out.
    const int expiryDays = Field<int>(game.description, "manifest_expiry_days", 30, game.file.string());
    if (expiryDays < 0)
        throw PublishError(
            fmt::format("{0}: manifest_expiry_days: {1} is below 0", game.file.string(), expiryDays));
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // With 0 days the text stays empty and no "expires" is put into the content at all.
    const std::string freshExpiry =
        expiryDays > 0 ? VersionManifest::FormatUtcTime(now + std::int64_t(expiryDays) * 86400) : "";
    const auto oldExpiry = VersionManifest::ParseUtcTime(old.expires);
    // With 30 days, the old expiry is kept while more than 15 days (1296000 seconds) and at most
    // 30 days (2592000 seconds) remain. The upper limit matters when the setting is lowered: an
    // expiry 50 days ahead, left from a setting of 60, is replaced.
    const bool keepExpiry = expiryDays > 0 && oldExpiry &&
                            *oldExpiry - now > std::int64_t(expiryDays) * 43200 &&
                            *oldExpiry - now <= std::int64_t(expiryDays) * 86400;
    if (expiryDays > 0) content["expires"] = keepExpiry ? old.expires : freshExpiry;
    // The first build is a trial under the old version number. If the tree is at 7 and the bytes
    // match, 7 stays; if they differ, the manifest is built again as 8. A new tree is built once,
    // as 1.
    int rootVer = old.present ? old.ver : 1;
    build(rootVer);
    const bool manifestChanged =
        !old.present || vorpack::ReadWholeFile(stage.path / "out/version.xml") != old.bytes;
    if (old.present && manifestChanged) {
        // A manifest that changes anyway gets the full term, even if the old expiry could have
        // been kept.
        if (expiryDays > 0) content["expires"] = freshExpiry;
        build(++rootVer);
    }

    // Bundles and zone lists first, then the signature, the manifest last, each replaced whole by a
    // rename: a client launching meanwhile sees the old manifest with the files it vouches for, or
    // the new one with every file it names already in place.
    std::vector<Planned> plan;
    for (const GameBundle& b : game.bundles) {
        fs::path staged = bundleDir / b.name;
        std::string served = b.name;
        // The archive is expected beside the plain bundle in the folder the manifest builder was
        // given. Only the archive is served, under the bundle's name plus ".zip".
        if (b.zip > 0) {
            staged += ".zip";
            served += ".zip";
        }
        // Every mirror gets its own full copy of the bundle.
        for (const std::string& mirror : game.mirrorPaths)
            plan.push_back({TreePath(out, mirror) / served, staged});
    }
    if (!game.zones.empty()) {
        WriteText(stage.path / "zone.lua", game.zones);
        plan.push_back({TreePath(out, ServerLayout::kZonePath), stage.path / "zone.lua"});
        plan.push_back({TreePath(out, ServerLayout::kZoneGatPath), stage.path / "zone.lua"});
        // The zone list runs as code in the client: signed like the manifest.
        if (!options.key.empty()) {
            std::string key = vorpack::ReadWholeFile(options.key);
            std::string signature, publicKey, error;
            // The signature covers exactly the bytes written to zone.lua above. Anything that
            // alters that file after this point would make the signature fail.
            bool signedOk = ManifestBuilder::SignEd25519(
                key, {reinterpret_cast<const std::uint8_t*>(game.zones.data()), game.zones.size()}, signature,
                publicKey, error);
            std::fill(key.begin(), key.end(), '\0');
            if (!signedOk) throw PublishError(options.key + ": " + error);
            WriteText(stage.path / "zone.lua.sig", signature);
            // Both paths serve the same script, so one signature fits both. The += appends the
            // suffix to the file name, where / would start a new path piece.
            for (std::string_view zonePath : {ServerLayout::kZonePath, ServerLayout::kZoneGatPath}) {
                fs::path sig = TreePath(out, zonePath);
                sig += ServerLayout::kSignatureSuffix;
                plan.push_back({sig, stage.path / "zone.lua.sig"});
            }
        }
    }
    // The layout below "out/app" is carried over as it is: "out/app/StreamingAssets/x" goes to
    // "StreamingAssets/x" in the application folder.
    for (const auto& entry : fs::recursive_directory_iterator(stage.path / "out/app"))
        if (entry.is_regular_file())
            plan.push_back({appOut / fs::relative(entry.path(), stage.path / "out/app"), entry.path()});
    for (const auto& [resource, source] : game.resources)
        plan.push_back({appOut / "Resources" / resource, source});
    // The application is given the public half of the key that signed this build, so the manifest
    // and settings.json belong together.
    if (!options.key.empty()) {
        std::string publicKey = vorpack::ReadWholeFile(stage.path / "out/public.key");
        WriteText(stage.path / "settings.json", json{{"manifest_public_key", publicKey}}.dump(2) + "\n");
        plan.push_back({appOut / "settings.json", stage.path / "settings.json"});
    }

    if (!options.key.empty()) {
        fs::path sig = remotePath;
        sig += ServerLayout::kSignatureSuffix;
        plan.push_back({sig, stage.path / "out/version.xml.sig"});
    }
    plan.push_back({remotePath, stage.path / "out/version.xml"});

    std::size_t written = 0;
    // Files are written in the order they were planned, so the order of the push_back calls above
    // is what keeps the manifest last.
    for (const Planned& p : plan) {
        if (SameBytes(p.target, p.staged)) continue;
        // Counted before the dry run turns back, so that a dry run can report how many files would
        // change.
        ++written;
        if (options.dryRun) continue;
        fs::create_directories(p.target.parent_path());
        vorpack::WriteWholeFile(p.target, vorpack::ReadWholeFile(p.staged));
    }

    const char* mode = options.dryRun ? " (dry run: nothing written)" : "";
    // Both conditions are needed: with no bundle changed there can still be files to write, such
    // as a bundle deleted from a mirror folder or an application folder that does not exist yet.
    if (changes.empty() && written == 0) {
        std::printf("%s: nothing changed, manifest version %d%s\n", out.string().c_str(), rootVer, mode);
        return;
    }
    for (const std::string& line : changes) std::printf("%s\n", line.c_str());
    if (!old.present)
        std::printf("manifest version %d (new tree)\n", rootVer);
    else if (manifestChanged)
        std::printf("manifest version %d -> %d\n", old.ver, rootVer);
    std::printf("%s: %zu files %s, application folder %s%s\n", out.string().c_str(), written,
                options.dryRun ? "would change" : "written", appOut.string().c_str(), mode);
}

}  // namespace

// CLI11 keeps references to the option fields and fills them after this function has returned. The
// callback's copy of the shared pointer keeps them alive until then.
void AddPublishCommand(CLI::App& app) {
    auto options = std::make_shared<PublishOptions>();
    CLI::App* command =
        app.add_subcommand("publish", "build a game folder into an update tree and a built-in folder");
    command->add_option("GAME_DIR", options->game, "game folder holding game.json")
        ->required()
        ->check(CLI::ExistingDirectory);
    command->add_option("--out", options->out, "update tree to write (the web server's root)")->required();
    command->add_option("--app-out", options->appOut,
                        "application folder to write (default: \"app\" beside --out)");
    command
        ->add_option("--key", options->key,
                     "Ed25519 private key file that signs the manifest (vorpack keygen)")
        ->check(CLI::ExistingFile);
    command->add_option(
        "--base-url", options->baseUrls,
        "http(s) base URL put in front of each mirror path (one per mirror; the last one repeats)");
    command->add_flag("--dry-run", options->dryRun, "print what would change without writing");
    // The failure is printed here, with the command's name, and then turned into CLI11's
    // RuntimeError, which carries the exit code 1.
    command->callback([options] {
        try {
            RunPublish(*options);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vorpack publish: %s\n", e.what());
            throw CLI::RuntimeError(1);
        }
    });
}

// Makes a key or shows the public half of one that exists. Running it again on the same file
// therefore prints the same public key and leaves the file alone.
void AddKeygenCommand(CLI::App& app) {
    auto file = std::make_shared<std::string>();
    CLI::App* command = app.add_subcommand("keygen", "make an Ed25519 private key for signing manifests");
    command
        ->add_option("KEY_FILE", *file, "key file to write (64 hexadecimal digits); an existing one is kept")
        ->required();
    command->callback([file] {
        std::error_code ec;
        std::string signature, publicKey, error;
        if (fs::exists(*file, ec)) {
            // A key already there is the game's identity: keep it, so the shipped public key stays valid.
            std::string key;
            try {
                key = vorpack::ReadWholeFile(*file);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "vorpack keygen: %s\n", e.what());
                throw CLI::RuntimeError(1);
            }
            // Nothing needs signing here: the empty message is a way to obtain the public key, and
            // the signature is dropped. The call also reports a file that does not hold a usable
            // key.
            if (!ManifestBuilder::SignEd25519(key, {}, signature, publicKey, error)) {
                std::fprintf(stderr, "vorpack keygen: %s: %s\n", file->c_str(), error.c_str());
                throw CLI::RuntimeError(1);
            }
            std::printf("%s kept; its public key (manifest_public_key): %s\n", file->c_str(),
                        publicKey.c_str());
            return;
        }
        std::random_device random;
        std::string hex;
        // Each round keeps the low 8 bits of a random number and writes them as two digits, 64 in
        // all. The padding matters: a value of 10 has to appear as "0a", or the key would come out
        // short.
        for (int i = 0; i < 32; ++i) hex += fmt::format("{0:02x}", random() & 0xff);
        ManifestBuilder::SignEd25519(hex, {}, signature, publicKey, error);
        // A bare file name has no parent folder, so there is nothing to create.
        if (fs::path(*file).has_parent_path()) fs::create_directories(fs::path(*file).parent_path());
        vorpack::WriteWholeFile(*file, hex + "\n");
        fs::permissions(*file, fs::perms::owner_read | fs::perms::owner_write, ec);
        std::printf("%s written; its public key (manifest_public_key): %s\n", file->c_str(),
                    publicKey.c_str());
    });
}
