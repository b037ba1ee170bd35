// Writes the seeds that are made with the project's own code from the demo's files: the game
// server's frames for the demo scenario, and a local manifest naming the demo's bundles.
// Usage: fuzz_seeds SOURCE_DIR OUT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/assets/ModelData.hpp"
#include "src/network/Frame.hpp"
#include "src/network/NetTypes.hpp"
#include "src/resources/VersionManifest.hpp"
#include "tools/vordev/game/GameServer.hpp"

namespace fs = std::filesystem;

namespace {
void Write(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds SOURCE_DIR OUT_DIR\n");
        return 2;
    }
    const fs::path demo = fs::path(argv[1]) / "content/demo";
    const fs::path out = argv[2];
    try {
        // One stream per scenario event and one with every event, as the server sends them.
        const auto scenario = vordev::GameScenario::FromFile(demo / "scenario.json");
        std::vector<std::uint8_t> all;
        int n = 0;
        for (const auto& event : scenario.events)
            for (const std::string& body : event.bodies) {
                const auto frame = network::BuildServerFrame(
                    MSG_MODULEID_AI, event.action,
                    std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
                Write(out / "frames" / ("event" + std::to_string(n++)), frame);
                all.insert(all.end(), frame.begin(), frame.end());
            }
        Write(out / "frames/all-events", all);

        // The data folder's manifest after an update of every demo bundle.
        std::ifstream in(demo / "game.json");
        const auto content = nlohmann::json::parse(in);
        VersionManifest::LocalManifest local;
        local.Reset();
        for (const auto& b : content["bundles"])
            local.SaveVersion(b["name"].get<std::string>(), b.value("ver", 1),
                              "0123456789abcdef0123456789abcdef", b.value("pack", 0), b.value("zip", 0) != 0);
        fs::create_directories(out / "manifest");
        std::string error;
        if (!local.Save(out / "manifest/local.xml", error)) throw std::runtime_error(error);

        // A two-bone skinned strip with a material and a clip of each interpolation.
        eng::ModelData model;
        model.materials.push_back({.name = "skin", .texture = "skin.png"});
        model.bones.resize(2);
        model.bones[0].name = "Root";
        model.bones[1] = {.name = "Arm", .parent = 0, .position = {0, 1, 0}};
        eng::ModelMesh mesh{.name = "Body", .material = 0};
        mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {1, 2, 0}};
        mesh.normals.assign(4, {0, 0, -1});
        mesh.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        mesh.joints = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
        mesh.weights.assign(4, {1, 0, 0, 0});
        mesh.indices = {0, 1, 2, 2, 1, 3};
        model.meshes.push_back(mesh);
        using Ch = eng::ModelChannel;
        model.clips.push_back(
            {"wave",
             1,
             {{1,
               Ch::Path::Rotation,
               Ch::Interpolation::Linear,
               {0, 1},
               {0, 0, 0, 1, 0, 0, 0.7071f, 0.7071f}},
              {0, Ch::Path::Translation, Ch::Interpolation::Step, {0, 0.5f}, {0, 0, 0, 0, 1, 0}},
              {1,
               Ch::Path::Scale,
               Ch::Interpolation::CubicSpline,
               {0, 1},
               {0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 2, 2, 2, 0, 0, 0}}}});
        const std::string bytes = eng::WriteModel(model);
        Write(out / "model/strip.vmodel", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
