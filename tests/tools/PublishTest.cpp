// vorpack publish: a game folder in, a static update tree and a built-in folder out.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <pugixml.hpp>

#include "SampleGame.hpp"
#include "src/resources/ServerLayout.hpp"
#include "src/resources/VersionManifest.hpp"

namespace {

using tools_test::ReadFile;
using tools_test::SampleGame;

// The attributes of one bundle in a manifest. -1 means that the attribute is absent, which keeps
// it apart from a written 0. Looking up a bundle that is not listed through operator[] also gives
// -1 throughout, so a check against a real value fails.
struct Entry {
    int ver = -1;
    int zip = -1;
    int pack = -1;
};

// Maps each bundle's name to its numbers; of two entries with one name the later would win, so the
// size of the map counts distinct names. The parse result is not examined: text without a root
// gives an empty map and a root version of -1, which the callers' checks turn into failures.
std::map<std::string, Entry> Entries(const std::string& xml, int* rootVer = nullptr) {
    pugi::xml_document doc;
    doc.load_string(xml.c_str());
    if (rootVer) *rootVer = doc.child("root").attribute("ver").as_int(-1);
    std::map<std::string, Entry> out;
    for (auto node : doc.child("root").children("file"))
        out[node.attribute("name").value()] = {node.attribute("ver").as_int(-1),
                                               node.attribute("zip").as_int(-1),
                                               node.attribute("pack").as_int(-1)};
    return out;
}

// Publishes once into an empty place and then reads the results from disk as a client would get
// them, from the manifest to the bundles, the zone lists, the signatures and the application
// folder.
TEST(Publish, TheSampleGameBecomesATreeAStaticServerServesAsItIs) {
    SampleGame game;
    auto result = game.Publish();
    ASSERT_EQ(result.code, 0) << result.err;
    const std::string xml = ReadFile(game.Served(ServerLayout::kVersionPath));
    int rootVer = 0;
    auto entries = Entries(xml, &rootVer);
    EXPECT_EQ(rootVer, 1);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries["pb"].ver, 1);
    EXPECT_EQ(entries["lua"].zip, 1);
    // Mirrors are paths on the serving host, each ending in '/', the bundles beside them.
    pugi::xml_document doc;
    doc.load_string(xml.c_str());
    EXPECT_STREQ(doc.child("root").attribute("url").value(), "/cdn/a/");
    // The game description writes this mirror as "/cdn/b"; the publish adds the closing slash, so
    // a bundle's name can be appended directly.
    EXPECT_STREQ(doc.child("root").attribute("url2").value(), "/cdn/b/");
    // Each mirror holds a full copy of the bundles, so a client can fetch everything from any one
    // of them.
    for (const char* file :
         {"cdn/a/pb", "cdn/a/lua.zip", "cdn/a/art", "cdn/b/pb", "cdn/b/lua.zip", "cdn/b/art"})
        EXPECT_TRUE(std::filesystem::is_regular_file(game.server() / file)) << file;
    EXPECT_FALSE(std::filesystem::exists(game.server() / "cdn/a/lua")) << "the client only fetches lua.zip";
    // The zone list the client and scripts read.
    EXPECT_EQ(ReadFile(game.Served(ServerLayout::kZonePath)),
              "return {\n  { name = \"sample\", ip = \"127.0.0.1\", port = 9100 },\n}\n");
    // Signed with the key; the application carries the public key and the built-in bundle.
    std::string error;
    // A signature lies beside its file under the same path with ".sig" added. It covers the exact
    // bytes served, so the text is verified as read, without parsing it first.
    const std::string sig = ReadFile(game.Served(std::string(ServerLayout::kVersionPath) + ".sig"));
    ASSERT_EQ(game.publicKey.size(), 64u);
    EXPECT_TRUE(ManifestSignature::Verify(xml, sig, game.publicKey, error)) << error;
    // The zone lists run as code in the client: signed the same way.
    for (std::string_view path : {ServerLayout::kZonePath, ServerLayout::kZoneGatPath}) {
        const std::string zone = ReadFile(game.Served(path));
        const std::string zoneSig = ReadFile(game.Served(std::string(path) + ".sig"));
        EXPECT_TRUE(ManifestSignature::Verify(zone, zoneSig, game.publicKey, error)) << path << ": " << error;
    }
    // The settings must hold the same key that verified the signatures above, or the client would
    // refuse this tree.
    EXPECT_NE(ReadFile(game.app() / "settings.json").find(game.publicKey), std::string::npos);
    // Only art is marked built-in in the sample game, so the application's own manifest lists it
    // alone; lua and pb have to be downloaded.
    auto builtin = Entries(ReadFile(game.app() / "StreamingAssets/version.xml"));
    ASSERT_EQ(builtin.size(), 1u);
    EXPECT_EQ(builtin["art"].ver, 1);
    const std::string abcode = ReadFile(game.app() / "StreamingAssets/abcode.txt");
    // Searching backwards from position 0 can match only there, so this asks whether the text
    // starts with "art,".
    ASSERT_EQ(abcode.rfind("art,", 0), 0u) << abcode;
    // After the four characters of "art," come the 16 characters of the name under which the
    // bundle's file is stored.
    EXPECT_TRUE(std::filesystem::is_regular_file(game.app() / "StreamingAssets" / abcode.substr(4, 16)));
}

