/*
 * Passes the engine's frame beats on to global Lua functions and to the coroutine support table.
 * Every entry into Lua first checks for a manager with an open state and for attached bindings, so
 * beats before creation or after destruction do nothing.
 */
#include "src/script/LuaLooper.hpp"

#include "engine/core/Time.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/bind/State.hpp"

namespace script {
namespace {

// Null without a manager, and also while a manager exists whose state is closed.
lua_State* State() {
    return LuaManager::HasInstance() ? LuaManager::Instance().LuaState_ : nullptr;
}

// The global is looked up on each beat, so a script may define, replace or clear it at run time
// and the next beat follows.
void CallBeat(const char* name, std::initializer_list<double> args) {
    lua_State* L = State();
    if (!L || !bind::Current()) return;
    bind::StackRestore restore(L);
    lua_getglobal(L, name);
    if (!lua_isfunction(L, -1)) return;
    for (double a : args) lua_pushnumber(L, a);
    bind::ProtectedCall(L, static_cast<int>(args.size()), 0);
}

}  // namespace

void LuaLoop::TickCoroutines(double time, int frame) {
    lua_State* L = State();
    if (!L || !bind::Current()) return;
    bind::StackRestore restore(L);
    bind::GetSupport(L, "coroutine");
    lua_getfield(L, -1, "tick");
    lua_pushnumber(L, time);
    lua_pushnumber(L, frame);
    // Only the function and its two arguments are consumed; `restore` removes the support table
    // beneath them.
    bind::ProtectedCall(L, 2, 0);
}

void LuaLoop::Update(double deltaTime, double unscaledDeltaTime) {
    CallBeat("Update", {deltaTime, unscaledDeltaTime});
}

void LuaLoop::LateUpdate() {
    CallBeat("LateUpdate", {});
}

void LuaLoop::FixedUpdate(double fixedDeltaTime) {
    CallBeat("FixedUpdate", {fixedDeltaTime});
}

int LuaLoop::WaitingCoroutines() {
    lua_State* L = State();
    if (!L || !bind::Current()) return 0;
    bind::StackRestore restore(L);
    bind::GetSupport(L, "coroutine");
    lua_getfield(L, -1, "count");
    bind::ProtectedCall(L, 0, 1);
    return static_cast<int>(lua_tointeger(L, -1));
}

}  // namespace script

void LuaLooper::Update() {
    script::LuaLoop::TickCoroutines(eng::Time::time, eng::Time::frameCount);
    script::LuaLoop::Update(eng::Time::deltaTime, eng::Time::unscaledDeltaTime);
}

void LuaLooper::LateUpdate() {
    script::LuaLoop::LateUpdate();
}

void LuaLooper::FixedUpdate() {
    script::LuaLoop::FixedUpdate(eng::Time::fixedDeltaTime);
}
