// Tracebacks that name every function the way a reader finds it: by the global or table field
// that holds it (Main_Update, Hero.Attack), else by how its caller reached it (method, local,
// upvalue, field), and only an anonymous function by where it was defined.
#include <fmt/format.h>

#include <cstring>
#include <string>

#include "src/script/bind/State.hpp"

namespace script::bind {

namespace {

// The tables searched for a function's name are walked at most this far: an error raised every
// frame in a large game must not cost a walk over every table the scripts made.
constexpr int kNameSearchBudget = 20000;
// Levels shown at the top and at the bottom of a deep stack.
constexpr int kLevelsFirst = 10, kLevelsLast = 11;

// Pushes a table mapping functions to their names: globals first ("Main_Update"), then the
// fields of global tables ("Hero.Attack") and of loaded modules ("string.format").
void PushNameIndex(lua_State* L) {
    lua_newtable(L);
    const int index = lua_gettop(L);
    int budget = kNameSearchBudget;
    // Walks the table on top, leaving the stack as it was.
    auto add = [&](const char* prefix) {
        lua_pushnil(L);
        while (true) {
            if (budget <= 0) {
                lua_pop(L, 1);  // the key lua_next would have taken
                break;
            }
            if (lua_next(L, -2) == 0) break;
            --budget;
            if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1)) {
                lua_pushvalue(L, -1);
                lua_rawget(L, index);
                const bool named = !lua_isnil(L, -1);
                lua_pop(L, 1);
                if (!named) {
                    lua_pushvalue(L, -1);
                    const std::string name =
                        prefix ? fmt::format("{}.{}", prefix, lua_tostring(L, -3)) : lua_tostring(L, -3);
                    lua_pushlstring(L, name.data(), name.size());
                    lua_rawset(L, index);
                }
            }
            lua_pop(L, 1);
        }
    };
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    add(nullptr);
    // Then one level down: every table held by a global, by the global's name.
    lua_pushnil(L);
    while (true) {
        if (budget <= 0) {
            lua_pop(L, 1);
            break;
        }
        if (lua_next(L, -2) == 0) break;
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1) && !lua_rawequal(L, -1, LUA_GLOBALSINDEX)) {
            const std::string prefix = lua_tostring(L, -2);
            add(prefix.c_str());
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);  // the globals
}

// The name of the function on top of L's stack in the index at `index`, or empty.
std::string IndexedName(lua_State* L, int index) {
    lua_pushvalue(L, -1);
    lua_rawget(L, index);
    std::string name = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return name;
}

// "function 'Main_Update'", "method 'Hero:Attack'", "local 'helper'", "function <Main.lua:9>".
std::string Describe(const lua_Debug& ar, const std::string& indexed) {
    if (std::strcmp(ar.what, "main") == 0) return "main chunk";
    const bool method = ar.namewhat && std::strcmp(ar.namewhat, "method") == 0;
    if (!indexed.empty()) {
        if (method) {
            std::string name = indexed;
            if (const auto dot = name.rfind('.'); dot != std::string::npos) name[dot] = ':';
            return fmt::format("method '{}'", name);
        }
        return fmt::format("function '{}'", indexed);
    }
    if (ar.namewhat && *ar.namewhat && ar.name) {
        const char* kind = std::strcmp(ar.namewhat, "global") == 0 ? "function" : ar.namewhat;
        return fmt::format("{} '{}'", kind, ar.name);
    }
    if (std::strcmp(ar.what, "C") == 0) return "?";
    return fmt::format("function <{}:{}>", ar.short_src, ar.linedefined);
}

}  // namespace

std::string FunctionName(lua_State* L, int idx) {
    if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
    PushNameIndex(L);
    lua_pushvalue(L, idx);
    const std::string indexed = IndexedName(L, lua_gettop(L) - 1);
    lua_Debug ar{};
    lua_getinfo(L, ">S", &ar);  // pops the function
    lua_pop(L, 1);              // the index
    ar.namewhat = "";
    ar.name = nullptr;
    return Describe(ar, indexed);
}

std::string FormatTraceback(lua_State* L, lua_State* co, std::string_view message, int level) {
    std::string out(message);
    if (!out.empty()) out += '\n';
    out += "stack traceback:";
    int depth = level;
    lua_Debug probe;
    while (lua_getstack(co, depth, &probe)) ++depth;
    PushNameIndex(L);
    const int index = lua_gettop(L);
    lua_Debug ar;
    for (int at = level; lua_getstack(co, at, &ar); ++at) {
        if (depth - level > kLevelsFirst + kLevelsLast && at == level + kLevelsFirst) {
            out += "\n\t...";
            at = depth - kLevelsLast - 1;
            continue;
        }
        lua_getinfo(co, "Slnf", &ar);
        if (co != L) lua_xmove(co, L, 1);
        const std::string indexed = IndexedName(L, index);
        lua_pop(L, 1);
        out += "\n\t";
        out += ar.short_src;
        if (ar.currentline > 0) out += fmt::format(":{}", ar.currentline);
        out += ": in " + Describe(ar, indexed);
    }
    lua_pop(L, 1);  // the index
    return out;
}

int DebugTraceback(lua_State* L) {
    // debug.traceback([thread,] [message [, level]]), as the standard one takes it.
    int arg = 1;
    lua_State* co = L;
    if (lua_isthread(L, 1)) {
        co = lua_tothread(L, 1);
        arg = 2;
    }
    if (!lua_isnoneornil(L, arg) && !lua_isstring(L, arg)) {
        lua_pushvalue(L, arg);  // a message that is not text comes back as it is
        return 1;
    }
    const char* msg = lua_tostring(L, arg);
    const int level = static_cast<int>(luaL_optinteger(L, arg + 1, co == L ? 1 : 0));
    const std::string text = FormatTraceback(L, co, msg ? msg : "", level);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

}  // namespace script::bind