TEST(Publish, PublishingTwiceWithNothingChangedChangesNothing) {
    SampleGame game;
    ASSERT_EQ(game.Publish().code, 0);
    // Taken after the first publish, so that the comparison covers only what the second one does
    // to the files.
    const auto before = game.Snapshot();
    auto again = game.Publish();
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find("nothing changed"), std::string::npos) << again.out;
    EXPECT_EQ(game.Snapshot(), before);
}

// Alters the sources of lua and pb and leaves art alone, then publishes twice, first as a dry run
// and then for real, to compare what is announced with what is written.
TEST(Publish, ChangedBundlesTakeTheNextVersionByThemselves) {
    SampleGame game;
    ASSERT_EQ(game.Publish().code, 0);
    game.Write("lua/Greeting.lua",
               "Greeting = {}\nfunction Greeting.Text() return \"scripts version 2\" end\n");
    // The three header records stay as they were and only the data row differs, so the change is
    // one of content, not of the table's shape.
    game.Write("tables/skill.csv",
               "ID,Name,AttackAnimation\r\nid,name,animation\r\nint,string,string\r\n1,Thrust,pg2\r\n");

    const auto before = game.Snapshot();
    auto dry = game.Publish({"--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_EQ(game.Snapshot(), before) << "a dry run writes nothing";
    for (auto* out : {&dry.out}) {
        EXPECT_NE(out->find("lua: 1 -> 2"), std::string::npos) << *out;
        EXPECT_NE(out->find("pb: 1 -> 2"), std::string::npos) << *out;
        // A bundle that keeps its version is not mentioned in the output at all.
        EXPECT_EQ(out->find("art:"), std::string::npos) << *out;
    }

    auto real = game.Publish();
    EXPECT_EQ(real.code, 0) << real.err;
    // The dry run used up no version number: the real run announces the same step from 1 to 2, not
    // from 2 to 3.
    EXPECT_NE(real.out.find("lua: 1 -> 2"), std::string::npos) << real.out;
    EXPECT_NE(real.out.find("manifest version 1 -> 2"), std::string::npos) << real.out;
    int rootVer = 0;
    auto entries = Entries(ReadFile(game.Served(ServerLayout::kVersionPath)), &rootVer);
    EXPECT_EQ(rootVer, 2);
    EXPECT_EQ(entries["lua"].ver, 2);
    EXPECT_EQ(entries["pb"].ver, 2);
    // Versions belong to single bundles: the manifest as a whole moves to 2 while art stays at 1.
    EXPECT_EQ(entries["art"].ver, 1);
    // The unchanged bundle's file was not even rewritten.
    const std::string art = (game.server() / "cdn/a/art").string();
    EXPECT_EQ(game.Snapshot().at(art), before.at(art));
}

TEST(Publish, PacksNumberTheirBundles) {
    SampleGame game;
    std::string json = ReadFile(game.game() / "game.json");
    // The last '}' in the file closes the outer object. It is replaced by the new key and a new
    // '}', which adds a setting without parsing the file.
    json.replace(json.rfind('}'), 1, ", \"packs\": [{\"pack\": 2, \"bundles\": [\"art\"], \"lday\": 7}]}");
    game.Write("game.json", json);
    auto result = game.Publish();
    ASSERT_EQ(result.code, 0) << result.err;
    const std::string xml = ReadFile(game.Served(ServerLayout::kVersionPath));
    EXPECT_EQ(Entries(xml)["art"].pack, 2);
    // A bundle that belongs to no pack carries a written 0; a missing attribute would read as -1
    // and fail here.
    EXPECT_EQ(Entries(xml)["lua"].pack, 0);
    EXPECT_NE(xml.find("name=\"art\" pack=\"2\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("lday=\"7\""), std::string::npos) << xml;
}

// The manifest expires after the game's number of days (30 when it names none; 0: never), and
// an unchanged game republished keeps the expiry it has.
TEST(Publish, TheManifestCarriesAnExpiryDaysAhead) {
    struct Case {
        // Raw JSON put in before the closing brace of the file, which is why it begins with a
        // comma. The empty text leaves the description as it was and so tests the default.
        const char* setting;  // added to game.json
        long long days;       // -1: no expiry
    };
    const Case cases[] = {
        {"", 30}, {", \"manifest_expiry_days\": 3", 3}, {", \"manifest_expiry_days\": 0", -1}};
    for (const Case& c : cases) {
        SampleGame game;
        std::string json = ReadFile(game.game() / "game.json");
        json.replace(json.rfind('}'), 1, std::string(c.setting) + "}");
        game.Write("game.json", json);
        // The clock is read on both sides of the publish, because the moment the tool takes as its
        // start lies somewhere between the two readings.
        const auto before = std::chrono::system_clock::now();
        auto result = game.Publish();
        ASSERT_EQ(result.code, 0) << result.err;
        const auto after = std::chrono::system_clock::now();
        pugi::xml_document doc;
        doc.load_string(ReadFile(game.Served(ServerLayout::kVersionPath)).c_str());
        // An attribute that is absent reads as an empty string, which is what a manifest that
        // never expires must give.
        const std::string expires = doc.child("root").attribute("expires").value();
        if (c.days < 0) {
            EXPECT_EQ(expires, "") << c.setting;
            continue;
        }
        auto at = VersionManifest::ParseUtcTime(expires);
        ASSERT_TRUE(at) << expires;
        auto seconds = [](auto t) {
            return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
        };
        // With a setting of 3 days the expiry must lie at least 3 * 86400 = 259200 seconds after
        // the first reading. The upper bound below allows one second more for times cut or rounded
        // to whole seconds.
        EXPECT_GE(*at, seconds(before) + c.days * 86400) << c.setting;
        EXPECT_LE(*at, seconds(after) + c.days * 86400 + 1) << c.setting;
        // The expiry is reckoned from the time of publishing, so it must not count as a change by
        // itself, or no second run could report that nothing changed.
        auto again = game.Publish();
        EXPECT_NE(again.out.find("nothing changed"), std::string::npos) << again.out;
    }
    SampleGame game;
    std::string json = ReadFile(game.game() / "game.json");
    // A negative number in the game's own file, unlike the -1 in the cases above, which only marks
    // that no expiry is expected. It is refused by the name of the setting.
    json.replace(json.rfind('}'), 1, ", \"manifest_expiry_days\": -1}");
    game.Write("game.json", json);
    auto refused = game.Publish();
    EXPECT_NE(refused.code, 0);
    EXPECT_NE(refused.err.find("manifest_expiry_days"), std::string::npos) << refused.err;
}

// One fault to plant: the first occurrence of `from` in the file is replaced by `to`, so `from`
// must match the sample game's text to the letter, with its spaces and line ends.
struct Refusal {
    const char* what;
    std::string from, to;              // a change to game.json (or, with file, to that file)
    std::vector<std::string> reasons;  // parts of the message: the file and the field
    const char* file = "game.json";
};

// Every case starts from a fresh, sound sample game and plants one fault. The publish must stop
// with code 1, name the place, and leave no server folder behind.
TEST(Publish, RefusesWhatTheClientWouldFailOnLater) {
    const Refusal cases[] = {
        {"mirror that cannot be joined",
         "\"/cdn/b\"",
         "\"cdn/b\"",
         {"game.json", "mirrors[1]", "cannot be joined"}},
        {"mirror with a query", "\"/cdn/b\"", "\"/cdn/b?x=1\"", {"mirrors[1]"}},
        {"four mirrors", "\"/cdn/b\"", "\"/cdn/b\", \"/c/\", \"/d/\"", {"mirrors", "one to three"}},
        {"bundle name the client refuses",
         "\"name\": \"art\"",
         "\"name\": \"../art\"",
         {"game.json", "bundles[2].name"}},
        {"bundle name with a space", "\"name\": \"art\"", "\"name\": \"my art\"", {"bundles[2].name"}},
        {"bundle listed twice", "\"name\": \"art\"", "\"name\": \"lua\"", {"bundles[2].name", "twice"}},
        {"pack without bundles",
         "\"bundles\": [",
         "\"packs\": [{\"pack\": 3, \"bundles\": []}], \"bundles\": [",
         {"game.json", "packs[0].bundles", "pack 3 has no bundles"}},
        {"pack of an unknown bundle",
         "\"bundles\": [",
         "\"packs\": [{\"pack\": 3, \"bundles\": [\"nope\"]}], \"bundles\": [",
         {"packs[0].bundles", "nope"}},
        {"start-up bundle in a pack",
         "\"bundles\": [",
         "\"packs\": [{\"pack\": 3, \"bundles\": [\"lua\"]}], \"bundles\": [",
         {"packs[0].bundles", "start-up"}},
        {"no script bundle",
         "{\"name\": \"lua\", \"type\": \"lua\", \"from\": [\"lua\"], \"zip\": 1},",
         "",
         {"game.json", "\"lua\" is missing"}},
        {"unknown key", "\"mirrors\"", "\"mirror\"", {"game.json", "unknown key \"mirror\"", "\"mirrors\""}},
        {"unknown bundle key",
         "\"from\": [\"art\"]",
         "\"form\": [\"art\"]",
         {"bundles[2]", "unknown key \"form\"", "\"from\""}},
        {"missing source folder", "\"from\": [\"art\"]", "\"from\": [\"arts\"]", {"bundles[2].from", "arts"}},
        {"zone without a port", "\"port\": 9100", "\"port\": 0", {"zones[0].port"}},
        {"missing start-up table",
         "{\"name\": \"AnimationEventSet\"",
         "{\"name\": \"Animations\"",
         {"tables.json", "start-up table \"AnimationEventSet\""},
         "tables/tables.json"},
        {"table source with a misspelt key",
         "\"sources\": [\"skill.csv\"]",
         "\"sorces\": [\"skill.csv\"]",
         {"tables.json", "unknown key \"sorces\""},
         "tables/tables.json"},
        {"table without header records",
         "ID,Name,AttackAnimation\r\nid,name,animation\r\nint,string,string\r\n1,Slash,pg1\r\n",
         "1,Slash,pg1\r\n",
         {"skill.csv", "header records"},
         "tables/skill.csv"},
    };
    for (const Refusal& c : cases) {
        SampleGame game;
        std::string text = ReadFile(game.game() / c.file);
        auto at = text.find(c.from);
        // Should the sample game's text change so that the fault can no longer be planted, the
        // test stops here and names the case, instead of publishing a sound game and reporting a
        // puzzling success.
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, c.from.size(), c.to);
        game.Write(c.file, text);
        auto result = game.Publish();
        EXPECT_EQ(result.code, 1) << c.what << "\n" << result.out;
        for (const std::string& reason : c.reasons)
            EXPECT_NE(result.err.find(reason), std::string::npos) << c.what << ": " << result.err;
        // This game was never published before, so even an empty server folder would mean that
        // writing began before the checks were done.
        EXPECT_FALSE(std::filesystem::exists(game.server())) << c.what << ": nothing is written";
    }
    {
        // Hand-written JSON that does not parse: the line and column of the fault.
        SampleGame game;
        std::string text = ReadFile(game.game() / "game.json");
        // 16 is the length of the text searched for, up to and including its brace.
        text.replace(text.find("\"builtin\": true}"), 16, "\"builtin\": true},");  // a trailing comma
        game.Write("game.json", text);
        auto result = game.Publish();
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find("game.json: line 9, column 3: "), std::string::npos) << result.err;
        // The fault must be reported by its position, not as a file of the wrong kind.
        EXPECT_EQ(result.err.find("not a JSON object"), std::string::npos) << result.err;
    }
    // The start-up scripts.
    SampleGame game;
    // Removed from an otherwise complete game, so the missing start-up script is the only thing
    // left to complain about.
    std::filesystem::remove(game.game() / "lua/SceneManager.lua");
    auto result = game.Publish();
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("SceneManager.lua"), std::string::npos) << result.err;
}

