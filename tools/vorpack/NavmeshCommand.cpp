// vorpack navmesh: builds a scene's navigation surface (Detour tile data, the `.navmesh` asset)
// from its walkable meshes.
//
//   vorpack navmesh --out scene.navmesh [--obj scene.obj] [--cell-size 0.2 ...] walkable.json [more.json]
//
// Each input holds a list of meshes (or one mesh):
//   [{"vertices": [[x, y, z], ...], "triangles": [[i, j, k], ...], "area": 0}, ...]
// Area 0 is "Walkable"; area 1 ("Not Walkable") blocks; areas go up to 15.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/JsonMath.hpp"
#include "engine/nav/NavMesh.hpp"
#include "engine/nav/NavMeshBuilder.hpp"
#include "tools/vorpack/Commands.hpp"
#include "tools/vorpack/Sources.hpp"

namespace {

struct NavmeshOptions {
    std::vector<std::string> inputs;
    std::string out;
    std::string obj;
    eng::NavMeshBuildSettings settings;
};

/// The built surface as OBJ, with x mirrored (and the winding turned) for right-handed tools.
std::string SurfaceObj(const eng::NavMeshTriangulation& tri, const std::string& name) {
    std::string out = "g " + name + "\n";
    for (const auto& v : tri.vertices)
        out += fmt::format("v {0} {1} {2}\n", -v.x + 0.f, v.y + 0.f, v.z + 0.f);
    for (std::size_t t = 0; t + 2 < tri.indices.size(); t += 3)
        out += fmt::format("f {0} {1} {2}\n", tri.indices[t] + 1, tri.indices[t + 2] + 1,
                           tri.indices[t + 1] + 1);
    return out;
}

void RunNavmesh(const NavmeshOptions& options) {
    vorpack::BuiltNavmesh result = vorpack::BuildNavmesh(options.inputs, options.settings);
    std::string error;
    auto surface = eng::NavMesh::Load(result.data, &error);
    vorpack::WriteWholeFile(options.out, std::string(result.data.begin(), result.data.end()));
    std::cout << options.out << ": " << result.polygonCount << " polygons, " << result.data.size()
              << " bytes\n";
    if (!options.obj.empty()) {
        vorpack::WriteWholeFile(options.obj, SurfaceObj(surface->Triangulate(),
                                                        std::filesystem::path(options.out).stem().string()));
        std::cout << options.obj << "\n";
    }
}

}  // namespace

void AddNavmeshCommand(CLI::App& app) {
    auto options = std::make_shared<NavmeshOptions>();
    CLI::App* command =
        app.add_subcommand("navmesh", "build a navigation surface (.navmesh) from walkable meshes");
    command->add_option("inputs", options->inputs, "JSON files of walkable meshes")
        ->required()
        ->check(CLI::ExistingFile);
    command->add_option("--out", options->out, "the .navmesh file to write")->required();
    command->add_option("--obj", options->obj, "also write the built surface as a Wavefront OBJ file");
    auto& s = options->settings;
    command->add_option("--cell-size", s.cellSize, "horizontal voxel size (world units)")
        ->capture_default_str();
    command->add_option("--cell-height", s.cellHeight, "vertical voxel size (world units)")
        ->capture_default_str();
    command->add_option("--agent-radius", s.agentRadius, "agent radius (world units)")->capture_default_str();
    command->add_option("--agent-height", s.agentHeight, "agent height (world units)")->capture_default_str();
    command->add_option("--agent-climb", s.agentClimb, "highest step (world units)")->capture_default_str();
    command->add_option("--agent-slope", s.agentSlope, "steepest walkable slope (degrees)")
        ->capture_default_str();
    command->add_option("--min-region-area", s.minRegionArea, "smallest island kept (square units)")
        ->capture_default_str();
    command->callback([options] {
        try {
            RunNavmesh(*options);
        } catch (const std::exception& e) {
            std::cerr << "vorpack navmesh: " << e.what() << "\n";
            throw CLI::RuntimeError(1);
        }
    });
}
