#pragma once
// What the binding kit keeps per script state. There is one state at a time (LuaManager's); the
// kit attaches to it when it is made and detaches before it closes.
#include <array>
#include <chrono>
#include <deque>
#include <lua.hpp>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "src/script/bind/Kit.hpp"

namespace script::bind {

struct StateData {
    lua_State* L = nullptr;
    unsigned epoch = 0;
    bool closing = false;
    int traceback = LUA_NOREF;      // message handler for pcall
    int boxCache = LUA_NOREF;       // weak table: object id / pointer -> box
    int support = LUA_NOREF;        // the class helpers (support script "bind")
    int supportTables = LUA_NOREF;  // every support script's result by name
    int valueMeta[4] = {LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF};
    int functionMeta = LUA_NOREF;  // metatable of boxed std::function callbacks
    int boxMeta = LUA_NOREF;       // shared __eq/__tostring/__gc functions, by name
    std::unordered_map<TypeKey, std::unique_ptr<ClassInfo>> classes;
    std::unordered_map<std::string, ClassInfo*> byName;
    std::unordered_map<std::type_index, ClassInfo*> byType;
    std::deque<MemberInfo> members;
    GlobalDocs globals;
    // The key strings of paths looked up by name (GetPath), split and interned once: scripts are
    // called by name every frame, and interning the name again is most of a lookup's cost.
    struct PathKeys {
        std::string path;
        std::vector<int> refs;  // registry references of the parts' strings
    };
    std::array<PathKeys, 64> pathKeys;
};

/// The attached state, or null.
StateData* Current();
/// Makes the kit's tables and runs the support scripts (value types, class helpers, coroutines).
void Attach(lua_State* L);
/// Before lua_close: references die, boxes stop resolving.
void BeginDetach();
/// After lua_close.
void EndDetach();

MemberInfo* NewMember(std::string fullName);
/// Pushes the result of the named support script ("coroutine", ...).
void GetSupport(lua_State* L, const char* name);
/// Sets the value on top of the stack at a dotted global path (pops it), making tables on the way.
void SetPath(lua_State* L, std::string_view path);
/// Pushes the value at a dotted global path (nil when any part is missing).
void GetPath(lua_State* L, std::string_view path);
/// "file:line: " of the nearest script frame outside the support scripts.
std::string Where(lua_State* L);
/// The pcall message handler (adds the traceback).
int Traceback(lua_State* L);
/// The message and the stack of `co` from `level` ("stack traceback:\n\tfile:line: in ..."),
/// each function named by the global or field that holds it, else by how it was called, else by
/// where it was defined. `L` lends its stack (the same thread or the one running `co`).
std::string FormatTraceback(lua_State* L, lua_State* co, std::string_view message, int level);
/// How a traceback names the function at `idx`: "function 'Hero.Run'", "function <Main.lua:9>".
std::string FunctionName(lua_State* L, int idx);
/// debug.traceback([thread,] [message [, level]]) with the names above.
int DebugTraceback(lua_State* L);
/// Calls the function below nargs arguments with the traceback handler; on error pops the
/// error and throws ScriptError.
void ProtectedCall(lua_State* L, int nargs, int nresults);
/// The registry reference of the attached state's traceback handler; LUA_NOREF without one.
inline int g_tracebackRef = LUA_NOREF;
/// Pushes the traceback message handler.
inline void PushTraceback(lua_State* L) {
    if (g_tracebackRef != LUA_NOREF)
        lua_rawgeti(L, LUA_REGISTRYINDEX, g_tracebackRef);
    else
        lua_pushcfunction(L, &Traceback);
}

/// The calls from C++ into Lua under way, and when the outermost one started (for the watchdog).
struct CallWatch {
    long long limitMs = 0;
    int depth = 0;
    std::chrono::steady_clock::time_point start;
};
inline CallWatch g_callWatch;

/// Counts a call from C++ into Lua; the outermost one starts the watchdog's clock.
class CallScope {
  public:
    CallScope() {
        // The clock is read only while the guard is on: calls stay cheap without it.
        if (g_callWatch.depth++ == 0 && g_callWatch.limitMs > 0)
            g_callWatch.start = std::chrono::steady_clock::now();
    }
    ~CallScope() { --g_callWatch.depth; }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
};

/// Pops the error of a failed call and throws it as ScriptError.
[[noreturn]] void ThrowCallError(lua_State* L);

/// lua_pcall counted by the watchdog; its status.
inline int CountedPcall(lua_State* L, int nargs, int nresults, int handler) {
    CallScope scope;
    return lua_pcall(L, nargs, nresults, handler);
}

/// lua_pcall with the handler at `handler`; on error pops the error and throws ScriptError
/// (the handler stays for the caller to pop). Inline: every call by name goes through here.
inline void CallWithHandler(lua_State* L, int nargs, int nresults, int handler) {
    if (CountedPcall(L, nargs, nresults, handler) != 0) ThrowCallError(L);
}
/// The runaway guard: a single call from C++ into Lua (ProtectedCall, CallWithHandler) that runs
/// longer than `milliseconds` raises a Lua error there, with its traceback. 0 turns it off (the
/// default: while on, LuaJIT runs the scripts in its interpreter, without compiling them).
void SetWatchdog(lua_State* L, long long milliseconds);

/// Pushes an argument of a call into Lua; numbers, the common case, without visiting the value.
inline void PushArgument(lua_State* L, const LuaValue& v) {
    if (const double* d = std::get_if<double>(&v.Get()))
        lua_pushnumber(L, *d);
    else
        v.Push(L);
}
/// The result of a call into Lua at idx; numbers, the common case, read at once.
inline LuaValue ResultAt(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TNUMBER) return LuaValue(lua_tonumber(L, idx));
    return LuaValue::FromStack(L, idx);
}

/// Loads a chunk; on a compile error throws ScriptError.
void LoadChunk(lua_State* L, std::string_view code, const std::string& chunkName);

}  // namespace script::bind
