#pragma once
// Models from the artists' formats (glTF 2.0 as .gltf with its buffers and images or as .glb,
// FBX, OBJ), read through Open Asset Import Library at pack time and turned into the client's
// ".vmodel" and the pictures its materials name. The client never links the importer.
#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/ModelData.hpp"

namespace vorpack {

struct ImportedModel {
    eng::ModelData model;
    /// Bundle entries of the materials' pictures: name (as the materials name it), bytes.
    std::vector<std::pair<std::string, std::string>> textures;
};

/// Reads `file`; pictures are named `<stem>_<picture file>` so that several models share a
/// bundle. The model is converted to the client's left-handed frame (X mirrored, triangles
/// turned). Throws std::runtime_error "FILE: what is wrong" for a file that cannot be used:
/// one the importer refuses, indices out of range, missing buffers or pictures, numbers that are
/// not finite, a node that is its own ancestor, more bones than a model may have.
ImportedModel ImportModel(const std::filesystem::path& file, const std::string& stem);

/// A bundle's "models" in game.json: {"hero.vmodel": "art/hero.gltf", ...}, entry name to
/// model file under the game folder. Throws std::runtime_error naming `where` on bad input.
std::map<std::string, std::string> ReadModelSources(const nlohmann::json& models,
                                                    const std::filesystem::path& gameDir,
                                                    const std::string& where);
/// The bundle entries of one model: the `.vmodel` and its pictures.
std::vector<std::pair<std::string, std::string>> ModelEntries(const std::string& entry,
                                                              const std::filesystem::path& file);

}  // namespace vorpack
