/*
 * Reloads Lua scripts in the running client when their files change on disk. Start records a stamp
 * of write time and size for each script the search patterns match, and Update calls Poll at most
 * once per interval. Poll scans again, compares with the stamps in seen_ and hands new or changed
 * files to Reload. Start has to come first, or the first poll would take every script for a new
 * one. Reload uses the client's live Lua state and restores its stack height on the way out.
 */
#include "src/script/ScriptWatcher.hpp"

#include <fmt/format.h>

#include <fstream>
#include <lua.hpp>
#include <sstream>

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/LuaMonoBehavior.hpp"
#include "src/script/LuaResLoader.hpp"
#include "src/script/ScriptSafety.hpp"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& file) {
    // Binary mode leaves line ends as they are, so Lua compiles the bytes that are on disk.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

/// package.loaded[name] is on the stack top after this (nil when not loaded).
void PushLoaded(lua_State* L, const std::string& name) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    // Removing each parent table once its field is read leaves a net growth of one slot.
    lua_remove(L, -2);
    lua_getfield(L, -1, name.c_str());
    lua_remove(L, -2);
}

/// package.loaded[name] = the value at the absolute stack index.
void SetLoaded(lua_State* L, const std::string& name, int index) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    // Two tables have been pushed by now, so an index counted from the top would point at the
    // wrong slot here.
    lua_pushvalue(L, index);
    lua_setfield(L, -2, name.c_str());
    lua_pop(L, 2);
}

}  // namespace

// Lists the files that fit the patterns, with the name a script would use for each. With
// "scripts/?.lua", the file scripts/ui/Panel.lua gets the name "ui/Panel". Only the first question
// mark is a placeholder; patterns without one are skipped, as are folders that do not exist.
std::vector<ScriptWatcher::Found> ScriptWatcher::Scan(const std::vector<std::string>& patterns) {
    std::vector<Found> found;
    for (const std::string& pattern : patterns) {
        const auto mark = pattern.find('?');
        if (mark == std::string::npos) continue;
        const std::string prefix = pattern.substr(0, mark), suffix = pattern.substr(mark + 1);
        // Scripts live under the folder the pattern's fixed part names.
        const fs::path folder = prefix.empty() || prefix.back() == '/'
                                    ? fs::path(prefix.empty() ? "." : prefix)
                                    : fs::path(prefix).parent_path();
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) continue;
        // The error code forms keep a folder that vanishes or cannot be read from throwing; a
        // failed step ends the walk of that folder.
        for (auto it = fs::recursive_directory_iterator(folder, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            std::string path = it->path().generic_string();
            // Walking "." yields paths such as "./Main.lua", which are cut to the "Main.lua" that
            // an empty prefix implies.
            if (prefix.empty() && path.starts_with("./")) path = path.substr(2);
            // The length test keeps prefix and suffix from overlapping, which would make the
            // name's length below wrap around, and it rules out an empty name.
            if (!path.starts_with(prefix) || !path.ends_with(suffix) ||
                path.size() <= prefix.size() + suffix.size())
                continue;
            std::string name = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
            // A pattern that ends in the bare question mark leaves the extension in the name, so
            // "Main.lua" becomes "Main" here.
            if (name.ends_with(".lua")) name.resize(name.size() - 4);
            // Leaves out hidden files and anything under a hidden folder, such as "ui/.cache/x".
            if (name.empty() || name.front() == '.' || name.find("/.") != std::string::npos) continue;
            found.push_back({it->path(), name});
        }
    }
    return found;
}

void ScriptWatcher::Start() {
    if (LuaResLoader::SearchPaths().empty())
        eng::Debug::LogWarning("watch: no script folders to watch (give them with --lua-path)");
    // A misspelt folder would otherwise just watch nothing.
    for (const std::string& pattern : LuaResLoader::SearchPaths()) {
        if (pattern.find('?') == std::string::npos)
            eng::Debug::LogWarning(fmt::format(
                "watch: --lua-path pattern \"{0}\" has no '?' standing for the script name", pattern));
        else if (Scan({pattern}).empty())
            eng::Debug::LogWarning(
                fmt::format("watch: --lua-path pattern \"{0}\" matches no script file", pattern));
    }
    // What is there now is what the client loaded: only later changes count.
    for (const Found& script : Scan(LuaResLoader::SearchPaths())) {
        std::error_code ec;
        seen_[script.file] = {fs::last_write_time(script.file, ec), fs::file_size(script.file, ec)};
    }
    eng::Debug::Log(fmt::format("watch: watching {0} scripts for changes", seen_.size()));
}

void ScriptWatcher::Update() {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return;
    // Counts from now and not from the missed time, so a long frame is followed by one poll and
    // not by several.
    next_ = now + interval;
    Poll();
}