// Every script, template, scene and controller is read as the client will read it, against the
// component types and fields the client registers; a fault names its file and the nearest name.
TEST(Publish, RefusesContentTheClientWouldFailOn) {
    // A file to add to the sample game and the parts its message must contain. The text is a C
    // string and ends at its first zero byte, so the binary script must be recognised from the few
    // bytes before that.
    struct Case {
        const char* file;
        const char* text;
        std::vector<std::string> reasons;
    };
    const Case cases[] = {
        {"lua/Broken.lua", "local a = 1\nx = = 1\n", {"lua/Broken.lua:2: ", "unexpected symbol"}},
        {"lua/Binary.lua", "\x1bLJ\x02\x00", {"lua/Binary.lua", "binary"}},
        {"art/typo.prefab",
         R"({"name": "T", "components": [{"type": "MeshRendrer"}]})",
         {"art/typo.prefab: the root.components[0]: \"MeshRendrer\" is not a component type",
          "(did you mean \"MeshRenderer\"?)"}},
        {"art/label.prefab",
         R"({"name": "L", "children": [{"name": "Text", "components": [{"type": "UILabel", "fontsize": 20}]}]})",
         {"art/label.prefab", "unknown key \"fontsize\" in the root.children[0].components[0]",
          "(did you mean \"fontSize\"?)"}},
        {"art/box.prefab",
         R"({"name": "B", "components": [{"type": "MeshRenderer", "mesh": "Bx"}]})",
         {"art/box.prefab: the root.components[0]: MeshRenderer.mesh \"Bx\" is neither a built-in shape",
          "(did you mean \"Box\"?)"}},
        {"art/ground.prefab",
         R"({"name": "G", "components": [{"type": "MeshCollider", "mesh": "Plnae"}]})",
         {"art/ground.prefab: the root.components[0]: MeshCollider.mesh: no mesh \"Plnae\""}},
        {"art/level.scene",
         R"({"name": "Level", "terrain": "Plane"})",
         {"art/level.scene: \"terrain\" is text, not an object"}},
        {"art/level.scene",
         R"({"name": "Level", "ground": {}})",
         {"art/level.scene: unknown key \"ground\""}},
        {"art/level.scene",
         R"({"name": "Level", "navmesh": "arena"})",
         {"art/level.scene: \"navmesh\" \"arena\" is no .navmesh of the game"}},
        {"art/level.scene",
         R"({"name": "Level", "roots": [{"name": "A", "components": [{"type": "BoxColider"}]}]})",
         {"roots[0].components[0]: \"BoxColider\" is not a component type (did you mean \"BoxCollider\"?)"}},
        {"art/hero.controller",
         R"({"layer": []})",
         {"art/hero.controller: unknown key \"layer\" (did you mean \"layers\"?)"}},
        {"art/comma.prefab", "{\"name\": \"C\",\n}", {"art/comma.prefab: line 2, column 1: "}},
    };
    for (const Case& c : cases) {
        // Several cases write the same file name; a new game for each keeps one fault from hiding
        // or joining another.
        SampleGame game;
        game.Write(c.file, c.text);
        auto result = game.Publish();
        EXPECT_EQ(result.code, 1) << c.file << " " << c.text << "\n" << result.out;
        for (const std::string& reason : c.reasons)
            EXPECT_NE(result.err.find(reason), std::string::npos) << c.text << ": " << result.err;
        EXPECT_FALSE(std::filesystem::exists(game.server())) << c.file << ": nothing is written";
    }
    // What the client reads well passes: a shape by name in any case, a mesh of the game, a scene
    // on its navmesh with a ground collider.
    SampleGame game;
    // Referred to as "rock" in the template below: the name of a mesh leaves out its extension.
    game.Write("art/rock.mesh",
               R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "triangles": [[0, 1, 2]]})");
    // "cube" is written in small letters on purpose, and it sits on a child, so the check has to
    // go down the tree and ignore case for built-in shapes.
    game.Write("art/rocks.prefab", R"({"name": "R", "components": [{"type": "MeshRenderer", "mesh": "rock"}],
        "children": [{"name": "C", "components": [{"type": "MeshRenderer", "mesh": "cube"}]}]})");
    // A flat square from -5 to 5 on X and Z, split into two triangles that share the corners 0 and
    // 2.
    game.Write("nav/ground.json", R"({"vertices": [[-5, 0, -5], [5, 0, -5], [5, 0, 5], [-5, 0, 5]],
        "triangles": [[0, 2, 1], [0, 3, 2]]})");
    std::string text = ReadFile(game.game() / "game.json");
    // The bundle's closing brace is replaced by one more key and a new brace, so the navmesh
    // becomes part of this bundle. It is built from the JSON above under the name
    // "ground.navmesh".
    text.replace(text.find("\"builtin\": true}"), 16,
                 "\"builtin\": true, \"navmesh\": {\"ground.navmesh\": \"nav/ground.json\"}}");
    game.Write("game.json", text);
    // "ground" finds the navmesh just added. The refused scene above asked for "arena", which no
    // bundle builds.
    game.Write("art/level.scene", R"({"name": "Level", "navmesh": "ground",
        "terrain": {"name": "Ground", "components": [{"type": "MeshCollider", "mesh": "Plane"}]}})");
    auto result = game.Publish();
    EXPECT_EQ(result.code, 0) << result.err;
}

