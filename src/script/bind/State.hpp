#pragma once
// What the binding kit keeps per script state. There is one state at a time (LuaManager's); the
// kit attaches to it when it is made and detaches before it closes.
#include <lua.hpp>

#include <deque>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "src/script/bind/Kit.hpp"

namespace script::bind {

struct StateData {
    lua_State* L = nullptr;
    unsigned epoch = 0;
    bool closing = false;
    int traceback = LUA_NOREF;   // message handler for pcall
    int boxCache = LUA_NOREF;    // weak table: object id / pointer -> box
    int support = LUA_NOREF;     // the class helpers (support script "bind")
    int supportTables = LUA_NOREF;  // every support script's result by name
    int valueMeta[4] = {LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF};
    int functionMeta = LUA_NOREF;  // metatable of boxed std::function callbacks
    int boxMeta = LUA_NOREF;       // shared __eq/__tostring/__gc functions, by name
    std::unordered_map<TypeKey, std::unique_ptr<ClassInfo>> classes;
    std::unordered_map<std::string, ClassInfo*> byName;
    std::unordered_map<std::type_index, ClassInfo*> byType;
    std::deque<MemberInfo> members;
    GlobalDocs globals;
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
/// Calls the function below nargs arguments with the traceback handler; on error pops the
/// error and throws ScriptError.
void ProtectedCall(lua_State* L, int nargs, int nresults);
/// Pushes the traceback message handler.
void PushTraceback(lua_State* L);
/// lua_pcall with the handler at `handler`; on error pops the error and throws ScriptError
/// (the handler stays for the caller to pop).
void CallWithHandler(lua_State* L, int nargs, int nresults, int handler);
/// The runaway guard: a single call from C++ into Lua (ProtectedCall, CallWithHandler) that runs
/// longer than `milliseconds` raises a Lua error there, with its traceback. 0 turns it off (the
/// default: while on, LuaJIT runs the scripts in its interpreter, without compiling them).
void SetWatchdog(lua_State* L, long long milliseconds);

/// Loads a chunk; on a compile error throws ScriptError.
void LoadChunk(lua_State* L, std::string_view code, const std::string& chunkName);

}  // namespace script::bind
