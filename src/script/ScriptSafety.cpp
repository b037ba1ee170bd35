#include "src/script/ScriptSafety.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <lua.hpp>
#include <string>

#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"
#include "src/script/ScriptError.hpp"
#include "src/script/bind/State.hpp"

namespace script {

// ---------------------------------------------------------------- memory

// While set, jit.on leaves the compiler off.
bool g_compilerBlocked = false;

struct MemoryCap::State {
    lua_Alloc inner = nullptr;
    void* innerData = nullptr;
    std::size_t used = 0;
    std::size_t cap = 0;
    bool reported = false;
    // The state, for work posted to the next frame; gone with the cap.
    std::shared_ptr<lua_State*> live;
    bool flushPosted = false;
};

namespace {

// Compiled code that met a failed allocation is not safe to run again in this LuaJIT: at the start
// of the next frame, before any script runs, the compiled code goes and the compiler stays off.
void PostCompilerOff(MemoryCap::State& s) {
    if (s.flushPosted) return;
    s.flushPosted = true;
    eng::MainThread::Post([weak = std::weak_ptr<lua_State*>(s.live), state = &s] {
        auto live = weak.lock();
        if (!live) return;
        luaJIT_setmode(*live, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
        luaJIT_setmode(*live, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
        g_compilerBlocked = true;
        state->flushPosted = false;
    });
}

void* CappedAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto* s = static_cast<MemoryCap::State*>(ud);
    const std::size_t old = ptr ? osize : 0;
    // Only inside a protected call into the scripts: there the error reaches the script or the
    // caller's catch. The client's own pushes around a call never fail for the cap, since an error
    // outside any protected call would leave the state broken.
    if (nsize > old && s->cap > 0 && bind::g_callWatch.depth > 0 &&
        s->used - std::min(s->used, old) + nsize > s->cap) {
        if (!s->reported) {
            s->reported = true;
            // Not logged here: the allocator runs inside the interpreter.
            const std::size_t mb = s->cap >> 20;
            eng::MainThread::Post([mb] {
                eng::Debug::LogWarning(fmt::format(
                    "scripts reached their memory cap (script_memory_mb {0}): the allocation failed "
                    "with 'not enough memory'; the scripts run without the compiler from now on",
                    mb));
            });
        }
        PostCompilerOff(*s);
        return nullptr;
    }
    void* result = s->inner(s->innerData, ptr, osize, nsize);
    if (nsize == 0 || result) {
        s->used = s->used - std::min(s->used, old) + nsize;
        // Said again once the scripts came well below the cap.
        if (s->reported && s->used < s->cap / 4 * 3) s->reported = false;
    }
    return result;
}

}  // namespace

MemoryCap::MemoryCap(lua_State* L, std::size_t bytes) : state_(std::make_unique<State>()) {
    state_->inner = lua_getallocf(L, &state_->innerData);
    // What the state holds already, as its own count says.
    state_->used = static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 +
                   static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
    state_->cap = bytes;
    state_->live = std::make_shared<lua_State*>(L);
    g_compilerBlocked = false;
    lua_setallocf(L, &CappedAlloc, state_.get());
}

MemoryCap::~MemoryCap() = default;

std::size_t MemoryCap::InUse() const {
    return state_->used;
}

std::size_t MemoryCap::Cap() const {
    return state_->cap;
}

// ---------------------------------------------------------------- chunks

bool IsBinaryChunk(std::string_view bytes) {
    return !bytes.empty() && bytes[0] == LUA_SIGNATURE[0];
}

namespace {

std::string BinaryRefusal(std::string_view chunkName) {
    return fmt::format("{0}: binary chunks are refused, only script text runs", chunkName);
}

// loadtext(s, chunkname): loadstring that takes text only.
int LoadText(lua_State* L) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const char* name = luaL_optstring(L, 2, text);
    if (IsBinaryChunk({text, size})) {
        lua_pushnil(L);
        std::string chunk = name;
        if (!chunk.empty() && (chunk[0] == '=' || chunk[0] == '@')) chunk.erase(0, 1);
        const std::string message = BinaryRefusal(chunk.size() > 60 ? chunk.substr(0, 60) + "..." : chunk);
        lua_pushlstring(L, message.data(), message.size());
        return 2;
    }
    if (luaL_loadbuffer(L, text, size, name) != 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    return 1;
}

// compiler_allowed(): false once the compiler must stay off.
int CompilerAllowed(lua_State* L) {
    lua_pushboolean(L, !g_compilerBlocked);
    return 1;
}

// ---------------------------------------------------------------- nesting

int g_nested = 0;

// Calls upvalue `fn` with the values from `first` on, counted as one nesting level; errors pass
// through after the count is restored.
int NestedCall(lua_State* L, int fn, int first) {
    if (g_nested >= kMaxNestedCalls)
        return luaL_error(L, "C stack overflow (calls nested deeper than %d through coroutines or gsub)",
                          kMaxNestedCalls);
    lua_pushvalue(L, lua_upvalueindex(fn));
    lua_insert(L, first);
    ++g_nested;
    const int status = lua_pcall(L, lua_gettop(L) - first, LUA_MULTRET, 0);
    --g_nested;
    if (status != 0) return lua_error(L);
    return lua_gettop(L) - first + 1;
}

// coroutine.resume; upvalue 1: LuaJIT's own.
int GuardedResume(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTHREAD);
    if (g_nested >= kMaxNestedCalls) {
        lua_pushboolean(L, 0);
        lua_pushfstring(L, "C stack overflow (coroutines nested deeper than %d)", kMaxNestedCalls);
        return 2;
    }
    return NestedCall(L, 1, 1);
}

// The function coroutine.wrap returns; upvalue 1: the coroutine, 2: LuaJIT's resume.
int WrappedCall(lua_State* L) {
    if (g_nested >= kMaxNestedCalls) {
        luaL_where(L, 1);
        lua_pushfstring(L, "C stack overflow (coroutines nested deeper than %d)", kMaxNestedCalls);
        lua_concat(L, 2);
        return lua_error(L);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    const int results = NestedCall(L, 2, 1);
    const int base = lua_gettop(L) - results + 1;  // where "ok" is
    if (!lua_toboolean(L, base)) {
        // As Lua's own wrap: a message gets the caller's position.
        if (lua_isstring(L, base + 1)) {
            luaL_where(L, 1);
            lua_pushvalue(L, base + 1);
            lua_concat(L, 2);
        } else {
            lua_pushvalue(L, base + 1);
        }
        return lua_error(L);
    }
    return results - 1;
}

// coroutine.wrap; upvalue 1: LuaJIT's resume.
int GuardedWrap(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushcclosure(L, &WrappedCall, 2);
    return 1;
}

// string.gsub; upvalue 1: LuaJIT's own. A function replacement may call gsub again.
int GuardedGsub(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    const int kind = lua_type(L, 3);
    if (kind != LUA_TSTRING && kind != LUA_TNUMBER && kind != LUA_TTABLE && kind != LUA_TFUNCTION)
        return luaL_argerror(L, 3, "string/function/table expected");
    if (!lua_isnoneornil(L, 4)) luaL_checknumber(L, 4);
    if (kind != LUA_TFUNCTION) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
        return lua_gettop(L);
    }
    return NestedCall(L, 1, 1);
}

// ---------------------------------------------------------------- counts

// LuaJIT strings hold at most this many bytes.
constexpr double kMaxStringBytes = 0x7fffff00;

// string.rep; upvalue 1: LuaJIT's own, which reads the count as a 32-bit integer and so
// answers "" for 2^31 copies.
int CheckedRep(lua_State* L) {
    std::size_t length = 0, separator = 0;
    luaL_checklstring(L, 1, &length);
    const double count = std::floor(luaL_checknumber(L, 2));
    luaL_optlstring(L, 3, "", &separator);
    if (count >= 1 &&
        (count > 2147483647.0 || double(length) * count + double(separator) * (count - 1) > kMaxStringBytes))
        return luaL_error(L, "resulting string too large");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// Lua, given the C helpers: loaders that take text only, the limited jit table, and positions
// past 32 bits brought into range before LuaJIT cuts them to 32 bits (2^32 + 1 would read as 1).
constexpr char kHardenScript[] = R"lua(
local loadtext, ffi_open, compiler_switch, compiler_allowed = ...
local type, tostring, concat, setfenv = type, tostring, table.concat, setfenv

function loadstring(s, chunkname)
  return loadtext(s, chunkname)
end

function load(chunk, chunkname, mode, env)
  if type(mode) == "string" and not mode:find("t", 1, true) then
    return nil, "binary chunks are refused, only script text runs"
  end
  if type(chunk) == "function" then
    local parts = {}
    while true do
      local piece = chunk()
      if piece == nil or piece == "" then break end
      if type(piece) ~= "string" then return nil, "reader function must return a string" end
      parts[#parts + 1] = piece
    end
    chunk = concat(parts)
  elseif type(chunk) ~= "string" then
    error("bad argument #1 to 'load' (function expected, got " .. type(chunk) .. ")", 2)
  end
  local f, message = loadtext(chunk, chunkname or "=(load)")
  if f and env ~= nil then setfenv(f, env) end
  return f, message
end

-- The compiler's switches only; its internals (jit.util, jit.opt) stay closed.
local real = jit
local limited = { version = real.version, version_num = real.version_num, os = real.os, arch = real.arch,
  off = real.off, flush = real.flush }
local on = real.on
limited.on = function(...) if compiler_switch and compiler_allowed() then return on(...) end end
jit = limited
package.loaded.jit = limited
for _, name in ipairs({ "jit.util", "jit.opt", "jit.profile", "jit.vmdef", "jit.bcsave", "jit.dump",
                        "jit.v", "jit.p", "jit.zone" }) do
  package.loaded[name] = nil
  package.preload[name] = nil
end
if not ffi_open then
  package.loaded.ffi = nil
  package.preload.ffi = nil
end
-- Native modules: no library is loaded from the device's folders.
package.loadlib = nil
package.cpath = ""
package.loaders[4] = nil
package.loaders[3] = nil

local LIMIT = 2147483647
local function fit(i)
  if type(i) == "number" and (i > LIMIT or i < -LIMIT) then return i > 0 and LIMIT or -LIMIT end
  return i
end
local sub, byte, find, match, unpack_ = string.sub, string.byte, string.find, string.match, unpack
function string.sub(s, i, j) return sub(s, fit(i), fit(j)) end
function string.byte(s, i, j) return byte(s, fit(i), fit(j)) end
function string.find(s, p, init, plain) return find(s, p, fit(init), plain) end
function string.match(s, p, init) return match(s, p, fit(init)) end
function unpack(t, i, j) return unpack_(t, fit(i), fit(j)) end
function table.concat(t, sep, i, j) return concat(t, sep, fit(i), fit(j)) end
)lua";

}  // namespace

void RefuseBinaryChunk(std::string_view bytes, std::string_view chunkName) {
    if (!IsBinaryChunk(bytes)) return;
    std::string name(chunkName);
    if (!name.empty() && (name[0] == '@' || name[0] == '=')) name.erase(0, 1);
    const std::string message = BinaryRefusal(name);
    throw ScriptError(message, message);
}

void HardenLibraries(lua_State* L, const SafetyOptions& options) {
    g_nested = 0;
    const int top = lua_gettop(L);

    lua_getglobal(L, "coroutine");
    lua_getfield(L, -1, "resume");
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, &GuardedResume, 1);
    lua_setfield(L, -3, "resume");
    lua_pushcclosure(L, &GuardedWrap, 1);
    lua_setfield(L, -2, "wrap");
    lua_pop(L, 1);

    lua_getglobal(L, "string");
    lua_getfield(L, -1, "gsub");
    lua_pushcclosure(L, &GuardedGsub, 1);
    lua_setfield(L, -2, "gsub");
    lua_getfield(L, -1, "rep");
    lua_pushcclosure(L, &CheckedRep, 1);
    lua_setfield(L, -2, "rep");
    lua_pop(L, 1);

    if (luaL_loadbuffer(L, kHardenScript, sizeof kHardenScript - 1, "=[vor.safety]") != 0)
        throw ScriptError(lua_tostring(L, -1), lua_tostring(L, -1));
    lua_pushcfunction(L, &LoadText);
    lua_pushboolean(L, options.ffi);
    lua_pushboolean(L, options.compilerSwitch);
    lua_pushcfunction(L, &CompilerAllowed);
    if (lua_pcall(L, 4, 0, 0) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_settop(L, top);
        throw ScriptError(message, message);
    }
    lua_settop(L, top);
}

}  // namespace script
