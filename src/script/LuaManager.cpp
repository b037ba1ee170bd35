/*
 * Owns the one Lua state of the program and runs script files, strings and named functions in it.
 * Create builds the state in a fixed order: memory cap, libraries, hardening, bindings,
 * registrars, schemas and last the watchdog; Destroy takes it down again. Without a state the run
 * and lookup calls return empty results or 0. Script bytes come from LuaResLoader, and binary
 * chunks are refused before loading. A missing file or function is logged, while errors in loading
 * or running leave as exceptions.
 */
#include "src/script/LuaManager.hpp"

#include <fmt/format.h>

#include <vector>

#include "engine/core/Log.hpp"
#include "engine/core/Settings.hpp"
#include "engine/core/Time.hpp"
#include "src/config/Schemas.hpp"
#include "src/script/Bindings.hpp"
#include "src/script/LuaResLoader.hpp"
#include "src/script/ScriptSafety.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/bind/State.hpp"
#include "src/script/pb/LuaPb.hpp"

namespace {

std::unique_ptr<LuaManager>& Slot() {
    static std::unique_ptr<LuaManager> instance;
    return instance;
}

// A function-local static, so a registrar can be added during static initialisation of another
// source file, whatever the order.
std::vector<LuaManager::Registrar>& Registrars() {
    static std::vector<LuaManager::Registrar> list;
    return list;
}

using script::bind::StackGuard;
using script::bind::ThrowMessage;

// A name that could leave the script folders is refused with its own message, not "not found".
void CheckScriptName(const std::string& name, const char* what) {
    if (!LuaResLoader::IsSafeName(name))
        ThrowMessage(fmt::format("{0} '{1}' is refused: it leaves the script folders", what, name));
}

// require: the script loader stands in for Lua's own file searcher.
int SearchLoader(lua_State* L) {
    std::string name = script::bind::Stack<std::string>::Get(L, 1);
    // Dots become slashes before the name is checked, so the check sees the path that will be
    // read: "ui.main" is tested and read as "ui/main".
    for (char& c : name)
        if (c == '.') c = '/';
    CheckScriptName(name, "module name");
    LuaResLoader* loader = LuaResLoader::Current();
    std::optional<std::string> bytes = loader ? loader->ReadFile(name) : std::nullopt;
    if (!bytes) {
        // A searcher that finds nothing returns a string; require collects these from its
        // searchers and joins them into its final error, hence the leading newline and tab.
        std::string msg =
            fmt::format("\n\tno script '{}' in the script loader ({})", name, LuaResLoader::Searched(name));
        lua_pushlstring(L, msg.data(), msg.size());
        return 1;
    }
    script::RefuseBinaryChunk(*bytes, loader->Origin(name));
    // The leading "@" tells Lua that the chunk name is a file name, which is how it then appears
    // in messages and tracebacks.
    script::bind::LoadChunk(L, *bytes, "@" + loader->Origin(name));
    return 1;
}

// Keeps the contract of Lua's loadfile: a missing file, a binary chunk or a syntax error gives nil
// and a message. Only a refused name raises an error.
int LoadFileBody(lua_State* L) {
    std::string name = script::bind::Stack<std::string>::Get(L, 1);
    CheckScriptName(name, "script name");
    LuaResLoader* loader = LuaResLoader::Current();
    std::optional<std::string> bytes = loader ? loader->ReadFile(name) : std::nullopt;
    if (!bytes) {
        lua_pushnil(L);
        std::string msg = fmt::format("cannot open {}", name);
        lua_pushlstring(L, msg.data(), msg.size());
        return 2;
    }
    if (script::IsBinaryChunk(*bytes)) {
        lua_pushnil(L);
        std::string msg =
            fmt::format("{}: binary chunks are refused, only script text runs", loader->Origin(name));
        lua_pushlstring(L, msg.data(), msg.size());
        return 2;
    }
    if (luaL_loadbuffer(L, bytes->data(), bytes->size(), ("@" + loader->Origin(name)).c_str()) != 0) {
        lua_pushnil(L);
        // On failure luaL_loadbuffer has left its message on top; inserting the nil below it gives
        // the pair nil, message.
        lua_insert(L, -2);
        return 2;
    }
    return 1;
}

int DoFileBody(lua_State* L) {
    std::string name = script::bind::Stack<std::string>::Get(L, 1);
    CheckScriptName(name, "script name");
    {
        // The inner block frees the file's bytes before the script runs, so they are not held for
        // its whole running time.
        LuaResLoader* loader = LuaResLoader::Current();
        std::optional<std::string> bytes = loader ? loader->ReadFile(name) : std::nullopt;
        if (!bytes) ThrowMessage(fmt::format("cannot open {}", name));
        script::RefuseBinaryChunk(*bytes, loader->Origin(name));
        script::bind::LoadChunk(L, *bytes, "@" + loader->Origin(name));
    }
    lua_call(L, 0, LUA_MULTRET);
    // The name is still in slot 1, so three results give a top of 4 and a return count of 3.
    return lua_gettop(L) - 1;
}

// The same pair, game time and frame count, that LuaLoop passes to the coroutine tick, so waits
// start and end on one clock.
int GameClockNow(lua_State* L) {
    lua_pushnumber(L, eng::Time::time);
    lua_pushnumber(L, eng::Time::frameCount);
    return 2;
}

// A coroutine's error is logged like every other script error: at the exception level, with
// the routine that raised it.
int LogCoroutineError(lua_State* L) {
    size_t n = 0;
    const char* s = lua_tolstring(L, 1, &n);
    // lua_tolstring gives null for an error value such as a table; the fallback text "coroutine
    // error" is 15 characters long.
    const std::string full(s ? s : "coroutine error", s ? n : 15);
    // The short message is the part before the traceback: "a.lua:3: bad" followed by a traceback
    // is cut to "a.lua:3: bad", while the full text goes along as the second argument.
    const std::size_t cut = full.find("\nstack traceback:");
    script::ScriptError error(cut == std::string::npos ? full : full.substr(0, cut), full);
    if (lua_isfunction(L, 2))
        error.AddContext("coroutine running " + script::bind::FunctionName(L, 2));
    else
        error.AddContext("coroutine");
    eng::Debug::Write(eng::LogType::Exception, error.what());
    eng::Debug::ObserveException(error);
    return 0;
}

}  // namespace

