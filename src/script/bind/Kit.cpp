/*
 * Connects C++ classes, functions and enumerations to a Lua state and carries values and errors
 * across. Attach makes the one StateData, prepares the metatables and runs the support scripts;
 * ClassBuilder, Enum and Function then fill the Lua tables with closures that carry a MemberInfo
 * for error texts. C++ objects travel as Box userdata, made by the push functions and unwrapped by
 * CheckObject. PushError turns C++ exceptions into Lua error text, and ProtectedCall turns Lua
 * errors into ScriptError. Attach must come before registration, and a base class before those
 * derived from it.
 */
#include "src/script/bind/Kit.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Component.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "src/script/bind/State.hpp"
#include "src/script/support/SupportScripts.hpp"

namespace script::bind {
namespace {

constexpr std::uint32_t kBoxMagic = 0x564f5242;  // "VORB"
// Start of the chunk names RunSupport gives, such as "=[vor.bind]". Where skips chunks with this
// prefix, so errors point at the script that called the support code.
constexpr const char* kSupportPrefix = "=[vor";

// The functions here read this pointer instead of looking the data up by lua_State, so one state
// can be attached at a time.
StateData* g_state = nullptr;
// Goes up with each Attach, so that a static which caches a pointer into StateData can tell that
// it belongs to an earlier state.
unsigned g_epoch = 0;

void GetRef(lua_State* L, int ref) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
}

int Ref(lua_State* L) {
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Finds whose closure is running, for error texts. Level 0 is the running C function itself; the
// result is null when nothing runs or the function carries no such upvalue. The Lua stack is left
// as it was.
MemberInfo* RunningMember(lua_State* L) {
    // Every closure the kit makes carries its MemberInfo as first upvalue.
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar)) return nullptr;
    lua_getinfo(L, "f", &ar);
    const bool isC = lua_iscfunction(L, -1);
    MemberInfo* info = nullptr;
    if (isC && lua_getupvalue(L, -1, 1)) {
        // A C function made elsewhere may have any kind of first upvalue, so its type is tested
        // before the pointer is used.
        if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) info = static_cast<MemberInfo*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return info;
}

// Converts the pointer step by step to the topmost base. A base part can lie at another address
// than the whole object, so two boxes of different classes can be compared only after both are
// brought to the same root.
void* RootPointer(const Box* b, const ClassInfo** root) {
    const ClassInfo* c = b->cls;
    void* p = b->ptr;
    while (c->parent && c->toParent) {
        p = c->toParent(p);
        c = c->parent;
    }
    *root = c;
    return p;
}

// An engine object is looked up by its handle, without touching ptr, which may be stale. Other
// boxes count as alive while ptr is not null.
bool BoxAlive(const Box* b) {
    if (!b->cls->toObject) return b->ptr != nullptr;
    return eng::ObjectTable::Resolve(b->handle) != nullptr;
}

int BoxEq(lua_State* L) {
    Box* a = ToBox(L, 1);
    Box* b = ToBox(L, 2);
    if (!a || !b) {
        lua_pushboolean(L, 0);
        return 1;
    }
    const ClassInfo* ra = nullptr;
    const ClassInfo* rb = nullptr;
    void* pa = RootPointer(a, &ra);
    void* pb = RootPointer(b, &rb);
    bool same = ra == rb && pa == pb;
    // For two engine objects the handles replace the address result, since an address can be used
    // again once an object is gone.
    if (a->cls->toObject && b->cls->toObject) same = a->handle == b->handle;
    lua_pushboolean(L, same);
    return 1;
}

int BoxToString(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (!b) {
        lua_pushstring(L, "?");
        return 1;
    }
    if (b->cls->toObject) {
        // GetName reads the object, so a destroyed one has to be caught before that call.
        if (!BoxAlive(b)) {
            lua_pushstring(L, "null");
            return 1;
        }
        eng::Object* o = b->cls->toObject(b->ptr);
        std::string s = fmt::format("{} ({})", o->GetName(), b->cls->name);
        lua_pushlstring(L, s.data(), s.size());
        return 1;
    }
    lua_pushfstring(L, "%s: %p", b->cls->name.c_str(), b->ptr);
    return 1;
}

int BoxGc(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (b && b->owned && b->cls->destroy && b->ptr) {
        void* p = b->ptr;
        // Cleared before the destructor runs, so that another call for the same box finds nothing
        // to destroy.
        b->ptr = nullptr;
        try {
            b->cls->destroy(p);
        } catch (...) {
            // Destructors called from the collector must not throw into Lua.
        }
    }
    return 0;
}

int IsNull(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        lua_pushboolean(L, 1);
        return 1;
    }
    Box* b = ToBox(L, 1);
    // A box whose engine object was destroyed counts as null; a value that is no box, such as a
    // number or a table, does not.
    lua_pushboolean(L, b ? !BoxAlive(b) : 0);
    return 1;
}

// Takes the setter's place for a read-only property, so that an assignment fails with a message
// that names the property.
int ReadOnlyBody(lua_State* L) {
    MemberInfo* m = RunningMember(L);
    ThrowMessage(fmt::format("property '{}' is read-only", m ? m->fullName : "?"));
}

int WriteOnlyBody(lua_State* L) {
    MemberInfo* m = RunningMember(L);
    ThrowMessage(fmt::format("property '{}' is write-only", m ? m->fullName : "?"));
}

// Enumeration values are plain integers in Lua, so converting one needs only the type check and
// the conversion to an integer.
int IntToEnum(lua_State* L) {
    if (lua_type(L, 1) != LUA_TNUMBER) ThrowArgType(L, 1, "number");
    lua_pushinteger(L, lua_tointeger(L, 1));
    return 1;
}

struct BoxedFunction {
    std::function<int(lua_State*)> body;
};

int CallBoxedFunction(lua_State* L) {
    // Upvalue 1 is the MemberInfo, where RunningMember looks for it, so the function itself sits
    // in upvalue 2.
    auto* f = static_cast<BoxedFunction*>(lua_touserdata(L, lua_upvalueindex(2)));
    return f->body(L);
}

