/*
 * Turns content on disk into what the commands pack: a folder into named bundle entries, and JSON
 * mesh files into one navigation surface. The mesh path runs from ReadWholeFile through ReadInput,
 * which settles the shape of the document, to ReadMesh for each mesh, and BuildNavmesh hands the
 * combined list to the builder. The functions share no state and report trouble by throwing
 * std::runtime_error, so a caller gets either a complete result or an exception.
 */
#include "tools/vorpack/Sources.hpp"

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/core/Files.hpp"
#include "engine/core/JsonKeys.hpp"
#include "engine/core/JsonMath.hpp"
#include "engine/core/JsonText.hpp"
#include "engine/nav/NavMesh.hpp"

namespace fs = std::filesystem;

namespace vorpack {

// Looks at the last path component alone, so a file inside a hidden folder passes here;
// FolderEntries keeps such files out by not entering the folder. Suffixes match by exact case.
bool IsEditorLeftover(const fs::path& file) {
    const std::string name = file.filename().string();
    if (name.empty() || name.front() == '.' || name.back() == '~') return true;
    for (const char* tail : {".swp", ".swo", ".tmp", ".orig", ".bak"})
        if (name.ends_with(tail)) return true;
    return name.starts_with("#") && name.ends_with("#");
}

void RequireKnownKeysListed(const nlohmann::json& object, std::initializer_list<std::string_view> known,
                            const std::string& file, const std::string& where) {
    try {
        eng::RequireKnownKeys(object, known, file, where);
    } catch (const std::runtime_error& e) {
        std::string message = e.what();
        // The engine's wording is what tells the two cases apart: a message that already holds a
        // guess is rethrown untouched. Otherwise the keys are appended, as in (known keys: "url",
        // "mirrors"). If the engine rewords its hint, this search must follow.
        if (message.find("did you mean") != std::string::npos) throw;
        std::string list;
        for (std::string_view key : known) list += (list.empty() ? "\"" : ", \"") + std::string(key) + "\"";
        throw std::runtime_error(message + " (known keys: " + list + ")");
    }
}

std::string ReadWholeFile(const fs::path& file) {
    std::optional<std::string> bytes = eng::ReadWholeFile(file);
    if (!bytes) throw std::runtime_error(fmt::format("cannot read {0}", file.string()));
    // Dereferencing the optional gives an lvalue, so without the move the whole file would be
    // copied on return.
    return std::move(*bytes);
}

void WriteWholeFile(const fs::path& file, std::string_view bytes) {
    if (std::string error; !eng::WriteFileAtomically(file, bytes, &error)) throw std::runtime_error(error);
}

std::vector<eng::BundleWriter::Entry> FolderEntries(const fs::path& folder, const std::string& prefix) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw std::runtime_error(fmt::format("{0} is not a folder", folder.string()));
    std::vector<eng::BundleWriter::Entry> entries;
    // The error_code overloads don't throw; a failed step turns the iterator into the end
    // iterator. The check after the loop is therefore what keeps a partial listing from being
    // returned as a full one. Entries come in directory order, which is unspecified.
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (IsEditorLeftover(it->path())) {
            // A hidden folder (".git", ".vscode") is skipped whole.
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ec)) continue;
        // The prefix is joined without a separator: "ui/" and a/b.png give "ui/a/b.png", while
        // "ui" would give "uia/b.png". generic_string keeps forward slashes on every platform, so
        // names don't depend on where the bundle is built.
        std::string relative = prefix + fs::relative(it->path(), folder, ec).generic_string();
        entries.emplace_back(std::move(relative), ReadWholeFile(it->path()));
    }
    if (ec) throw std::runtime_error(fmt::format("cannot list {0}: {1}", folder.string(), ec.message()));
    return entries;
}

namespace {

eng::NavMeshBuildSource ReadMesh(const nlohmann::json& j, const std::string& file, const std::string& where) {
    if (!j.is_object()) throw std::runtime_error(where + ": a mesh is a JSON object");
    eng::RequireKnownKeys(j, {"vertices", "triangles", "area"}, file, where);
    eng::NavMeshBuildSource source;
    try {
        for (const auto& v : j.at("vertices")) source.vertices.push_back(v.get<eng::Vector3>());
        // Nested and flat lists end up the same: [[0, 1, 2], [2, 1, 3]] and [0, 1, 2, 2, 1, 3]
        // both give six indices. The size error is not a JSON exception, so it passes the catch
        // below with its text unchanged.
        for (const auto& t : j.at("triangles")) {
            if (t.is_array()) {
                if (t.size() != 3) throw std::runtime_error(where + ": a triangle has three vertex indices");
                for (const auto& i : t) source.indices.push_back(i.get<int>());
            } else {
                source.indices.push_back(t.get<int>());
            }
        }
        // Zero stands in only for a missing area; one of the wrong type throws and is reported
        // with the mesh's name.
        source.area = j.value("area", 0);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(fmt::format("{0}: {1}", where, e.what()));
    }
    return source;
}

std::vector<eng::NavMeshBuildSource> ReadInput(const std::string& file) {
    nlohmann::json doc = eng::ParseJsonText(ReadWholeFile(file), file);
    if (doc.is_object() && doc.contains("meshes")) {
        // Checked before unwrapping, since the next line drops the outer object and any stray key
        // with it.
        eng::RequireKnownKeys(doc, {"meshes"}, file);
        doc = doc["meshes"];
    }
    std::vector<eng::NavMeshBuildSource> sources;
    if (doc.is_array()) {
        // The index counts from 0 within its own file, so an error reads like "walk.json: mesh 0:
        // ...".
        for (std::size_t i = 0; i < doc.size(); ++i)
            sources.push_back(ReadMesh(doc[i], file, fmt::format("{0}: mesh {1}", file, i)));
    } else {
        sources.push_back(ReadMesh(doc, file, file));
    }
    return sources;
}

}  // namespace

BuiltNavmesh BuildNavmesh(const std::vector<std::string>& inputs, const eng::NavMeshBuildSettings& settings) {
    std::vector<eng::NavMeshBuildSource> sources;
    for (const auto& file : inputs) {
        auto more = ReadInput(file);
        sources.insert(sources.end(), std::make_move_iterator(more.begin()),
                       std::make_move_iterator(more.end()));
    }
    eng::NavMeshBuildResult result = eng::NavMeshBuilder::Build(sources, settings);
    if (!result.ok) throw std::runtime_error(result.error);
    std::string error;
    // Loads the fresh data once and discards the mesh, so data the runtime loader refuses fails
    // here and not later. It has to come before the return, which moves the data away.
    if (!eng::NavMesh::Load(result.data, &error))
        throw std::runtime_error("the built surface does not load: " + error);
    return {std::move(result.data), result.polygonCount};
}

}  // namespace vorpack
