/*
 * Lets the client play against a development server inside its own process. Start checks the
 * published demo content, launches the server, writes a signed zone list naming this run's game
 * port into a private folder, and rewrites the ClientOptions to point at all of it. It therefore
 * has to run before RunClient loads settings. Summarize reports after the run but before the
 * services stop, and the destructor ends the server and removes the private folder.
 */
#include "app/DemoMode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Log.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/resources/ServerLayout.hpp"
#include "src/resources/VersionManifest.hpp"
#include "src/script/LuaManager.hpp"
#include "tools/vordev/DevServer.hpp"

namespace fs = std::filesystem;

namespace app {

namespace {

// Binary mode keeps the bytes exactly as given, which matters for the zone list: its signature
// covers those bytes.
void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

/// A folder only this run uses (several demos may run at once); empty when none can be made.
fs::path MakePrivateFolder() {
    std::error_code ec;
    // mkdtemp replaces the six X's in place and creates the folder for this user alone, so the
    // pattern must be a writable string and holds the real name afterwards.
    std::string pattern = (fs::temp_directory_path(ec) / "vorclient-demo-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

}  // namespace

DemoSession::DemoSession() = default;
// The server stops first because its record file and the zone list lie in the folder being
// removed. Both checks cover a Start that gave up early, and the error code keeps remove_all from
// throwing out of a destructor.
DemoSession::~DemoSession() {
    if (server_) server_->Stop();
    std::error_code ignored;
    if (!private_.empty()) fs::remove_all(private_, ignored);
}

// Changes the options only at the end, once all checks have passed. After a false return the
// destructor cleans up whatever was already made.
bool DemoSession::Start(ClientOptions& o) {
    // vorpack publish made the tree and the application folder at build time; this run only adds
    // what names its own ports, in a folder of its own.
    const fs::path published = fs::path(VOR_DEMO_DIR) / "published";
    const fs::path content = VOR_DEMO_CONTENT_DIR;
    const fs::path server = published / "server";
    const fs::path appDir = published / "app";
    std::error_code ec;
    // The leading slash is cut off because joining a path with an absolute one would discard the
    // server folder.
    if (!fs::is_regular_file(server / std::string(ServerLayout::kVersionPath).substr(1), ec) ||
        !fs::is_regular_file(appDir / "settings.json", ec)) {
        eng::Debug::LogError(fmt::format("demo content is missing under {0}: build the target demo_content",
                                         published.string()));
        return false;
    }
    // The client verifies signatures with this key, so it is taken from the published settings and
    // handed on as an override. A missing file, broken JSON or an absent key all end in the same
    // handler.
    std::string publicKey;
    try {
        publicKey = nlohmann::json::parse(std::ifstream(appDir / "settings.json"))
                        .at("manifest_public_key")
                        .get<std::string>();
    } catch (const std::exception& e) {
        eng::Debug::LogError(fmt::format("demo: {0}: {1}", (appDir / "settings.json").string(), e.what()));
        return false;
    }
    private_ = MakePrivateFolder();
    if (private_.empty()) {
        eng::Debug::LogError("demo: cannot make a private folder for the zone list");
        return false;
    }
    const std::string zonePath(ServerLayout::kZonePath);
    // Keeps everything up to and including the last slash: /a/b.lua would give /a/.
    const std::string zonePrefix = zonePath.substr(0, zonePath.rfind('/') + 1);

    vordev::DevServerOptions so;
    so.serverRoot = server;
    so.scenario = content / "scenario.json";
    so.recordFile = private_ / "collector.jsonl";
    // The same id and secret go into the client's overrides below; change them together.
    so.tokenAppId = 7001;
    so.tokenAppSecret = "demo-token-secret";
    // The zones folder is still empty here, as its files need the game port, which is known only
    // once the server has started.
    so.mounts.emplace_back(zonePrefix, private_ / "zones");
    server_ = std::make_unique<vordev::DevServer>(so);
    try {
        server_->Start();
    } catch (const std::exception& e) {
        eng::Debug::LogError(fmt::format("demo server: {0}", e.what()));
        return false;
    }
    const std::string base = server_->HttpBaseUrl();
    // The published zone list names a fixed port; this run's game server took a free one.
    const std::string zones = fmt::format(
        "return {{ {{ name = \"demo\", ip = \"127.0.0.1\", port = {0} }} }}\n", server_->GamePort());
    // Signed with the demo's own key, as vorpack publish signs the published one.
    std::string signError;
    std::string key;
    {
        // getline drops the line end from the key. If the file can't be read, the key stays empty.
        std::ifstream in(fs::path(VOR_DEMO_DIR) / "demo.key");
        std::getline(in, key);
    }
    const std::string signature = ManifestSignature::Sign(zones, key, signError);
    if (signature.empty()) {
        eng::Debug::LogError(fmt::format("demo: cannot sign the zone list: {0}", signError));
        return false;
    }
    // The client fetches a signature for exactly these two paths, so each gets the same text and
    // its own signature file, named by adding the suffix.
    for (std::string_view path : {ServerLayout::kZonePath, ServerLayout::kZoneGatPath}) {
        const std::string name = fs::path(std::string(path)).filename().string();
        WriteFile(private_ / "zones" / name, zones);
        WriteFile(private_ / "zones" / (name + std::string(ServerLayout::kSignatureSuffix)), signature);
    }

    // The application folder is always replaced, while phone and input files given by the user are
    // kept. The prefs.sqlite test has to happen here, before StartServices creates that file in
    // this launch.
    o.appDir = appDir.string();
    if (o.phoneFile.empty()) o.phoneFile = (content / "phone.json").string();
    // The battle's taps on the first launch (nothing stored yet), the 2D stick's touches later.
    if (o.inputFile.empty())
        o.inputFile =
            (content / (fs::exists(fs::path(o.dataDir) / "prefs.sqlite", ec) ? "input2d.json" : "input.json"))
                .string();
    const std::string platform = server_->PlatformBaseUrl();
    // Inserted at the front so that the user's own --set assignments are applied after these.
    o.overrides.insert(
        o.overrides.begin(),
        {"update_host=" + base, "collector_host=" + base, "manifest_public_key=" + publicKey, "channel=507",
         "aggregator_host=" + platform, "token_check_hosts=" + platform,
         "token_check_channel=a1b2c3d4e5f60718", "token_app_id=7001", "token_app_secret=demo-token-secret",
         "voice_host=" + platform, "voice_app_id=demo-voice", "voice_app_key=demo-voice-key"});
    std::printf("[demo] development server at %s, game server on port %d\n", base.c_str(),
                server_->GamePort());
    return true;
}

void DemoSession::Summarize(const ClientOptions& o) const {
    // The update marks what it fetched in this launch.
    int downloaded = 0;
    std::uintmax_t bytes = 0;
    for (const auto& item : HotResManager::items_) {
        if (item.downStatus != HotResManager::eDownStatus_Finish) continue;
        ++downloaded;
        // A negative size counts as 0, since the cast would otherwise turn it into a huge number.
        bytes += static_cast<std::uintmax_t>(std::max(item.size, 0));
    }
    std::error_code ec;
    std::string lines;
    // Asks first, so that a run that ended before any script state existed does not create one
    // just for this. A failing or non-string Main_Summary leaves its part out, and the rest is
    // still printed.
    if (LuaManager::HasInstance()) {
        try {
            const script::LuaValue text = LuaManager::Instance().RunLuaFunction("Main_Summary");
            if (text.IsString()) lines = text.ToString();
        } catch (const std::exception& e) {
            eng::Debug::LogError(fmt::format("demo summary: {0}", e.what()));
        }
    }
    std::string pictures;
    if (!o.picturesDir.empty() && fs::is_directory(o.picturesDir, ec)) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(o.picturesDir, ec))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted.
        std::sort(names.begin(), names.end());
        for (const auto& name : names) pictures += (pictures.empty() ? "" : " ") + name;
    }
    std::string out = "[demo] == summary of this launch ==\n";
    out += downloaded
               ? fmt::format("[demo] downloaded {0} bundles ({1:.1f} KB) of {2}\n", downloaded,
                             bytes / 1024.0, HotResManager::items_.size())
               : fmt::format("[demo] downloaded nothing: the {0} bundles on the device are up to date\n",
                             HotResManager::items_.size());
    // Prefixes each line and skips empty ones. With "a", an empty line and "b" (4 characters), at
    // goes 0, 2, 3, 5: the middle step has end equal to at, and the last finds no newline, so min
    // takes the text's length.
    std::size_t at = 0;
    while (at < lines.size()) {
        const std::size_t end = std::min(lines.find('\n', at), lines.size());
        if (end > at) out += "[demo] " + lines.substr(at, end - at) + "\n";
        at = end + 1;
    }
    out += fmt::format("[demo] data folder: {0}\n", fs::absolute(o.dataDir, ec).string());
    if (!o.picturesDir.empty())
        out += fmt::format("[demo] pictures in {0}: {1}\n", fs::absolute(o.picturesDir, ec).string(),
                           pictures.empty() ? "none" : pictures);
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace app