int GcBoxedFunction(lua_State* L) {
    // The object was built with placement new in Lua's memory: only its destructor is run here,
    // and Lua frees the block.
    static_cast<BoxedFunction*>(lua_touserdata(L, 1))->~BoxedFunction();
    return 0;
}

// Picks the class a script sees for an object, from its runtime type: first the types already
// known, then for components the chain of type infos up to a registered name, then the kind name.
// The result can still be null when not even "Object" is registered.
ClassInfo* DynamicClassOf(eng::Object* o, ClassInfo* staticClass) {
    StateData* s = g_state;
    const std::type_index type(typeid(*o));
    if (auto it = s->byType.find(type); it != s->byType.end()) return it->second;
    ClassInfo* found = nullptr;
    if (auto* c = dynamic_cast<eng::Component*>(o)) {
        for (const eng::TypeInfo* t = c->GetTypeInfo(); t && !found; t = t->base)
            found = FindClassByName(t->name);
    }
    if (!found) found = FindClassByName(o->GetKindName());
    // The static type may be more derived than what the name walk found.
    if (staticClass) {
        if (!found) return staticClass;
        // If the walk found B and the caller's static class D derives from B, D wins. This answer
        // is not stored in byType, because it depends on the caller.
        for (ClassInfo* c = staticClass; c; c = c->parent)
            if (c == found) return staticClass;
    }
    // Stores the result of the walk, so the next object of this runtime type skips it. The class
    // stored may be a base of the real type.
    if (found) s->byType.emplace(type, found);
    return found ? found : FindClassByName("Object");
}

Box* NewBox(lua_State* L, ClassInfo* cls, void* ptr, bool owned) {
    auto* b = static_cast<Box*>(lua_newuserdata(L, sizeof(Box)));
    // The fields are all set before the metatable goes on, so a metamethod never meets a
    // half-filled box.
    b->magic = kBoxMagic;
    b->owned = owned;
    b->cls = cls;
    b->ptr = ptr;
    b->handle = {};
    GetRef(L, cls->metatable);
    lua_setmetatable(L, -2);
    return b;
}

std::string ArgTypes(lua_State* L) {
    std::string out;
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) out += ", ";
        out += TypeNameAt(L, i);
    }
    return out;
}

// Leaves the script's single result on the stack for the caller to store.
void RunSupport(lua_State* L, const SupportScript& script) {
    LoadChunk(L, script.source, std::string("=[vor.") + script.name + "]");
    ProtectedCall(L, 0, 1);
}

// Needs an absolute index, since pushing the key would shift a negative one, and a key of one
// character. A raw read without metamethods; numeric strings are refused, and `out` keeps its
// value when the field is no number.
bool ReadNumberField(lua_State* L, int t, const char* key, float& out) {
    lua_pushlstring(L, key, 1);
    lua_rawget(L, t);
    const bool ok = lua_type(L, -1) == LUA_TNUMBER;
    if (ok) out = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return ok;
}

void SetNumberField(lua_State* L, const char* key, double v) {
    lua_pushlstring(L, key, 1);
    lua_pushnumber(L, v);
    lua_rawset(L, -3);
}

void SetValueMeta(lua_State* L, int which) {
    const int ref = g_state ? g_state->valueMeta[which] : LUA_NOREF;
    // Without a metatable for this type the value stays a plain table with its fields.
    if (ref == LUA_NOREF) return;
    GetRef(L, ref);
    lua_setmetatable(L, -2);
}

}  // namespace

// ---------------------------------------------------------------- state

StateData* Current() {
    // Null as soon as BeginDetach has run, although the data lives on until EndDetach.
    return g_state && !g_state->closing ? g_state : nullptr;
}

void Attach(lua_State* L) {
    auto* s = new StateData();
    s->L = L;
    s->epoch = ++g_epoch;
    // Set before the rest because NewMember and the registration calls below reach the data
    // through it.
    g_state = s;

    lua_pushcfunction(L, &Traceback);
    s->traceback = Ref(L);
    // The handler must be in place before the first support script runs, since that goes through
    // ProtectedCall.
    g_tracebackRef = s->traceback;
    // Scripts' own tracebacks (and the coroutines' support script) name functions the same way.
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, &DebugTraceback);
        lua_setfield(L, -2, "traceback");
    }
    lua_pop(L, 1);

    lua_newtable(L);
    lua_newtable(L);
    // Weak values: the cache does not keep a box alive. Once no script holds the box it can be
    // collected, and the next push makes a new one.
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    s->boxCache = Ref(L);

    lua_newtable(L);
    lua_pushcfunction(L, &GcBoxedFunction);
    lua_setfield(L, -2, "__gc");
    s->functionMeta = Ref(L);

    // The keys have no underscores because this table is not used as a metatable: it is passed to
    // instance_mt as an argument.
    lua_newtable(L);
    lua_pushcfunction(L, &BoxEq);
    lua_setfield(L, -2, "eq");
    lua_pushcfunction(L, &BoxToString);
    lua_setfield(L, -2, "tostring");
    lua_pushcfunction(L, &BoxGc);
    lua_setfield(L, -2, "gc");
    s->boxMeta = Ref(L);

    Function(L, "IsNull", &Thunk<&IsNull>);

    // The class helpers first: value types and everything after may rely on them. Each
    // script's result is kept under its name.
    lua_newtable(L);
    s->supportTables = Ref(L);
    for (const SupportScript& script : SupportScripts()) {
        RunSupport(L, script);
        // ClassBuilder takes instance_mt and class_mt from this script's result, so it gets a
        // reference of its own besides its entry in supportTables.
        if (std::strcmp(script.name, "bind") == 0) {
            lua_pushvalue(L, -1);
            s->support = Ref(L);
        }
        GetRef(L, s->supportTables);
        // The result moves above the table, as setfield takes the value from the top; one pop then
        // clears the table.
        lua_insert(L, -2);
        lua_setfield(L, -2, script.name);
        lua_pop(L, 1);
    }
    // The order has to match kVector2, kVector3, kQuaternion and kColor, which index valueMeta,
    // and the name list in TypeNameAt.
    const char* valueNames[] = {"Vector2", "Vector3", "Quaternion", "Color"};
    for (int k = 0; k < 4; ++k) {
        lua_getglobal(L, valueNames[k]);
        // The global class table itself serves as the metatable of its values. Ref pops it, so
        // only the other branch needs a pop.
        if (lua_istable(L, -1))
            s->valueMeta[k] = Ref(L);
        else
            lua_pop(L, 1);
    }
}