// Repeated calls return the same object. No Lua state is opened here; that takes a call to Create.
LuaManager& LuaManager::MakeInstance() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<LuaManager>();
    instancePointer_ = slot.get();
    return *slot;
}

void LuaManager::DestroyInstance() {
    instancePointer_ = nullptr;
    // reset empties the slot before it runs the destructor, so HasInstance is already false while
    // the state is being closed.
    Slot().reset();
}

bool LuaManager::HasInstance() {
    return Slot() != nullptr;
}

void LuaManager::AddRegistrar(Registrar registrar) {
    auto& list = Registrars();
    // A registrar added twice is kept once. One added after Create has no effect until the next
    // Create, which runs the list.
    for (Registrar r : list)
        if (r == registrar) return;
    list.push_back(registrar);
}

LuaManager::LuaManager() = default;

LuaManager::~LuaManager() {
    Destroy();
}

bool LuaManager::Create() {
    // A second Create closes the old state first, so scripts start over and functions held from it
    // are dead.
    if (LuaState_) Destroy();
    loader_ = std::make_unique<LuaResLoader>();
    lua_State* L = luaL_newstate();
    LuaState_ = L;
    const eng::Settings& settings = eng::Settings::Instance();
    const long long memoryMb = settings.GetInt("script_memory_mb", kDefaultScriptMemoryMb);
    // The shift by 20 turns megabytes into bytes: 64 becomes 67,108,864. Zero and negative
    // settings both pass 0.
    memory_ = std::make_unique<script::MemoryCap>(
        L, memoryMb > 0 ? static_cast<std::size_t>(memoryMb) << 20 : std::size_t{0});
    luaL_openlibs(L);
    // Read early because the hardening step depends on it: 0 passes compilerSwitch as true, 500
    // passes it as false. The watchdog itself is set at the end.
    const long long watchdogMs = settings.GetInt("script_watchdog_ms", 0);
    // Before the support scripts, so that they hold the guarded functions too.
    script::HardenLibraries(
        L, {.ffi = settings.GetBool("script_ffi", false), .compilerSwitch = watchdogMs <= 0});
    script::bind::Attach(L);
    InstallLoader();

    // Gives the coroutine support table its two host functions, the error logger and the clock.
    // This comes after Attach and before any script can start a coroutine.
    script::bind::GetSupport(L, "coroutine");
    lua_pushcfunction(L, &LogCoroutineError);
    lua_setfield(L, -2, "log_error");
    lua_pushcfunction(L, &GameClockNow);
    lua_setfield(L, -2, "now");
    lua_pop(L, 1);

    script::RegisterEngineBindings(L);
    script::RegisterScriptHostBindings(L);
    // The registrars run after the built-in bindings, so they can look up classes registered
    // there.
    for (Registrar r : Registrars()) r(L);

    // pb as a module and as a global; bit is LuaJIT's own and already open.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    lua_pushcfunction(L, &luaopen_pb);
    lua_call(L, 0, 1);
    // The copy is needed because both stores pop a value. The stack is package, loaded, pb, pb, so
    // `loaded` is at -3; after the two stores only package and loaded remain to be popped.
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, "pb");
    lua_setglobal(L, "pb");
    lua_pop(L, 2);
    script::PbClear();
    std::string error;
    // A failed schema load is logged and creation still goes on and returns true.
    if (!script::PbLoad(config::AllSchemasDescriptorSet(), &error))
        eng::Debug::LogError(fmt::format("pb: client schemas not loaded: {}", error));

    // Set last, so the setup above does not run under the time limit.
    script::bind::SetWatchdog(L, watchdogMs);
    lua_settop(L, 0);
    return true;
}

