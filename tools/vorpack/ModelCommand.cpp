// vorpack model: imports a model from the artists' formats (glTF 2.0 .gltf/.glb, FBX, OBJ) into
// the client's `.vmodel`, with the pictures its materials use written beside it.
//
//   vorpack model hero.gltf --out build/hero.vmodel
#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "tools/vorpack/Commands.hpp"
#include "tools/vorpack/ModelImport.hpp"

namespace {

struct ModelOptions {
    std::string input;
    std::string out;
};

// Writes through a neighbour named path + ".tmp" and renames it, so a failed write throws before
// the old file is replaced. The folder must exist already: opening the stream does not create it.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        // The inner block closes the stream, and so flushes it, before the rename below moves the
        // file.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + temp.string());
    }
    std::filesystem::rename(temp, path);
}

void RunModel(const ModelOptions& options) {
    const std::filesystem::path out = options.out;
    // The output's stem becomes the prefix of the picture names: build/hero.vmodel gives pictures
    // that start with "hero_".
    const vorpack::ImportedModel imported = vorpack::ImportModel(options.input, out.stem().string());
    WriteFile(out, eng::WriteModel(imported.model));
    const auto& m = imported.model;
    std::size_t vertices = 0;
    for (const auto& mesh : m.meshes) vertices += mesh.positions.size();
    std::cout << out.string() << ": " << m.meshes.size() << " meshes, " << vertices << " vertices, "
              << m.materials.size() << " materials, " << m.bones.size() << " bones, " << m.clips.size()
              << " clips\n";
    // Pictures go into the model's own folder under the names its materials hold, so those names
    // must not be changed here.
    for (const auto& [name, bytes] : imported.textures) {
        WriteFile(out.parent_path() / name, bytes);
        std::cout << (out.parent_path() / name).string() << "\n";
    }
}

}  // namespace

void AddModelCommand(CLI::App& app) {
    // Shared with the callback, because CLI11 fills these fields after this function has returned.
    auto options = std::make_shared<ModelOptions>();
    CLI::App* command = app.add_subcommand("model", "import a model (glTF, FBX, OBJ) into a .vmodel");
    command->add_option("input", options->input, "the model file")->required()->check(CLI::ExistingFile);
    command->add_option("--out", options->out, "the .vmodel file to write")->required();
    command->callback([options] {
        // Import and write faults end as one line on stderr and exit code 1.
        try {
            RunModel(*options);
        } catch (const std::exception& e) {
            std::cerr << "vorpack model: " << e.what() << "\n";
            throw CLI::RuntimeError(1);
        }
    });
}