void BeginDetach() {
    if (g_state) g_state->closing = true;
}

void EndDetach() {
    g_tracebackRef = LUA_NOREF;
    // Boxes point at ClassInfo records owned by this data, and BoxGc reads them, so no box may be
    // left to collect when this runs.
    delete g_state;
    g_state = nullptr;
}

MemberInfo* NewMember(std::string fullName) {
    // Closures keep the returned address as light userdata, so the elements of `members` must not
    // move as more are added.
    g_state->members.push_back(MemberInfo{std::move(fullName)});
    return &g_state->members.back();
}

// Leaves the result of the named support script on the stack, or nil when there is none.
void GetSupport(lua_State* L, const char* name) {
    GetRef(L, g_state->supportTables);
    lua_getfield(L, -1, name);
    lua_remove(L, -2);
}

namespace {
int IndexBody(lua_State* L) {
    // Expects a table and a key. It may call __index and raise an error, which is why GetLongPath
    // runs it through lua_pcall.
    lua_gettable(L, 1);
    return 1;
}
}  // namespace

// Takes the value from the top of the stack and stores it under a dotted path: for "A.B.C", A and
// B are found or created as tables and C is set in B. Reads and writes are raw, so a metatable on
// the globals is not asked.
void SetPath(lua_State* L, std::string_view path) {
    const int value = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    size_t start = 0;
    while (true) {
        const size_t dot = path.find('.', start);
        std::string_view part =
            path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        lua_pushlstring(L, part.data(), part.size());
        if (dot == std::string_view::npos) {
            lua_pushvalue(L, value);
            lua_rawset(L, -3);
            break;
        }
        lua_rawget(L, -2);
        // A part that is missing or holds something other than a table is replaced by a new table.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, part.data(), part.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        lua_remove(L, -2);
        start = dot + 1;
    }
    // Drops the last table and the value together, so the stack ends one lower than at entry.
    lua_settop(L, value - 1);
}

namespace {

// A slot of the path key cache from the length and three characters: cheap, and a clash only
// costs a miss.
std::size_t PathSlot(std::string_view path) {
    constexpr std::size_t kSlots = std::tuple_size_v<decltype(StateData::pathKeys)>;
    static_assert((kSlots & (kSlots - 1)) == 0);
    const auto at = [&](std::size_t i) {
        return static_cast<std::size_t>(static_cast<unsigned char>(path[i]));
    };
    // The path must not be empty, since its first, middle and last characters are read. "Foo"
    // gives 21 + 210 + 555 + 111 = 897, of which the mask keeps the low bits; with 64 slots that
    // would be slot 1. The mask works only for a power of two.
    return (path.size() * 7 + at(0) * 3 + at(path.size() / 2) * 5 + at(path.size() - 1)) & (kSlots - 1);
}

[[gnu::noinline]] const std::vector<int>* FillPathKeys(lua_State* L, StateData::PathKeys& entry,
                                                       std::string_view path) {
    // Frees the strings of the path that held the slot before, so the registry does not grow with
    // each clash.
    for (int ref : entry.refs) luaL_unref(L, LUA_REGISTRYINDEX, ref);
    entry.refs.clear();
    // The path is cleared first and set last: if a Lua error cuts the filling short, the entry
    // matches no path and is filled again next time.
    entry.path.clear();
    for (std::size_t start = 0;;) {
        const std::size_t dot = path.find('.', start);
        const std::string_view part =
            path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        lua_pushlstring(L, part.data(), part.size());
        entry.refs.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    entry.path.assign(path);
    return &entry.refs;
}

/// The registry references of the strings of the path's parts; null without a state.
const std::vector<int>* PathKeysOf(lua_State* L, std::string_view path) {
    StateData* s = g_state;
    // An empty path would make PathSlot read outside the text. With null the caller splits the
    // path itself.
    if (!s || s->closing || path.empty()) return nullptr;
    StateData::PathKeys& entry = s->pathKeys[PathSlot(path)];
    // The result points into the slot, so it holds only until another path takes that slot.
    if (entry.path == path) return &entry.refs;
    return FillPathKeys(L, entry, path);
}

// Dotted paths, and any path while no state is attached.
[[gnu::noinline]] void GetLongPath(lua_State* L, std::string_view path, const std::vector<int>* keys) {
    std::size_t start = 0;  // of the next part, when the parts are not cached
    std::size_t index = 0;  // of the next part
    const auto pushPart = [&] {
        if (keys) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, (*keys)[index]);
        } else {
            const std::size_t dot = path.find('.', start);
            const std::string_view part =
                path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
            lua_pushlstring(L, part.data(), part.size());
        }
    };
    // The number of parts is the number of dots plus one: "a.b.c" has 3.
    const std::size_t parts =
        keys ? keys->size() : static_cast<std::size_t>(std::count(path.begin(), path.end(), '.')) + 1;
    if (parts == 1) {
        pushPart();
        lua_rawget(L, LUA_GLOBALSINDEX);
        return;
    }
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    for (;; ++index) {
        // A part that leads to something other than a table ends the walk with nil instead of an
        // error.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        pushPart();
        lua_rawget(L, -2);
        // The raw read comes first, so the slower protected call is made only for a missing key in
        // a table that has a metatable.
        if (lua_isnil(L, -1) && lua_getmetatable(L, -2)) {
            // Inherited through __index: asked in a protected call, since a bound class raises
            // an error for a member it lacks, where this answers nil.
            lua_pop(L, 2);
            lua_pushcfunction(L, &IndexBody);
            lua_pushvalue(L, -2);
            pushPart();
            if (lua_pcall(L, 2, 1, 0) != 0) {
                lua_pop(L, 1);
                lua_pushnil(L);
            }
        }
        lua_remove(L, -2);
        if (index + 1 == parts) return;
        // Moves behind the next dot. There is one, as the last part has returned above.
        if (!keys) start = path.find('.', start) + 1;
    }
}

}  // namespace

