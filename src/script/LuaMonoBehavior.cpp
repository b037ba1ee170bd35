/*
 * Connects engine events, UI handlers, web requests and end-of-frame waits to functions in the
 * table that a script file returns. Loading goes through Load, which keeps the table and gives it
 * the host object; then "Awake" is called and the event functions found in the table are cached in
 * functions_. After that there are two ways into the script: CallRegisterFunc runs a cached
 * function without the table, while CallLuaFunction looks the name up afresh and passes the table
 * first. Both run inside InEvent, so a script error travels on to the caller with the behaviour
 * and event added.
 */
#include "src/script/LuaMonoBehavior.hpp"

#include <fmt/format.h>

#include "engine/core/Log.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/web/WebRequest.hpp"
#include "src/script/LuaLooper.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/bind/State.hpp"
#include "src/script/engine/ScriptWebRequest.hpp"

namespace {

constexpr const char* kNoTable = "Lua脚本没有返回Table对象：";

/// The script state, or null once it is gone.
lua_State* ScriptState() {
    // HasInstance() has to be asked first: Instance() would make a new manager when none exists,
    // for example while things are being torn down.
    return LuaManager::HasInstance() && script::bind::Current() ? LuaManager::Instance().LuaState_ : nullptr;
}

// Returns an invalid function when the state or the table is gone, so callers need only test the
// result. The lookup uses lua_gettable, which honours an __index metamethod, so functions
// inherited through a metatable are found too.
script::LuaFunction TableFunction(const script::LuaRef& table, std::string_view name) {
    lua_State* L = ScriptState();
    if (!L || !table) return {};
    script::bind::StackRestore restore(L);
    table.Push(L);
    // Pushed with its length because a string_view need not end in a NUL. The key now lies on top
    // and the table at -2; lua_gettable replaces the key with the value, which is why the result
    // is read at -1.
    lua_pushlstring(L, name.data(), name.size());
    lua_gettable(L, -2);
    return script::LuaFunction::FromStack(L, -1);
}

/// Keeps the first result when it is a table.
script::LuaRef FirstTable(const std::optional<std::vector<script::LuaValue>>& results) {
    // Covers both a file that was not found (nullopt) and one that ran but returned nothing.
    // Results after the first are ignored.
    if (!results || results->empty()) return {};
    const script::LuaRef* r = results->front().AsRef();
    if (!r || r->Type() != LUA_TTABLE) return {};
    return *r;
}

// A script error leaves a behaviour's call saying which behaviour and which event raised it.
template <class F>
auto InEvent(const std::string& script, const eng::Component& c, std::string_view event, F&& call) {
    // The exception is caught by reference and rethrown with a bare throw, so the caller receives
    // the same object with the added context. Other exception types pass through unchanged.
    try {
        return call();
    } catch (script::ScriptError& e) {
        const eng::GameObject* go = c.gameObject();
        e.AddContext(
            fmt::format("behaviour {0} on '{1}', event {2}", script, go ? go->GetName() : "?", event));
        throw;
    }
}

bool IsPointerEvent(std::string_view name) {
    return name == "OnMouseDown" || name == "OnMouseUp" || name == "OnMouseDrag" || name == "OnClick";
}

// Both parameters are taken by value so that they live in the coroutine's frame across the wait;
// references could dangle by the time it resumes. The component may be gone by then, hence the
// check through self.Get().
eng::Routine CallAtEndOfFrame(eng::Ref<LuaMonoBehavior> self, std::string cb) {
    co_await eng::EndOfFrame();
    if (LuaMonoBehavior* b = self.Get()) b->CallLuaFunction(cb);
}

}  // namespace

LuaMonoBehavior::LuaMonoBehavior() = default;

LuaMonoBehavior::~LuaMonoBehavior() {
    // Requests still running are aborted along with their owner. After OnDestroy the list is
    // already empty and this does nothing.
    for (auto& r : pending_) r->Abort();
}

