#include "tools/vorpack/ContentCheck.hpp"

#include <fmt/format.h>

#include <lua.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "engine/anim/AnimatorController.hpp"
#include "engine/assets/SceneLoader.hpp"
#include "engine/core/JsonKeys.hpp"
#include "engine/core/JsonText.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/core/Text.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "engine/render/RenderData.hpp"

namespace vorpack {
namespace {

using nlohmann::json;

std::string Extension(const std::string& entry) {
    const auto dot = entry.rfind('.');
    const auto slash = entry.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return eng::ToLowerAscii(entry.substr(dot));
}

/// The names an asset answers to: its path, its file name, its file name without the extension.
void AddNames(const std::string& path, std::set<std::string>& names, std::vector<std::string>& shown) {
    const std::string lower = eng::ToLowerAscii(path);
    const std::string file = lower.substr(lower.rfind('/') == std::string::npos ? 0 : lower.rfind('/') + 1);
    const std::string stem = file.substr(0, file.rfind('.'));
    for (const std::string& name : {lower, file, stem}) names.insert(name);
    shown.push_back(path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1));
}

struct Known {
    std::set<std::string> meshes, navmeshes;
    std::vector<std::string> meshShown, navmeshShown;
};

std::string Nearest(const std::string& name, const std::vector<std::string>& shown) {
    std::vector<std::string_view> known(shown.begin(), shown.end());
    for (std::string_view primitive : eng::PrimitiveMeshNames()) known.push_back(primitive);
    const std::string nearest = eng::ClosestKey(name, known);
    return nearest.empty() ? std::string() : fmt::format(" (did you mean \"{0}\"?)", nearest);
}

void CheckMeshes(const json& object, const std::string& file, const std::string& where, const Known& known) {
    if (!object.is_object()) return;
    if (auto components = object.find("components"); components != object.end() && components->is_array()) {
        for (std::size_t i = 0; i < components->size(); ++i) {
            const json& c = (*components)[i];
            const eng::TypeInfo* info = eng::TypeRegistry::Instance().Find(c.value("type", std::string()));
            if (!info) continue;
            const std::string at = fmt::format("{0}: {1}.components[{2}]", file, where, i);
            const char* field = info->IsA("SkinnedMeshRenderer") ? "sharedMesh"
                                : info->IsA("MeshRenderer")      ? "mesh"
                                                                 : nullptr;
            if (field) {
                auto mesh = c.find(field);
                if (mesh == c.end() || !mesh->is_string() || mesh->get<std::string>().empty()) continue;
                const std::string name = mesh->get<std::string>();
                if (eng::IsPrimitiveMeshName(name) || known.meshes.count(eng::ToLowerAscii(name))) continue;
                throw std::runtime_error(fmt::format(
                    "{0}: {1}.{2} \"{3}\" is neither a built-in shape ({4}) nor a .mesh of the game{5}", at,
                    info->name, field, name, "Box, Cube, Sphere, Capsule, Plane, Quad",
                    Nearest(name, known.meshShown)));
            }
            // The collider's own reader: a shape by name or the geometry itself.
            if (info->IsA("MeshCollider")) {
                if (auto mesh = c.find("mesh"); mesh != c.end()) {
                    try {
                        eng::CollisionMesh::FromJson(*mesh);
                    } catch (const std::exception& e) {
                        throw std::runtime_error(fmt::format("{0}: MeshCollider.mesh: {1}", at, e.what()));
                    }
                }
            }
        }
    }
    if (auto children = object.find("children"); children != object.end() && children->is_array())
        for (std::size_t i = 0; i < children->size(); ++i)
            CheckMeshes((*children)[i], file, fmt::format("{0}.children[{1}]", where, i), known);
}

json ReadJson(const ContentFile& f) {
    return eng::ParseJsonText(*f.bytes, f.shown);
}

void CheckScript(lua_State* L, const ContentFile& f) {
    const std::string& bytes = *f.bytes;
    if (!bytes.empty() && bytes.front() == '\x1b')
        throw std::runtime_error(f.shown + ": a compiled (binary) chunk; the client runs only Lua text");
    // Compiled only, never run: a syntax error is all that is looked for.
    if (luaL_loadbuffer(L, bytes.data(), bytes.size(), ("@" + f.shown).c_str()) != 0) {
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        throw std::runtime_error(error);
    }
    lua_pop(L, 1);
}

}  // namespace

bool IsCheckedContent(const std::string& entry) {
    const std::string extension = Extension(entry);
    for (const char* kind : {".lua", ".prefab", ".scene", ".controller", ".mesh", ".mat"})
        if (extension == kind) return true;
    return false;
}

void CheckContent(const std::vector<ContentFile>& files, const std::vector<std::string>& builtIn) {
    Known known;
    auto learn = [&](const std::string& path) {
        const std::string extension = Extension(path);
        if (extension == ".mesh") AddNames(path, known.meshes, known.meshShown);
        if (extension == ".navmesh") AddNames(path, known.navmeshes, known.navmeshShown);
    };
    for (const ContentFile& f : files) learn(f.entry);
    for (const std::string& path : builtIn) learn(path);

    std::unique_ptr<lua_State, void (*)(lua_State*)> lua(luaL_newstate(), lua_close);
    if (!lua) throw std::runtime_error("no memory for a Lua state");
    for (const ContentFile& f : files) {
        if (!f.bytes) continue;
        const std::string extension = Extension(f.entry);
        if (extension == ".lua") {
            CheckScript(lua.get(), f);
        } else if (extension == ".prefab") {
            const json doc = ReadJson(f);
            if (std::string e = eng::Prefab::CheckTemplate(doc, f.shown); !e.empty())
                throw std::runtime_error(e);
            CheckMeshes(doc, f.shown, "the root", known);
        } else if (extension == ".scene") {
            const json doc = ReadJson(f);
            if (std::string e = eng::SceneLoader::CheckScene(doc, f.shown, true); !e.empty())
                throw std::runtime_error(e);
            if (auto roots = doc.find("roots"); roots != doc.end())
                for (std::size_t i = 0; i < roots->size(); ++i)
                    CheckMeshes((*roots)[i], f.shown, fmt::format("roots[{0}]", i), known);
            if (auto terrain = doc.find("terrain"); terrain != doc.end())
                CheckMeshes(*terrain, f.shown, "terrain", known);
            if (auto nav = doc.find("navmesh"); nav != doc.end()) {
                const std::string name = eng::ToLowerAscii(nav->get<std::string>());
                if (!known.navmeshes.count(name) && !known.navmeshes.count(name + ".navmesh"))
                    throw std::runtime_error(fmt::format(
                        "{0}: \"navmesh\" \"{1}\" is no .navmesh of the game{2}", f.shown,
                        nav->get<std::string>(), [&] {
                            std::vector<std::string_view> names(known.navmeshShown.begin(),
                                                                known.navmeshShown.end());
                            const std::string nearest = eng::ClosestKey(nav->get<std::string>(), names);
                            return nearest.empty() ? std::string()
                                                   : fmt::format(" (did you mean \"{0}\"?)", nearest);
                        }()));
            }
        } else if (extension == ".controller") {
            const json doc = ReadJson(f);
            const std::string name = f.shown.substr(0, f.shown.size() - extension.size());
            std::string error;
            if (!eng::AnimatorController::FromJson(name, doc, &error))
                throw std::runtime_error(error.starts_with(f.shown) ? error : f.shown + ": " + error);
        } else if (extension == ".mesh" || extension == ".mat") {
            ReadJson(f);
        }
    }
}

}  // namespace vorpack