void GetPath(lua_State* L, std::string_view path) {
    const std::vector<int>* keys = PathKeysOf(L, path);
    if (keys && keys->size() == 1) {
        // A plain global: no strict-mode __index of the globals is woken for a lookup.
        lua_rawgeti(L, LUA_REGISTRYINDEX, keys->front());
        lua_rawget(L, LUA_GLOBALSINDEX);
        return;
    }
    GetLongPath(L, path, keys);
}

// Position prefix for error texts, such as "a.lua:12: ", from the nearest Lua frame that is not
// support code. Level 0 is the C function itself, so the search starts at 1 and gives up with an
// empty text after level 11.
std::string Where(lua_State* L) {
    lua_Debug ar;
    for (int level = 1; level < 12 && lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Sl", &ar);
        // C functions have no current line, so they are passed over.
        if (ar.currentline <= 0) continue;
        if (std::strncmp(ar.source, kSupportPrefix, std::strlen(kSupportPrefix)) == 0) continue;
        return fmt::format("{}:{}: ", ar.short_src, ar.currentline);
    }
    return {};
}

// The message handler of ProtectedCall. It runs before the stack unwinds, so the frames that
// failed can still be listed.
int Traceback(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    std::string fallback;
    if (!msg) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1)) {
            // Copied before the pop, because Lua may free the string once it has left the stack.
            fallback = lua_tostring(L, -1);
            lua_pop(L, 1);
        } else {
            fallback = fmt::format("(error object is a {} value)", luaL_typename(L, 1));
        }
        msg = fallback.c_str();
    }
    // Level 1 leaves the handler itself out of the listing.
    const std::string text = FormatTraceback(L, L, msg, 1);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

namespace {

// Instructions between two looks at the clock.
constexpr int kWatchdogCount = 1000;

void WatchdogHook(lua_State* L, lua_Debug*) {
    // Does nothing outside a counted call or with the limit off.
    if (g_callWatch.depth == 0 || g_callWatch.limitMs <= 0) return;
    const auto ran = std::chrono::steady_clock::now() - g_callWatch.start;
    if (ran < std::chrono::milliseconds(g_callWatch.limitMs)) return;
    // Level 0 inside a hook is the running function: the line that was looping.
    luaL_where(L, 0);
    lua_pushfstring(L, "script ran longer than %d ms in one call (script_watchdog_ms)",
                    int(g_callWatch.limitMs));
    lua_concat(L, 2);
    lua_error(L);
}

}  // namespace

[[noreturn]] void ThrowCallError(lua_State* L) {
    std::string full = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
    lua_pop(L, 1);
    // Splits what the Traceback handler joined: "a.lua:3: boom", then a line starting with "stack
    // traceback:", gives the first part as the message and the whole as the full text.
    const size_t cut = full.find("\nstack traceback:");
    std::string message = cut == std::string::npos ? full : full.substr(0, cut);
    throw ScriptError(std::move(message), std::move(full));
}

void SetWatchdog(lua_State* L, long long milliseconds) {
    g_callWatch.limitMs = milliseconds > 0 ? milliseconds : 0;
    // Compiled code never calls hooks: with the guard on, the scripts run in the interpreter.
    if (g_callWatch.limitMs > 0) {
        // Flushing drops the traces compiled before, which would go on running without the hook;
        // the next call stops new ones from being made.
        luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
        luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
        lua_sethook(L, &WatchdogHook, LUA_MASKCOUNT, kWatchdogCount);
    } else {
        lua_sethook(L, nullptr, 0, 0);
        luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
    }
}

// Calls the function below the top nargs values. With nargs 2 and a top of 5 the function is at 3;
// the handler goes in at 3 and the function moves to 4. Removing slot 3 afterwards leaves just the
// results, or the error for ThrowCallError.
void ProtectedCall(lua_State* L, int nargs, int nresults) {
    const int fn = lua_gettop(L) - nargs;
    PushTraceback(L);
    lua_insert(L, fn);
    const int status = CountedPcall(L, nargs, nresults, fn);
    lua_remove(L, fn);  // the handler, under the results or the error
    if (status != 0) ThrowCallError(L);
}

// Leaves the compiled chunk on the stack without running it. A syntax error has no call stack, so
// the short and the full text are the same.
void LoadChunk(lua_State* L, std::string_view code, const std::string& chunkName) {
    if (luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str()) != 0) {
        std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "syntax error";
        lua_pop(L, 1);
        throw ScriptError(message, message);
    }
}

// ---------------------------------------------------------------- errors

void ThrowArgType(lua_State* L, int idx, const char* expected) {
    // Carries only the index and the reason. The position and the member's name are added in
    // PushError, where the running closure is known.
    throw BindError(BindError::Kind::Argument, idx,
                    fmt::format("{} expected, got {}", expected, TypeNameAt(L, idx)));
}

void ThrowArgRange(lua_State* L, int idx, double lowest, double highest) {
    throw BindError(
        BindError::Kind::Argument, idx,
        fmt::format("number {} out of range {:.0f}..{:.0f}", lua_tonumber(L, idx), lowest, highest));
}

void ThrowArgCount(lua_State* L, int expected, bool orMore) {
    throw BindError(BindError::Kind::Count, 0,
                    fmt::format("{}{} expected, got {}", expected, orMore ? " or more" : "", lua_gettop(L)));
}