// Runs LuaFile_ and keeps the table it returns. False means no file name was set, which is not
// logged, or the file gave no table, which is. Script errors raised by DoFile pass through to the
// caller.
bool LuaMonoBehavior::Load() {
    if (LuaFile_.empty()) return false;
    std::optional<std::vector<script::LuaValue>> results = LuaManager::Instance().DoFile(LuaFile_);
    script::LuaRef table = FirstTable(results);
    if (!table) {
        eng::Debug::LogError(kNoTable + LuaFile_);
        return false;
    }
    // Assigned only once a table is in hand, so a failed reload leaves the earlier table and its
    // registrations in use.
    lua_table_ = table;
    if (lua_State* L = ScriptState()) {
        script::bind::StackRestore restore(L);
        lua_table_.Push(L);
        script::bind::Push(L, gameObject());
        // Sets table.gameObject before any function of the table is called, so "Awake" can already
        // use it. lua_setfield pops the pushed object and writes to the table at -2.
        lua_setfield(L, -2, "gameObject");
    }
    return true;
}

void LuaMonoBehavior::RunLuaFile(std::string f) {
    LuaFile_ = std::move(f);
    ReExecuteLuaFile();
}

void LuaMonoBehavior::ReExecuteLuaFile() {
    if (!Load()) return;
    // Runs before AutoRegister, so event functions that "Awake" itself puts into the table are
    // found by the lookup that follows.
    CallLuaFunction("Awake");
    AutoRegister();
}

void LuaMonoBehavior::AutoRegister() {
    // Functions of the previous table must not go on receiving events after a reload. An event
    // name missing from the new table gets no entry at all.
    functions_.clear();
    for (const char* name : kEventNames)
        if (script::LuaFunction f = TableFunction(lua_table_, name)) functions_[name] = std::move(f);
}

void LuaMonoBehavior::LogCallFailure(std::string_view funcName) const {
    eng::Debug::LogError(fmt::format("Lua脚本：{0} 执行函数 {1} 失败", LuaFile_, funcName));
}

// A missing table is logged, but a missing function just gives an empty result, since scripts need
// not define every name. The function is looked up on each call, so one replaced in the table
// takes effect at once.
std::vector<script::LuaValue> LuaMonoBehavior::CallLuaFunction(std::string_view funcName,
                                                               std::span<const script::LuaValue> args) {
    if (!lua_table_) {
        LogCallFailure(funcName);
        return {};
    }
    script::LuaFunction f = TableFunction(lua_table_, funcName);
    if (!f) return {};
    std::vector<script::LuaValue> all;
    all.reserve(args.size() + 1);
    // The table goes in front as self: a call with one argument reaches the script as f(table,
    // arg), matching a function declared as function T:f(arg).
    all.emplace_back(lua_table_);
    all.insert(all.end(), args.begin(), args.end());
    return InEvent(LuaFile_, *this, funcName, [&] { return f.CallAll(all); });
}

// Takes the table's function as it is now. Replacing the field in the table later does not change
// the registration until Register or a reload runs again.
bool LuaMonoBehavior::Register(const std::string& f) {
    if (!lua_table_) {
        LogCallFailure(f);
        return false;
    }
    script::LuaFunction fn = TableFunction(lua_table_, f);
    if (!fn) return false;
    functions_[f] = std::move(fn);
    return true;
}

void LuaMonoBehavior::UnRegister(const std::string& f) {
    if (auto it = functions_.find(f); it != functions_.end()) functions_.erase(it);
}

bool LuaMonoBehavior::RegisterFunc(const script::LuaFunction& func, const std::string& f,
                                   std::optional<std::string> param) {
    if (!func) return false;
    functions_[f] = func;
    // Without a text argument, one left by an earlier registration of the same event is removed;
    // otherwise the new function would be called with the old text.
    if (param)
        functionsParam_[f] = std::move(*param);
    else if (auto it = functionsParam_.find(f); it != functionsParam_.end())
        functionsParam_.erase(it);
    return true;
}

bool LuaMonoBehavior::HasRegistration(std::string_view name) const {
    auto it = functions_.find(name);
    return it != functions_.end() && it->second.IsValid();
}

// An event with no valid registration is skipped silently, so the engine's event methods can call
// this without checking first.
void LuaMonoBehavior::CallRegisterFunc(std::string_view name) {
    auto it = functions_.find(name);
    if (it == functions_.end() || !it->second) return;
    // A copy: the call may change the registrations.
    script::LuaFunction f = it->second;
    InEvent(LuaFile_, *this, name, [&] {
        // The text is looked up at call time and copied into the argument before the script runs.
        if (auto p = functionsParam_.find(name); p != functionsParam_.end())
            f.Call({script::LuaValue(p->second)});
        else
            f.Call();
    });
}