// A client launching while a publish runs must never see a manifest whose bundles are not there
// yet: the files of the tree are renamed into place bundles and zone lists first, then the
// signature, the manifest last. Watched with inotify while a second publish replaces the first.
TEST(Publish, TheManifestIsReplacedLastAndItsSignatureJustBefore) {
    SampleGame game;
    // The first publish creates the folders; they have to exist before they can be watched.
    ASSERT_EQ(game.Publish().code, 0);
    game.Write("lua/Greeting.lua",
               "Greeting = {}\nfunction Greeting.Text() return \"scripts version 2\" end\n");
    std::string text = ReadFile(game.game() / "game.json");
    // 12 is the length of the text replaced. The new port alters only the zone list, so the second
    // publish has to put that in place besides the scripts.
    text.replace(text.find("\"port\": 9100"), 12, "\"port\": 9101");  // the zone list changes too

    game.Write("game.json", text);
    // Non-blocking, so that reading an empty queue returns at once and ends the loop below;
    // otherwise the test would wait for ever after the last event.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    std::map<int, std::filesystem::path> folders;
    // A watch covers one folder and not those below it, so each gets its own. An event carries
    // only the watch's number and a file name, and this map turns the number back into a folder.
    for (const auto& e : std::filesystem::recursive_directory_iterator(game.server()))
        if (e.is_directory()) folders[inotify_add_watch(watch, e.path().c_str(), IN_MOVED_TO)] = e.path();
    // The iterator yields what is inside the server folder but not the folder itself, so it is
    // added separately.
    folders[inotify_add_watch(watch, game.server().c_str(), IN_MOVED_TO)] = game.server();
    auto result = game.Publish();
    ASSERT_EQ(result.code, 0) << result.err;

    std::vector<std::string> renamed;  // tree paths in the order they were put in place
    alignas(inotify_event) char buffer[65536];
    // The kernel queued the events while the publish ran and hands them out in order, so reading
    // them afterwards still shows the sequence of the renames.
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->len > 0)
                renamed.push_back(std::filesystem::relative(folders[event->wd] / event->name, game.server())
                                      .generic_string());
            // Events differ in length: a fixed head, then `len` bytes for the name with its
            // padding. Stepping by the head alone would land in the middle of a name.
            p += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    // Gives the position of a path's first rename, or -1 if it was never renamed into place.
    auto at = [&](const std::string& path) {
        auto it = std::find(renamed.begin(), renamed.end(), path);
        return it == renamed.end() ? -1 : static_cast<int>(it - renamed.begin());
    };
    // The layout's paths start with '/', while those collected are relative to the server folder,
    // so the first character is dropped.
    const std::string manifest = std::string(ServerLayout::kVersionPath).substr(1);
    const int manifestAt = at(manifest), signatureAt = at(manifest + ".sig");
    ASSERT_GE(manifestAt, 0) << ::testing::PrintToString(renamed);
    EXPECT_EQ(manifestAt, static_cast<int>(renamed.size()) - 1) << ::testing::PrintToString(renamed);
    // Directly before, with nothing in between: this keeps the time in which a new signature
    // stands beside the old manifest as short as the order of renames allows.
    EXPECT_EQ(signatureAt, manifestAt - 1) << ::testing::PrintToString(renamed);
    for (const std::string& payload : {std::string("cdn/a/lua.zip"), std::string("cdn/b/lua.zip"),
                                       std::string(ServerLayout::kZonePath).substr(1)}) {
        // Checked before the order, because a file that was never renamed gives -1, and that would
        // pass as earlier than the signature.
        EXPECT_GE(at(payload), 0) << payload << " " << ::testing::PrintToString(renamed);
        EXPECT_LT(at(payload), signatureAt) << payload;
    }
}

}  // namespace