void ThrowNoOverload(lua_State* L) {
    // The index -1 sets this apart from the 0 of ThrowArgCount. The text lists what was passed, as
    // in "no overload takes (number, Vector3)".
    throw BindError(BindError::Kind::Count, -1, fmt::format("no overload takes ({})", ArgTypes(L)));
}

void ThrowMessage(std::string message) {
    throw BindError(BindError::Kind::Message, 0, std::move(message));
}

// Builds the Lua error text, for example "a.lua:7: bad argument #2 to 'Foo.Bar' (number expected,
// got nil)", and leaves it on the stack. The -1 cannot be a result count, so it tells the caller
// to raise the error; raising it here could jump over the strings still alive in this function.
int PushError(lua_State* L, const std::exception& e) {
    MemberInfo* m = RunningMember(L);
    const char* name = m ? m->fullName.c_str() : "?";
    std::string text;
    if (auto* b = dynamic_cast<const BindError*>(&e)) {
        switch (b->GetKind()) {
            case BindError::Kind::Argument:
                text = fmt::format("{}bad argument #{} to '{}' ({})", Where(L), b->Index(), name, b->what());
                break;
            case BindError::Kind::Count:
                text = fmt::format("{}wrong number of arguments to '{}' ({})", Where(L), name, b->what());
                break;
            case BindError::Kind::Message:
                text = Where(L) + b->what();
                break;
        }
    } else if (auto* s = dynamic_cast<const ScriptError*>(&e)) {
        // Back into Lua as the message alone: the handler that catches it adds the traceback.
        text = s->Message();
    } else {
        text = fmt::format("{}{}: {}", Where(L), name, e.what());
    }
    lua_pushlstring(L, text.data(), text.size());
    return -1;
}

void CheckStack(lua_State* L, int base, int results) {
    const int top = lua_gettop(L);
    // With 2 values on entry and 1 result the top must be 3. Any other height stops the program,
    // since the values Lua would take as results could be the wrong ones.
    if (top != base + results) {
        MemberInfo* m = RunningMember(L);
        std::fprintf(stderr, "lua stack unbalanced in '%s': %d values on entry, %d results, %d on return\n",
                     m ? m->fullName.c_str() : "?", base, results, top);
        std::abort();
    }
}

const char* TypeNameAt(lua_State* L, int idx) {
    // The most telling name wins: the class of a box, then a value type known by its metatable,
    // then Lua's own type name.
    if (Box* b = ToBox(L, idx)) return b->cls->name.c_str();
    if (lua_istable(L, idx) && g_state) {
        static const char* names[] = {"Vector2", "Vector3", "Quaternion", "Color"};
        for (int k = 0; k < 4; ++k)
            if (HasValueMetatable(L, idx, k)) return names[k];
    }
    return luaL_typename(L, idx);
}

// ---------------------------------------------------------------- classes and objects

ClassInfo* FindClass(TypeKey key) {
    if (!g_state) return nullptr;
    auto it = g_state->classes.find(key);
    return it == g_state->classes.end() ? nullptr : it->second.get();
}

std::string ClassNameOfKey(TypeKey key) {
    ClassInfo* c = FindClass(key);
    return c ? c->name : "any";
}

ClassInfo* FindClassByName(std::string_view name) {
    if (!g_state) return nullptr;
    auto it = g_state->byName.find(std::string(name));
    return it == g_state->byName.end() ? nullptr : it->second;
}

ClassInfo* FindClassByType(const std::type_info& type) {
    if (!g_state) return nullptr;
    // The map also holds what DynamicClassOf stored, so a type that was never registered itself
    // can be answered with a base class.
    auto it = g_state->byType.find(std::type_index(type));
    return it == g_state->byType.end() ? nullptr : it->second;
}

Box* ToBox(lua_State* L, int idx) {
    // Light userdata and everything but full userdata give a length of 0 here.
    auto* b = static_cast<Box*>(lua_touserdata(L, idx));
    // The size is compared before the magic is read, so a smaller userdata is never read past its
    // end.
    if (!b || lua_objlen(L, idx) != sizeof(Box)) return nullptr;
    return b->magic == kBoxMagic ? b : nullptr;
}

// Unwraps a box as the class with this key, converting the pointer at each step towards the base.
// A value of another kind gives null and leaves the reaction to the caller; a fitting object that
// was destroyed throws.
void* CheckObject(lua_State* L, int idx, TypeKey key, const char*) {
    Box* b = ToBox(L, idx);
    if (!b) return nullptr;
    ClassInfo* c = b->cls;
    void* p = b->ptr;
    while (c && c->key != key) {
        if (!c->toParent) return nullptr;
        p = c->toParent(p);
        c = c->parent;
    }
    if (!c) return nullptr;
    if (!BoxAlive(b))
        throw BindError(BindError::Kind::Argument, idx, fmt::format("the {} was destroyed", b->cls->name));
    return p;
}

// Asks for the class only: the box of a destroyed object still counts, and CheckObject reports the
// destruction.
bool IsObject(lua_State* L, int idx, TypeKey key) {
    Box* b = ToBox(L, idx);
    if (!b) return false;
    for (ClassInfo* c = b->cls; c; c = c->parent)
        if (c->key == key) return true;
    return false;
}

void PushEngineObject(lua_State* L, eng::Object* o, ClassInfo* staticClass) {
    if (!o || !g_state) {
        lua_pushnil(L);
        return;
    }
    ClassInfo* cls = DynamicClassOf(o, staticClass);
    if (!cls) ThrowMessage(fmt::format("no script class for a {}", o->GetKindName()));
    GetRef(L, g_state->boxCache);
    lua_rawgeti(L, -1, o->GetInstanceID());
    // A cached box is reused only if class and handle both agree. The class can differ because
    // DynamicClassOf may follow the caller's static type.
    if (Box* b = ToBox(L, -1); b && b->cls == cls && b->handle == o->GetHandle()) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    // Never owned: the collector frees the box but leaves the engine object alone.
    Box* b = NewBox(L, cls, cls->fromObject(o), false);
    b->handle = o->GetHandle();
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, o->GetInstanceID());
    lua_remove(L, -2);
}