void LuaMonoBehavior::Destroy() {
    CallRegisterFunc("OnDisable");
    CallRegisterFunc("OnDestroy");
    // With the registrations gone, a later engine OnDestroy finds nothing to call, so the script's
    // "OnDestroy" does not run a second time.
    functions_.clear();
}

void LuaMonoBehavior::Update() {
    if (!gameObject()) {
        functions_.clear();
        return;
    }
    CallRegisterFunc("Update");
}

void LuaMonoBehavior::OnDestroy() {
    // Requests are aborted before the script's "OnDestroy" runs.
    for (auto& r : pending_) r->Abort();
    pending_.clear();
    CallRegisterFunc("OnDestroy");
}

void LuaMonoBehavior::AddClick(eng::GameObject* go, std::string luafuc) {
    if (!go) return;
    // Keyed by instance id, so the map holds no pointer to the element. Assignment keeps one
    // handler per element, unlike the toggle and input lists, where a name added twice is called
    // twice.
    clickHandlers_[go->GetInstanceID()] = std::move(luafuc);
}

void LuaMonoBehavior::AddToggleChange(eng::GameObject* go, std::string luafuc) {
    if (!go) return;
    toggleHandlers_[go->GetInstanceID()].push_back(std::move(luafuc));
}

void LuaMonoBehavior::AddInputChange(eng::GameObject* go, std::string luafuc) {
    if (!go) return;
    inputHandlers_[go->GetInstanceID()].push_back(std::move(luafuc));
}

bool LuaMonoBehavior::HandleClick(eng::GameObject* go) {
    if (!go) return false;
    auto it = clickHandlers_.find(go->GetInstanceID());
    if (it == clickHandlers_.end()) return false;
    // Copied because the handler may call AddClick for the same element and overwrite the stored
    // string during the call.
    const std::string name = it->second;
    const script::LuaValue arg(static_cast<eng::Object*>(go));
    CallLuaFunction(name, std::span<const script::LuaValue>(&arg, 1));
    // True means a handler was set for the element, even if the table has no function of that
    // name.
    return true;
}

bool LuaMonoBehavior::CallHandlers(std::map<int, std::vector<std::string>>& handlers, eng::GameObject* go) {
    if (!go) return false;
    auto it = handlers.find(go->GetInstanceID());
    if (it == handlers.end()) return false;
    // The list is copied because a handler may add another one for this element, which could
    // reallocate the vector being walked. A handler added that way first runs at the next change.
    const std::vector<std::string> names = it->second;
    for (const std::string& name : names) CallLuaFunction(name);
    return true;
}

bool LuaMonoBehavior::HandleToggleChange(eng::GameObject* go) {
    return CallHandlers(toggleHandlers_, go);
}

bool LuaMonoBehavior::HandleInputChange(eng::GameObject* go) {
    return CallHandlers(inputHandlers_, go);
}

bool LuaMonoBehavior::OnMessage(std::string_view name, const eng::MessageArg&) {
    // Other messages, and pointer events without a registration, are reported as not handled.
    if (!IsPointerEvent(name) || !HasRegistration(name)) return false;
    CallRegisterFunc(name);
    return true;
}

// The callback holds a Ref rather than the bare pointer, since the component may be destroyed
// before the request completes; in that case the result is dropped.
void LuaMonoBehavior::AddWWW(std::string url, std::string cb) {
    eng::Ref<LuaMonoBehavior> self(this);
    auto onComplete = [self, cb](script::ScriptWebRequest& request) {
        LuaMonoBehavior* b = self.Get();
        if (!b) return;
        // A finished request leaves pending_ before the script runs, so a later teardown aborts
        // only those still open.
        std::erase_if(b->pending_, [&](const auto& p) { return p == request.request; });
        lua_State* L = ScriptState();
        if (!L) return;
        script::LuaValue arg;
        {
            // The inner scope puts the Lua stack back before the callback runs; arg keeps its own
            // reference to the request object.
            script::bind::StackRestore restore(L);
            script::bind::Push(L, request);
            arg = script::LuaValue(script::LuaRef::FromStack(L, -1));
        }
        b->CallLuaFunction(cb, std::span<const script::LuaValue>(&arg, 1));
    };
    pending_.push_back(script::ScriptWebRequest::Get(std::move(url), std::move(onComplete)).request);
}

