#include "app/DemoMode.hpp"

#include <cstdlib>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.hpp"
#include "src/resources/ServerLayout.hpp"
#include "tools/vordev/DevServer.hpp"

namespace fs = std::filesystem;

namespace app {

namespace {

void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

/// A folder only this run uses (several demos may run at once); empty when none can be made.
fs::path MakePrivateFolder() {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "vorclient-demo-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

}  // namespace

DemoSession::DemoSession() = default;
DemoSession::~DemoSession() {
    if (server_) server_->Stop();
    std::error_code ignored;
    if (!private_.empty()) fs::remove_all(private_, ignored);
}

bool DemoSession::Start(ClientOptions& o) {
    // vorpack publish made the tree and the application folder at build time; this run only adds
    // what names its own ports, in a folder of its own.
    const fs::path published = fs::path(VOR_DEMO_DIR) / "published";
    const fs::path content = VOR_DEMO_CONTENT_DIR;
    const fs::path server = published / "server";
    const fs::path appDir = published / "app";
    std::error_code ec;
    if (!fs::is_regular_file(server / std::string(ServerLayout::kVersionPath).substr(1), ec) ||
        !fs::is_regular_file(appDir / "settings.json", ec)) {
        eng::Debug::LogError(fmt::format("demo content is missing under {0}: build the target demo_content",
                                         published.string()));
        return false;
    }
    std::string publicKey;
    try {
        publicKey = nlohmann::json::parse(std::ifstream(appDir / "settings.json")).at("manifest_public_key").get<std::string>();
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
    const std::string zonePrefix = zonePath.substr(0, zonePath.rfind('/') + 1);

    vordev::DevServerOptions so;
    so.serverRoot = server;
    so.scenario = content / "scenario.json";
    so.recordFile = private_ / "collector.jsonl";
    so.tokenAppId = 7001;
    so.tokenAppSecret = "demo-token-secret";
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
    const std::string zones =
        fmt::format("return {{ {{ name = \"demo\", ip = \"127.0.0.1\", port = {0} }} }}\n", server_->GamePort());
    for (std::string_view path : {ServerLayout::kZonePath, ServerLayout::kZoneGatPath})
        WriteFile(private_ / "zones" / fs::path(std::string(path)).filename(), zones);

    o.appDir = appDir.string();
    if (o.phoneFile.empty()) o.phoneFile = (content / "phone.json").string();
    // The battle scene's taps.
    if (o.inputFile.empty()) o.inputFile = (content / "input.json").string();
    const std::string platform = server_->PlatformBaseUrl();
    o.overrides.insert(o.overrides.begin(), {"update_host=" + base, "collector_host=" + base,
                                             "manifest_public_key=" + publicKey,
                                             "channel=507", "aggregator_host=" + platform,
                                             "token_check_hosts=" + platform,
                                             "token_check_channel=a1b2c3d4e5f60718", "token_app_id=7001",
                                             "token_app_secret=demo-token-secret", "voice_host=" + platform,
                                             "voice_app_id=demo-voice", "voice_app_key=demo-voice-key"});
    std::printf("[demo] development server at %s, game server on port %d\n", base.c_str(), server_->GamePort());
    return true;
}

}  // namespace app