void LuaManager::InstallLoader() {
    lua_State* L = LuaState_;
    StackGuard guard(L);
    // package.loaders[2] is Lua's file searcher: the script loader replaces it.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    // The thunk is a closure with this member record as its single upvalue, so the two must be
    // pushed together.
    lua_pushlightuserdata(L, script::bind::NewMember("require"));
    lua_pushcclosure(L, &script::bind::Thunk<&SearchLoader>, 1);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 2);
    script::bind::Function(L, "loadfile", &script::bind::Thunk<&LoadFileBody>);
    script::bind::Function(L, "dofile", &script::bind::Thunk<&DoFileBody>);
    guard.Return(0);
}

void LuaManager::Destroy() {
    if (!LuaState_) return;
    eng::Debug::Log("lua state dispose");
    // The cached functions refer into the registry of this state, so they are dropped while it is
    // still open.
    m_GetPlayerNumPropFunc = {};
    m_GetEntityPropertyFunc = {};
    // lua_close runs the finalizers of the remaining userdata, so the binding layer is told before
    // and after. LuaState_ is cleared only once that is done.
    script::bind::BeginDetach();
    lua_close(LuaState_);
    script::bind::EndDetach();
    LuaState_ = nullptr;
    collectorRestartKb_ = 0;
    // Released after the close, because lua_close still frees memory in the state the cap was
    // built on.
    memory_.reset();
    loader_.reset();
}

// An empty optional means that the script did not run: no state, a refused name or no file. An
// empty vector means that it ran and returned nothing.
std::optional<std::vector<script::LuaValue>> LuaManager::DoFile(std::string_view name) {
    if (!LuaState_) return std::nullopt;
    if (!LuaResLoader::IsSafeName(name)) {
        eng::Debug::LogError(fmt::format("script name '{}' is refused: it leaves the script folders", name));
        return std::nullopt;
    }
    std::optional<std::string> bytes = loader_ ? loader_->ReadFile(name) : std::nullopt;
    if (!bytes) {
        eng::Debug::LogError(fmt::format("{} not found; {}", name, LuaResLoader::Searched(name)));
        return std::nullopt;
    }
    lua_State* L = LuaState_;
    script::bind::StackRestore restore(L);
    script::RefuseBinaryChunk(*bytes, loader_->Origin(name));
    script::bind::LoadChunk(L, *bytes, "@" + loader_->Origin(name));
    // The source is already compiled, so its bytes are freed before the script runs.
    bytes.reset();
    script::bind::ProtectedCall(L, 0, LUA_MULTRET);
    std::vector<script::LuaValue> results;
    for (int i = restore.Top() + 1; i <= lua_gettop(L); ++i)
        results.push_back(script::LuaValue::FromStack(L, i));
    return results;
}

void LuaManager::RunLuaFile(std::string_view name) {
    eng::Debug::Log(fmt::format("运行lua：{}", name));
    try {
        // The results are dropped, so a missing file shows only in DoFile's log line and the
        // caller sees a normal return.
        DoFile(name);
    } catch (script::ScriptError& e) {
        // The error is caught by reference and rethrown with a bare throw, so the added context
        // stays on the same object.
        e.AddContext(fmt::format("running script {0}", name));
        throw;
    }
}

std::vector<script::LuaValue> LuaManager::DoString(std::string_view code, std::string_view chunkName) {
    std::vector<script::LuaValue> results;
    if (!LuaState_) return results;
    lua_State* L = LuaState_;
    script::bind::StackRestore restore(L);
    script::RefuseBinaryChunk(code, chunkName);
    // The chunk name goes in as the caller gave it, without the "@" that files get.
    script::bind::LoadChunk(L, code, std::string(chunkName));
    script::bind::ProtectedCall(L, 0, LUA_MULTRET);
    for (int i = restore.Top() + 1; i <= lua_gettop(L); ++i)
        results.push_back(script::LuaValue::FromStack(L, i));
    return results;
}

