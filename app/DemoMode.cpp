#include "app/DemoMode.hpp"

#include <fstream>
#include <random>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.hpp"
#include "engine/core/Settings.hpp"
#include "src/resources/ManifestBuilder.hpp"
#include "tools/vordev/DevServer.hpp"

namespace fs = std::filesystem;

namespace app {

namespace {
void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string RandomKeyHex() {
    std::random_device random;
    std::string hex;
    for (int i = 0; i < 32; ++i) hex += fmt::format("{:02x}", random() & 0xff);
    return hex;
}
}  // namespace

DemoSession::DemoSession() = default;
DemoSession::~DemoSession() {
    if (server_) server_->Stop();
}

bool DemoSession::Start(ClientOptions& o) {
    const fs::path demo = VOR_DEMO_DIR;
    const fs::path content = VOR_DEMO_CONTENT_DIR;
    if (!fs::exists(demo / "bundles/pb") || !fs::exists(demo / "bundles/lua")) {
        eng::Debug::LogError(fmt::format("demo content is missing under {0}: build the target demo_content",
                                         demo.string()));
        return false;
    }
    const fs::path run = demo / "run";
    const fs::path server = run / "server";
    const fs::path appDir = run / "app";
    std::error_code ignored;
    fs::remove_all(server, ignored);
    fs::remove_all(appDir, ignored);
    const fs::path mirror1 = server / "fenn/m1", mirror2 = server / "fenn/m2";
    fs::create_directories(mirror1);
    // Every bundle the content description names goes on the mirrors.
    nlohmann::json description = nlohmann::json::parse(std::ifstream(content / "content.json"));
    for (const auto& bundle : description["bundles"]) {
        const std::string name = bundle.value("name", std::string());
        if (!fs::exists(demo / "bundles" / name)) {
            eng::Debug::LogError(fmt::format("demo bundle {0} is missing: build the target demo_content", name));
            return false;
        }
        fs::copy_file(demo / "bundles" / name, mirror1 / name);
    }

    vordev::DevServerOptions so;
    so.serverRoot = server;
    so.scenario = content / "scenario.json";
    so.recordFile = run / "collector.jsonl";
    so.tokenAppId = 7001;
    so.tokenAppSecret = "demo-token-secret";
    server_ = std::make_unique<vordev::DevServer>(so);
    try {
        server_->Start();
    } catch (const std::exception& e) {
        eng::Debug::LogError(fmt::format("demo server: {0}", e.what()));
        return false;
    }
    const std::string base = server_->HttpBaseUrl();

    // The manifest names the mirrors with the port just taken, so it is written (and signed) now.
    description["mirrors"] = {base + "/fenn/m1/", base + "/fenn/m2/"};
    WriteFile(run / "content.json", description.dump(2));
    WriteFile(run / "demo.key", RandomKeyHex());
    ManifestBuilder::Options mo;
    mo.content = run / "content.json";
    mo.bundleDir = mirror1;
    mo.remoteOut = server / "fenn/androidxin/Vorlandis_fantiban/version.xml";
    mo.builtinDir = appDir / "StreamingAssets";
    mo.keyFile = run / "demo.key";
    mo.publicKeyOut = run / "demo.pub";
    auto built = ManifestBuilder::Build(mo);
    if (!built) {
        eng::Debug::LogError(fmt::format("demo manifest: {0}", built.error));
        return false;
    }
    fs::copy(mirror1, mirror2, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(server / "fenn/androidxin/Vorlandis_fantiban_google/zone.lua",
              fmt::format("return {{ {{ name = \"demo\", ip = \"127.0.0.1\", port = {0} }} }}\n", server_->GamePort()));
    std::string publicKey;
    std::ifstream(run / "demo.pub") >> publicKey;
    // Built-in resources of the application: the 2D tile template and the 2D scene.
    const fs::path resources = appDir / "Resources";
    fs::create_directories(resources / "plugin/prefab");
    fs::create_directories(resources / "demo2d");
    fs::copy_file(content / "tiles/Tile2D.prefab", resources / "plugin/prefab/Tile2D.prefab",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(content / "tiles/Scene2D.prefab", resources / "demo2d/Scene2D.prefab",
                  fs::copy_options::overwrite_existing);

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