void PushPlainObject(lua_State* L, void* ptr, ClassInfo* cls, bool owned) {
    if (!ptr || !cls || !g_state) {
        lua_pushnil(L);
        return;
    }
    GetRef(L, g_state->boxCache);
    lua_pushlightuserdata(L, ptr);
    // An owning push skips the lookup, because it needs a box that will destroy the object; a
    // cached box for the same address may not own it.
    if (!owned) {
        lua_rawget(L, -2);
        // The class is compared as well, since an object and its first member can share an
        // address.
        if (Box* b = ToBox(L, -1); b && b->cls == cls && b->ptr == ptr) {
            lua_remove(L, -2);
            return;
        }
        lua_pop(L, 1);
        lua_pushlightuserdata(L, ptr);
    }
    NewBox(L, cls, ptr, owned);
    lua_pushvalue(L, -1);
    lua_insert(L, -4);  // box, cache, key, box
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

int PushStdFunction(lua_State* L, std::function<int(lua_State*)> body) {
    static MemberInfo* info = nullptr;
    static unsigned infoEpoch = 0;
    // All callbacks share one MemberInfo. After a new Attach the old one is gone with its
    // StateData, so the epoch decides when to make another.
    if (!info || infoEpoch != g_state->epoch) {
        info = NewMember("callback");
        infoEpoch = g_state->epoch;
    }
    lua_pushlightuserdata(L, info);
    // Constructed before the metatable is set, so __gc only ever destroys a finished object.
    new (lua_newuserdata(L, sizeof(BoxedFunction))) BoxedFunction{std::move(body)};
    GetRef(L, g_state->functionMeta);
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, &Thunk<&CallBoxedFunction>, 2);
    return 1;
}

// ---------------------------------------------------------------- numbers

std::int64_t ToInt64(lua_State* L, int i, bool allowText) {
    if (lua_type(L, i) == LUA_TNUMBER) {
        const double d = lua_tonumber(L, i);
        constexpr double limit = 9223372036854775808.0;  // 2^63
        // Written as a negated test so that NaN fails too. The upper bound is exclusive because
        // 2^63 does not fit, and a cast from outside the range would be undefined. Fractions are
        // cut off: 3.9 gives 3 and -3.9 gives -3.
        if (!(d >= -limit && d < limit)) ThrowArgRange(L, i, -limit, limit - 1);
        return static_cast<std::int64_t>(d);
    }
    // PushInt64 sends large values as text, and this reads them back without loss. The whole
    // string must be a number in range: "12x" and an empty string end in the type error.
    if (allowText && lua_type(L, i) == LUA_TSTRING) {
        size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        std::int64_t v = 0;
        auto [end, ec] = std::from_chars(s, s + n, v);
        if (ec == std::errc() && end == s + n) return v;
    }
    ThrowArgType(L, i, "number");
}

std::uint64_t ToUInt64(lua_State* L, int i, bool allowText) {
    if (lua_type(L, i) == LUA_TNUMBER) {
        const double d = lua_tonumber(L, i);
        constexpr double limit = 18446744073709551616.0;  // 2^64
        // Anything above -1 passes, since the cast cuts towards zero: -0.5 becomes 0, while -1 is
        // refused.
        if (!(d > -1 && d < limit)) ThrowArgRange(L, i, 0, limit - 1);
        return static_cast<std::uint64_t>(d);
    }
    if (allowText && lua_type(L, i) == LUA_TSTRING) {
        size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        std::uint64_t v = 0;
        auto [end, ec] = std::from_chars(s, s + n, v);
        if (ec == std::errc() && end == s + n) return v;
    }
    ThrowArgType(L, i, "number");
}

void PushInt64(lua_State* L, std::int64_t v) {
    // A double holds every integer up to 2^53 exactly. 9007199254740993 is one more and goes out
    // as text instead of being rounded.
    constexpr std::int64_t exact = std::int64_t(1) << 53;
    if (v >= -exact && v <= exact) {
        lua_pushnumber(L, static_cast<lua_Number>(v));
        return;
    }
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    lua_pushlstring(L, buf, end - buf);
}

void PushUInt64(lua_State* L, std::uint64_t v) {
    constexpr std::uint64_t exact = std::uint64_t(1) << 53;
    if (v <= exact) {
        lua_pushnumber(L, static_cast<lua_Number>(v));
        return;
    }
    // The largest value has 20 digits, which fits. to_chars writes no terminator, so the length is
    // passed on.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    lua_pushlstring(L, buf, end - buf);
}

// ---------------------------------------------------------------- value types

void PushVector2(lua_State* L, eng::Vector2 v) {
    // A value type goes to Lua as a table of its own, a copy: what a script changes in it does not
    // reach the C++ value.
    lua_createtable(L, 0, 2);
    SetNumberField(L, "x", v.x);
    SetNumberField(L, "y", v.y);
    SetValueMeta(L, kVector2);
}

void PushVector3(lua_State* L, eng::Vector3 v) {
    lua_createtable(L, 0, 3);
    SetNumberField(L, "x", v.x);
    SetNumberField(L, "y", v.y);
    SetNumberField(L, "z", v.z);
    SetValueMeta(L, kVector3);
}

void PushQuaternion(lua_State* L, eng::Quaternion q) {
    lua_createtable(L, 0, 4);
    SetNumberField(L, "x", q.x);
    SetNumberField(L, "y", q.y);
    SetNumberField(L, "z", q.z);
    SetNumberField(L, "w", q.w);
    SetValueMeta(L, kQuaternion);
}

void PushColor(lua_State* L, eng::Color c) {
    lua_createtable(L, 0, 4);
    SetNumberField(L, "r", c.r);
    SetNumberField(L, "g", c.g);
    SetNumberField(L, "b", c.b);
    SetNumberField(L, "a", c.a);
    SetValueMeta(L, kColor);
}