int ScriptWatcher::Poll() {
    int reloaded = 0;
    for (const Found& script : Scan(LuaResLoader::SearchPaths())) {
        std::error_code ec;
        Stamp stamp{fs::last_write_time(script.file, ec), fs::file_size(script.file, ec)};
        // Without a readable stamp the recorded one stays, and a later poll compares again.
        if (ec) continue;
        // A file that appeared after Start has no entry and counts as changed. A file matched by
        // two patterns comes up twice, but the second time its stamp already agrees.
        auto [it, fresh] = seen_.try_emplace(script.file, stamp);
        if (!fresh && it->second == stamp) continue;
        // Stored before the reload, so a script that fails is reported once and tried again only
        // after its next change.
        it->second = stamp;
        if (Reload(script)) ++reloaded;
    }
    // Called once after the whole batch, however many scripts were reloaded.
    if (reloaded > 0 && OnReloaded) OnReloaded();
    return reloaded;
}

// Brings one changed script into the live state and returns whether anything took it up. It may
// act in three roles in turn: required module, entry script, and file of behaviours. A failure in
// an earlier role returns before the later ones are tried.
bool ScriptWatcher::Reload(const Found& script) {
    if (!LuaManager::HasInstance() || !LuaManager::Instance().LuaState_) return false;
    lua_State* L = LuaManager::Instance().LuaState_;
    const int top = lua_gettop(L);
    const std::string bytes = ReadAll(script.file);
    // A file that does not compile changes nothing; nor does a binary chunk.
    if (script::IsBinaryChunk(bytes)) {
        eng::Debug::LogError(fmt::format(
            "watch: {0} not reloaded, the old version stays: binary chunks are refused", script.name));
        return false;
    }
    // A trial compile only: nothing runs, and the chunk is dropped below. The leading @ marks the
    // chunk name as a file name, so errors show the path.
    if (luaL_loadbuffer(L, bytes.data(), bytes.size(), ("@" + script.file.string()).c_str()) != 0) {
        eng::Debug::LogError(fmt::format("watch: {0} not reloaded, the old version stays: {1}", script.name,
                                         lua_tostring(L, -1)));
        lua_settop(L, top);
        return false;
    }
    lua_settop(L, top);

    bool done = false;
    // A module loaded with require, by its name or in dotted form.
    std::string dotted = script.name;
    for (char& c : dotted)
        if (c == '/') c = '.';
    // Tries "ui/Panel" and then "ui.Panel", and stops at the first one that is loaded.
    for (const std::string& name : {script.name, dotted}) {
        PushLoaded(L, name);
        const bool loaded = !lua_isnil(L, -1);
        if (!loaded) {
            lua_settop(L, top);
            continue;
        }
        // The old value stays on the stack, to be put back when the new file fails.
        const int old = lua_gettop(L);
        // require returns the stored value without reading the file while an entry exists, so the
        // entry is cleared first. Code that holds the old module in a local keeps that old value.
        lua_pushnil(L);
        SetLoaded(L, name, lua_gettop(L));
        lua_pop(L, 1);
        lua_getglobal(L, "require");
        lua_pushstring(L, name.c_str());
        if (lua_pcall(L, 1, 0, 0) != 0) {
            eng::Debug::LogError(fmt::format("watch: {0} failed while loading, the old version stays: {1}",
                                             name, lua_tostring(L, -1)));
            // The failed require may have left its own marker in the table, so the old value is
            // put back for later callers.
            SetLoaded(L, name, old);
            lua_settop(L, top);
            return false;
        }
        lua_settop(L, top);
        eng::Debug::Log(fmt::format("watch: reloaded module {0} ({1})", name, script.file.string()));
        done = true;
        break;
    }
    // The entry script starts the game: changed, it runs again, and the client then looks its
    // Main_Update up again.
    if (script.name == "Main") {
        // Compiled anew because the trial chunk is gone. Whether compiling or running fails, the
        // message is on the stack top for the log.
        if (luaL_loadbuffer(L, bytes.data(), bytes.size(), ("@" + script.file.string()).c_str()) != 0 ||
            lua_pcall(L, 0, 0, 0) != 0) {
            eng::Debug::LogError(
                fmt::format("watch: Main failed while running again: {0}", lua_tostring(L, -1)));
            lua_settop(L, top);
            return false;
        }
        lua_settop(L, top);
        eng::Debug::Log(fmt::format("watch: ran Main again ({0})", script.file.string()));
        done = true;
    }
    // Script behaviours whose file this is run it again.
    for (const auto& object : eng::World::Instance().Objects()) {
        if (!object) continue;
        for (LuaMonoBehavior* behaviour : object->GetComponents<LuaMonoBehavior>()) {
            const std::string& file = behaviour->GetLuaFile();
            // A behaviour may name its file with or without the extension, while scanned names
            // have none.
            if (file != script.name && file != script.name + ".lua") continue;
            behaviour->ReExecuteLuaFile();
            eng::Debug::Log(fmt::format("watch: re-ran {0} on {1}", script.name, object->GetName()));
            done = true;
        }
    }
    // Not an error: no role matched, and the false result keeps this file out of the count in
    // Poll.
    if (!done) eng::Debug::Log(fmt::format("watch: {0} changed; nothing has it loaded", script.name));
    return done;
}
