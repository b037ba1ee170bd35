#pragma once
// What several vorpack commands share: the files of a content folder as bundle entries, and a
// navigation surface built from walkable mesh files.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/BundleWriter.hpp"
#include "engine/nav/NavMeshBuilder.hpp"

namespace vorpack {

/// Files an editor leaves beside the content (hidden files, "name~", "*.swp"): never packed.
bool IsEditorLeftover(const std::filesystem::path& file);

/// Every file under `folder` (editor leftovers skipped), named by its path relative to it with
/// `prefix` in front. Throws std::runtime_error when the folder cannot be read.
std::vector<eng::BundleWriter::Entry> FolderEntries(const std::filesystem::path& folder,
                                                    const std::string& prefix = {});

/// Builds a navigation surface (Detour tile data) from JSON mesh files:
///   {"meshes": [{"vertices": [[x, y, z], ...], "triangles": [[i, j, k], ...], "area": 0}, ...]}
/// or the list itself, or one mesh. Throws std::runtime_error naming the file on bad input.
struct BuiltNavmesh {
    std::vector<std::uint8_t> data;
    int polygonCount = 0;
};
BuiltNavmesh BuildNavmesh(const std::vector<std::string>& inputs, const eng::NavMeshBuildSettings& settings);

/// eng::RequireKnownKeys, and when no known key is close to the unknown one, the message lists
/// the known keys ("url" for "mirrors" is too far for a guess).
void RequireKnownKeysListed(const nlohmann::json& object, std::initializer_list<std::string_view> known,
                            const std::string& file, const std::string& where = {});

/// Reads a whole file; throws std::runtime_error naming it when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& file);
/// eng::WriteFileAtomically (the folder must exist); throws std::runtime_error with the reason.
void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace vorpack