void LuaMonoBehavior::AddWaitForEndOfFrame(std::string cb) {
    StartRoutine(CallAtEndOfFrame(eng::Ref<LuaMonoBehavior>(this), std::move(cb)));
}

eng::Component* LuaMonoBehavior::AddComponent(eng::GameObject* go, std::string_view tn) {
    return go ? go->AddComponent(tn) : nullptr;
}

void LuaMonoBehavior::DoString(std::string_view s) {
    LuaManager::Instance().DoString(s, "LuaState.DoString");
}

void LuaMonoBehavior::DontDestroyOnLoad(eng::GameObject* go) {
    eng::GameObject::DontDestroyOnLoad(go);
}

// ---------------------------------------------------------------- LuaMonoBehaviorEx

void LuaMonoBehaviorEx::Awake() {
    // "Update" is looked up once here and cached, so a function put into the table later does not
    // replace it. The other events are looked up at each call.
    lua_table_ = FirstTable(LuaManager::Instance().DoFile(lua_file_name_));
    if (lua_table_)
        lua_update_function_ = TableFunction(lua_table_, "Update");
    else
        eng::Debug::LogError(kNoTable + lua_file_name_);
    Call("Awake");
}

void LuaMonoBehaviorEx::Update() {
    if (!lua_update_function_) return;
    InEvent(lua_file_name_, *this, "Update", [&] {
        lua_update_function_.Call(
            {script::LuaValue(lua_table_), script::LuaValue(static_cast<eng::Object*>(gameObject()))});
    });
}

void LuaMonoBehaviorEx::Call(std::string_view name) {
    if (!lua_table_) {
        eng::Debug::LogError(fmt::format("Lua脚本：{0} 执行函数 {1} 失败", lua_file_name_, name));
        return;
    }
    script::LuaFunction f = TableFunction(lua_table_, name);
    if (!f) return;
    InEvent(lua_file_name_, *this, name, [&] {
        f.Call({script::LuaValue(lua_table_), script::LuaValue(static_cast<eng::Object*>(gameObject()))});
    });
}

// Reports these three events as handled whether or not the table has such a function. "OnClick" is
// not among them.
bool LuaMonoBehaviorEx::OnMessage(std::string_view name, const eng::MessageArg&) {
    if (name != "OnMouseDown" && name != "OnMouseUp" && name != "OnMouseDrag") return false;
    Call(name);
    return true;
}

// ---------------------------------------------------------------- LuaRefresh, registration

void LuaRefresh::RefreshLuaFile() {
    // Goes through the manager, so the file runs as a plain chunk and its results are not kept.
    LuaManager::Instance().RunLuaFile(lua_file_);
}

namespace script {

// Each type is looked up before it is registered, so repeated calls change nothing. The fields
// entries make members reachable by name; the string keys have to match what the data uses.
void RegisterScriptComponentTypes() {
    auto& types = eng::TypeRegistry::Instance();
    if (!types.Find("LuaMonoBehavior")) types.Register<LuaMonoBehavior>("LuaMonoBehavior", "Behaviour");
    if (!types.Find("LuaMonoBehaviorEx")) {
        auto& info = types.Register<LuaMonoBehaviorEx>("LuaMonoBehaviorEx", "Behaviour");
        info.fields["lua_file_name_"] = eng::FieldOf(&LuaMonoBehaviorEx::lua_file_name_);
    }
    if (!types.Find("LuaDataComp")) {
        auto& info = types.Register<LuaDataComp>("LuaDataComp", "Component");
        info.fields["UID"] = eng::FieldOf(&LuaDataComp::UID);
        info.fields["InterruptAttack"] = eng::FieldOf(&LuaDataComp::InterruptAttack);
    }
    if (!types.Find("LuaRefresh")) {
        auto& info = types.Register<LuaRefresh>("LuaRefresh", "Component");
        info.fields["lua_file_"] = eng::FieldOf(&LuaRefresh::lua_file_);
    }
    if (!types.Find("LuaLooper")) types.Register<LuaLooper>("LuaLooper", "Behaviour");
}

}  // namespace script