bool ReadVector2(lua_State* L, int idx, eng::Vector2& out) {
    if (!lua_istable(L, idx)) return false;
    // Made absolute, as ReadNumberField pushes a key before it reads: with 5 values on the stack,
    // -1 becomes 5.
    if (idx < 0) idx = lua_gettop(L) + idx + 1;
    // Any table with the fields will do, with or without the metatable. On failure the fields read
    // before the missing one have been written to `out`.
    return ReadNumberField(L, idx, "x", out.x) && ReadNumberField(L, idx, "y", out.y);
}

bool ReadVector3(lua_State* L, int idx, eng::Vector3& out) {
    if (!lua_istable(L, idx)) return false;
    if (idx < 0) idx = lua_gettop(L) + idx + 1;
    return ReadNumberField(L, idx, "x", out.x) && ReadNumberField(L, idx, "y", out.y) &&
           ReadNumberField(L, idx, "z", out.z);
}

bool ReadQuaternion(lua_State* L, int idx, eng::Quaternion& out) {
    if (!lua_istable(L, idx)) return false;
    if (idx < 0) idx = lua_gettop(L) + idx + 1;
    return ReadNumberField(L, idx, "x", out.x) && ReadNumberField(L, idx, "y", out.y) &&
           ReadNumberField(L, idx, "z", out.z) && ReadNumberField(L, idx, "w", out.w);
}

bool ReadColor(lua_State* L, int idx, eng::Color& out) {
    if (!lua_istable(L, idx)) return false;
    if (idx < 0) idx = lua_gettop(L) + idx + 1;
    // Alpha is optional: it starts at 1, and the read below, whose result is ignored, replaces it
    // only when the table has a number there.
    out.a = 1;
    if (!(ReadNumberField(L, idx, "r", out.r) && ReadNumberField(L, idx, "g", out.g) &&
          ReadNumberField(L, idx, "b", out.b)))
        return false;
    ReadNumberField(L, idx, "a", out.a);
    return true;
}

bool HasValueMetatable(lua_State* L, int idx, int which) {
    // lua_getmetatable pushes nothing when there is no metatable, so this early return leaves the
    // stack even.
    if (!g_state || g_state->valueMeta[which] == LUA_NOREF || !lua_getmetatable(L, idx)) return false;
    GetRef(L, g_state->valueMeta[which]);
    const bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same;
}

// ---------------------------------------------------------------- registration

ClassBuilder::ClassBuilder(lua_State* L, const char* name, TypeKey key, TypeKey parentKey,
                           const std::type_info& type)
    : L_(L) {
    StateData* s = g_state;
    if (!s) throw std::logic_error("binding kit is not attached to a state");
    if (auto it = s->classes.find(key); it != s->classes.end()) {
        info_ = it->second.get();  // reopened: members add to the existing class
        return;
    }
    auto owned = std::make_unique<ClassInfo>();
    info_ = owned.get();
    info_->name = name;
    info_->key = key;
    info_->type = &type;
    if (parentKey) {
        // The base must exist because its tables are copied below. For the same reason, members
        // added to the base afterwards do not reach this class.
        info_->parent = FindClass(parentKey);
        if (!info_->parent)
            throw std::logic_error(fmt::format("the base class of {} must be registered first", name));
    }
    s->classes.emplace(key, std::move(owned));
    s->byName[info_->name] = info_;
    s->byType[std::type_index(type)] = info_;

    StackGuard guard(L);
    // Members of the base are copied, so lookups never walk a chain.
    auto copyTable = [&](int from) {
        lua_newtable(L);
        if (from == LUA_NOREF) return;
        GetRef(L, from);
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            // The constructor of the base is not inherited, nor are tables such as its
            // enumerations. The type is tested first because lua_tostring would turn a number key
            // into a string in place and confuse lua_next.
            const bool skip = lua_type(L, -2) == LUA_TSTRING && std::strcmp(lua_tostring(L, -2), "New") == 0;
            if (skip || lua_istable(L, -1)) {
                lua_pop(L, 1);
                continue;
            }
            // The key is doubled, since rawset uses up one copy and lua_next needs the other to go
            // on.
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, -5);
        }
        lua_pop(L, 1);
    };
    ClassInfo* parent = info_->parent;
    copyTable(parent ? parent->table : LUA_NOREF);
    const int table = lua_gettop(L);
    copyTable(parent ? parent->getters : LUA_NOREF);
    const int getters = lua_gettop(L);
    copyTable(parent ? parent->setters : LUA_NOREF);
    const int setters = lua_gettop(L);
    // Static getters and setters start empty: those of the base are not copied.
    lua_newtable(L);
    const int sgetters = lua_gettop(L);
    lua_newtable(L);
    const int ssetters = lua_gettop(L);

    GetRef(L, s->support);
    lua_getfield(L, -1, "instance_mt");
    lua_pushvalue(L, table);
    lua_pushvalue(L, getters);
    lua_pushvalue(L, setters);
    lua_pushstring(L, name);
    GetRef(L, s->boxMeta);
    lua_pushvalue(L, sgetters);
    // Six arguments: the three tables, the name, the box functions and the static getters. The
    // result is the metatable that NewBox gives to each box of this class.
    ProtectedCall(L, 6, 1);
    info_->metatable = Ref(L);
    lua_getfield(L, -1, "class_mt");
    lua_pushvalue(L, table);
    lua_pushvalue(L, sgetters);
    lua_pushvalue(L, ssetters);
    lua_pushstring(L, name);
    ProtectedCall(L, 4, 0);
    lua_pop(L, 1);  // support

    // Nested classes or enumerations registered first made a plain table at this name: they
    // move into the class table.
    GetPath(L, name);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, table);
        }
    }
    lua_pop(L, 1);
    lua_pushvalue(L, table);
    SetPath(L, name);
    // Ref takes the top of the stack, so the five tables are stored in the reverse of the order
    // they were made in. Changing either order would mix them up.
    info_->staticSetters = Ref(L);
    info_->staticGetters = Ref(L);
    info_->setters = Ref(L);
    info_->getters = Ref(L);
    info_->table = Ref(L);
    guard.Return(0);
}