void LuaManager::StepCollector(std::chrono::steady_clock::time_point due) {
    lua_State* L = LuaState_;
    if (!L) return;
    // A piece of about 64 KB of collector work takes a fraction of a millisecond on a phone;
    // the margin keeps the last piece from running into the next frame.
    constexpr int kStepKb = 64;
    // With `due` 16 ms away the loop stops after 14; with less than 2 ms left no step is run.
    const auto stop = due - std::chrono::milliseconds(2);
    const std::size_t heap = static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNT, 0));
    // Both values are in KB. The threshold is 0 after Destroy, so a new state is collected from
    // the first call on.
    if (heap < collectorRestartKb_) return;
    while (std::chrono::steady_clock::now() < stop) {
        if (lua_gc(L, LUA_GCSTEP, kStepKb)) {
            // A cycle ended: the next one once the heap has grown by half of what is live now.
            const std::size_t live = static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNT, 0));
            // With 40,000 KB live the next cycle waits for 60,000 KB. Running out of time before a
            // cycle ends leaves the threshold as it was.
            collectorRestartKb_ = live + live / 2;
            return;
        }
    }
}

std::size_t LuaManager::ScriptMemoryInUse() const {
    return memory_ ? memory_->InUse() : 0;
}

// A path that leads to anything but a function gives an empty LuaFunction, without a log line.
script::LuaFunction LuaManager::GetFunction(std::string_view name) const {
    if (!LuaState_) return {};
    lua_State* L = LuaState_;
    script::bind::StackRestore restore(L);
    script::bind::GetPath(L, name);
    return script::LuaFunction::FromStack(L, -1);
}

script::LuaValue LuaManager::RunLuaFunction(std::string_view name, std::span<const script::LuaValue> args) {
    if (!LuaState_) return {};
    lua_State* L = LuaState_;
    script::bind::StackRestore restore(L);
    const int base = restore.Top();
    // The message handler goes first, so nothing has to be moved under the function.
    script::bind::PushTraceback(L);
    script::bind::GetPath(L, name);
    if (!lua_isfunction(L, -1)) {
        eng::Debug::LogWarning(fmt::format("lua function {} not found", name));
        return {};
    }
    // LUA_MINSTACK slots are always there; only long argument lists need more.
    if (args.size() > 16 && !lua_checkstack(L, static_cast<int>(args.size()) + 4))
        throw script::ScriptError("too many arguments for a Lua call", "too many arguments for a Lua call");
    for (const script::LuaValue& a : args) script::bind::PushArgument(L, a);
    // With a base of 3 the handler is at 4, the function at 5 and the arguments follow from 6.
    script::bind::CallWithHandler(L, static_cast<int>(args.size()), 1, base + 1);
    // The stack goes back to `base` when `restore` ends, whatever the call did; debug builds
    // also say when it was left unbalanced.
#ifdef VOR_SCRIPT_STACK_CHECK
    if (lua_gettop(L) != base + 2)
        eng::Debug::LogError(fmt::format("lua stack unbalanced after {}: {} values, expected {}", name,
                                         lua_gettop(L) - 2, base));
#endif
    return script::bind::ResultAt(L, -1);
}

std::int32_t LuaManager::CachedCall(script::LuaFunction& cache, const char* name, int nargs,
                                    script::LuaFunction::ArgumentPusher push, const void* context) {
    if (!LuaState_) return 0;
    // Looked up once and then kept, so a script that later replaces the function is not noticed
    // until Destroy clears the cache. A failed lookup is not kept: each call tries again and warns
    // again.
    if (!cache) cache = GetFunction(name);
    if (!cache) {
        eng::Debug::LogWarning(fmt::format("lua function {} not found", name));
        return 0;
    }
    return cache.CallRawFirst(nargs, push, context).ToInt();
}

// The property calls come from per-frame code: their arguments go onto the Lua stack as they
// are, without a copy of the uid.
std::int32_t LuaManager::GetHeroNumProp(std::int32_t k) {
    // The lambda captures nothing, as it must to convert to a plain function pointer; the argument
    // travels through `context`. The address of `k` is good because the call ends before this
    // function returns.
    return CachedCall(
        m_GetPlayerNumPropFunc, "EntityModule.GetPlayerNumProp", 1,
        [](lua_State* L, const void* context) {
            lua_pushnumber(L, *static_cast<const std::int32_t*>(context));
        },
        &k);
}

// `args` only views the caller's uid, which suffices because lua_pushlstring makes Lua's own copy
// before the script runs.
std::int32_t LuaManager::GetEntityProperty(std::string_view uid, std::int32_t k) {
    struct Args {
        std::string_view uid;
        std::int32_t k;
    } args{uid, k};
    return CachedCall(
        m_GetEntityPropertyFunc, "EntityModule.GetEntityProperty", 2,
        [](lua_State* L, const void* context) {
            const auto* a = static_cast<const Args*>(context);
            lua_pushlstring(L, a->uid.data(), a->uid.size());
            lua_pushnumber(L, a->k);
        },
        &args);
}