MemberDoc& ClassBuilder::Doc(const char* name, MemberDoc::Kind kind) {
    // Name and kind together identify a record, so the getter and the setter of a property share
    // one and a repeated registration adds none.
    for (MemberDoc& d : info_->docs)
        if (d.name == name && d.kind == kind) return d;
    MemberDoc& d = info_->docs.emplace_back();
    d.name = name;
    d.kind = kind;
    return d;
}

void ClassBuilder::AddFunction(const char* name, lua_CFunction f) {
    Doc(name, MemberDoc::Kind::Function);
    GetRef(L_, info_->table);
    lua_pushstring(L_, name);
    // The full name, such as "Foo.Bar", is what error texts show; the light userdata becomes the
    // first upvalue, where RunningMember reads it.
    lua_pushlightuserdata(L_, NewMember(info_->name + "." + name));
    lua_pushcclosure(L_, f, 1);
    lua_rawset(L_, -3);
    lua_pop(L_, 1);
}

void ClassBuilder::AddGetter(const char* name, lua_CFunction f, bool isStatic) {
    MemberDoc& doc = Doc(name, MemberDoc::Kind::Property);
    doc.isStatic = isStatic;
    doc.readable = true;
    GetRef(L_, isStatic ? info_->staticGetters : info_->getters);
    lua_pushstring(L_, name);
    lua_pushlightuserdata(L_, NewMember(info_->name + "." + name));
    lua_pushcclosure(L_, f, 1);
    lua_rawset(L_, -3);
    lua_pop(L_, 1);
}

void ClassBuilder::AddSetter(const char* name, lua_CFunction f, bool isStatic) {
    MemberDoc& doc = Doc(name, MemberDoc::Kind::Property);
    doc.isStatic = isStatic;
    doc.writable = true;
    GetRef(L_, isStatic ? info_->staticSetters : info_->setters);
    lua_pushstring(L_, name);
    lua_pushlightuserdata(L_, NewMember(info_->name + "." + name));
    lua_pushcclosure(L_, f, 1);
    lua_rawset(L_, -3);
    lua_pop(L_, 1);
}

void ClassBuilder::AddReadOnlySetter(const char* name, bool isStatic) {
    AddSetter(name, &Thunk<&ReadOnlyBody>, isStatic);
    // AddSetter has just marked the property writable, so the flag is taken back after it.
    Doc(name, MemberDoc::Kind::Property).writable = false;
}

void ClassBuilder::AddWriteOnlyGetter(const char* name, bool isStatic) {
    AddGetter(name, &Thunk<&WriteOnlyBody>, isStatic);
    // The same order as for read-only properties: AddGetter sets the flag, and only then can it be
    // cleared.
    Doc(name, MemberDoc::Kind::Property).readable = false;
}

namespace {
void PushEnumTable(lua_State* L, const std::string& fullName,
                   std::initializer_list<std::pair<const char*, lua_Integer>> values) {
    // One slot more than there are values, for IntToEnum.
    lua_createtable(L, 0, static_cast<int>(values.size()) + 1);
    for (const auto& [key, value] : values) {
        lua_pushinteger(L, value);
        lua_setfield(L, -2, key);
    }
    lua_pushlightuserdata(L, NewMember(fullName + ".IntToEnum"));
    lua_pushcclosure(L, &Thunk<&IntToEnum>, 1);
    lua_setfield(L, -2, "IntToEnum");
}
}  // namespace

namespace {
MemberDoc EnumDoc(const char* name, std::initializer_list<std::pair<const char*, lua_Integer>> values) {
    MemberDoc doc;
    doc.name = name;
    doc.kind = MemberDoc::Kind::Enum;
    for (const auto& [key, value] : values) doc.values.emplace_back(key, value);
    return doc;
}
}  // namespace

void ClassBuilder::AddEnum(const char* name,
                           std::initializer_list<std::pair<const char*, lua_Integer>> values) {
    // Assigned rather than appended, so registering the enumeration again does not double its
    // values.
    Doc(name, MemberDoc::Kind::Enum).values = EnumDoc(name, values).values;
    GetRef(L_, info_->table);
    lua_pushstring(L_, name);
    PushEnumTable(L_, info_->name + "." + name, values);
    lua_rawset(L_, -3);
    lua_pop(L_, 1);
}

void ClassBuilder::AddValue(const char* name) {
    Doc(name, MemberDoc::Kind::Value);
    GetRef(L_, info_->table);
    // The caller leaves the value on top of the stack. The two inserts put the table and then the
    // name below it, the order rawset needs, and the value is used up.
    lua_insert(L_, -2);
    lua_pushstring(L_, name);
    lua_insert(L_, -2);
    lua_rawset(L_, -3);
    lua_pop(L_, 1);
}

void Enum(lua_State* L, const char* name, std::initializer_list<std::pair<const char*, lua_Integer>> values) {
    PushEnumTable(L, name, values);
    SetPath(L, name);
    auto& enums = g_state->globals.enums;
    for (MemberDoc& d : enums)
        if (d.name == name) {
            // A second registration under the same name replaces the record in place, as SetPath
            // has replaced the table.
            d = EnumDoc(name, values);
            return;
        }
    enums.push_back(EnumDoc(name, values));
}

MemberDoc& GlobalFunctionDoc(const char* name) {
    for (MemberDoc& d : g_state->globals.functions)
        if (d.name == name) return d;
    MemberDoc& d = g_state->globals.functions.emplace_back();
    d.name = name;
    return d;
}

void Function(lua_State* L, const char* name, lua_CFunction f) {
    GlobalFunctionDoc(name);
    lua_pushlightuserdata(L, NewMember(name));
    lua_pushcclosure(L, f, 1);
    // The name may be dotted, in which case SetPath creates the tables on the way. It also takes
    // the closure off the stack.
    SetPath(L, name);
}

}  // namespace script::bind
