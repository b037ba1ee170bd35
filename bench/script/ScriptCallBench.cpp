// Script call costs against raw Lua C API baselines measured in the same run:
//  (a) RunLuaFunction and LuaFunction with two arguments vs lua_getglobal + lua_pcall, bare and
//      with what a call by name must do besides (a traceback handler for errors, the found value
//      checked to be a function, the result's type read, the stack put back);
//  (b) a bound method call and a Vector3 property read from Lua vs a raw lua_CFunction.
// Each figure is printed beside its baseline as a ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <lua.hpp>

#include "bench/support/BenchRatio.hpp"
#include "engine/core/Log.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/bind/Kit.hpp"

namespace {

namespace bind = script::bind;

struct BenchObject {
    double total = 0;
    eng::Vector3 pos{1, 2, 3};
    void Add(double n) { total += n; }
    eng::Vector3 GetPos() const { return pos; }
};

BenchObject g_object;
BenchObject* TheObject() {
    return &g_object;
}

// The baselines: what a careful hand-written binding does, with the same checks as the kit's
// (argument count, the object's class, the argument's type), raising Lua errors.
bind::ClassInfo* g_benchClass = nullptr;

BenchObject* RawSelf(lua_State* L) {
    bind::Box* b = bind::ToBox(L, 1);
    if (!b || b->cls != g_benchClass || !b->ptr) luaL_argerror(L, 1, "BenchObject expected");
    return static_cast<BenchObject*>(b->ptr);
}

int RawAdd(lua_State* L) {
    if (lua_gettop(L) != 2) return luaL_error(L, "wrong number of arguments to 'RawAdd'");
    BenchObject* self = RawSelf(L);
    if (lua_type(L, 2) != LUA_TNUMBER) return luaL_argerror(L, 2, "number expected");
    self->Add(lua_tonumber(L, 2));
    return 0;
}

int RawPos(lua_State* L) {
    if (lua_gettop(L) != 1) return luaL_error(L, "wrong number of arguments to 'RawPos'");
    bind::PushVector3(L, RawSelf(L)->pos);
    return 1;
}

void RegisterBench(lua_State* L) {
    bind::Class<BenchObject>(L, "BenchObject")
        .Method<&BenchObject::Add>("Add")
        .ReadOnly<&BenchObject::GetPos>("pos");
    g_benchClass = bind::FindClassByName("BenchObject");
    bind::Function<&TheObject>(L, "TheObject");
    lua_register(L, "RawAdd", &RawAdd);
    lua_register(L, "RawPos", &RawPos);
}

// Builds the one shared Lua state on the first call and returns it afterwards. The registrar is
// added before Create, and the chunk runs last because it calls TheObject() as it loads.
lua_State* State() {
    static bool made = false;
    if (!made) {
        eng::Debug::SetConsoleEnabled(false);
        LuaManager::AddRegistrar(&RegisterBench);
        LuaManager::Instance().Create();
        // The object is an upvalue of the four loop functions, so fetching it costs the same in
        // the bound and raw loops.
        LuaManager::Instance().DoString(R"(
            function add(a, b) return a + b end
            local o = TheObject()
            function LoopBound(n) for i = 1, n do o:Add(1) end end
            function LoopRaw(n) for i = 1, n do RawAdd(o, 1) end end
            function LoopProperty(n) local p for i = 1, n do p = o.pos end return p end
            function LoopRawProperty(n) local p for i = 1, n do p = RawPos(o) end return p end
        )");
        made = true;
    }
    return LuaManager::Instance().LuaState_;
}

void BM_RawPcall(benchmark::State& st) {
    lua_State* L = State();
    double sum = 0;
    for (auto _ : st) {
        // The global lookup is timed too, since RunLuaFunction also gets its function by name on
        // each call. Popping the result brings the stack back to its starting height.
        lua_getglobal(L, "add");
        lua_pushnumber(L, 1);
        lua_pushnumber(L, 2);
        if (lua_pcall(L, 2, 1, 0) != 0) st.SkipWithError("pcall failed");
        sum += lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    benchmark::DoNotOptimize(sum);
}

int RawTraceback(lua_State* L) {
    luaL_traceback(L, L, lua_tostring(L, 1), 1);
    return 1;
}

// What a C user writes for the same behaviour as RunLuaFunction: errors come with a traceback,
// a missing function is told apart, the result is read by its type and the stack is put back.
void BM_RawPcallChecked(benchmark::State& st) {
    lua_State* L = State();
    lua_pushcfunction(L, &RawTraceback);
    const int traceback = luaL_ref(L, LUA_REGISTRYINDEX);
    double sum = 0;
    for (auto _ : st) {
        const int base = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, traceback);
        lua_getglobal(L, "add");
        if (!lua_isfunction(L, -1)) st.SkipWithError("no function");
        lua_pushnumber(L, 1);
        lua_pushnumber(L, 2);
        if (lua_pcall(L, 2, 1, base + 1) != 0) st.SkipWithError("pcall failed");
        if (lua_type(L, -1) == LUA_TNUMBER) sum += lua_tonumber(L, -1);
        lua_settop(L, base);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, traceback);
    benchmark::DoNotOptimize(sum);
}

void BM_RunLuaFunction(benchmark::State& st) {
    State();
    double sum = 0;
    for (auto _ : st) sum += LuaManager::Instance().RunLuaFunction("add", {1.0, 2.0}).ToNumber();
    benchmark::DoNotOptimize(sum);
}

void BM_LuaFunctionCall(benchmark::State& st) {
    State();
    // Fetched once before timing starts, so this figure leaves out the lookup by name that its
    // baseline repeats in each iteration.
    script::LuaFunction add = LuaManager::Instance().GetFunction("add");
    double sum = 0;
    for (auto _ : st) sum += add.Call({1.0, 2.0}).ToNumber();
    benchmark::DoNotOptimize(sum);
}

constexpr int kLoop = 1000;

// Calls a Lua function that makes kLoop crossings per timed iteration, which spreads the cost of
// the outer lua_pcall over 1000 of them. The item count is in single crossings: 50 iterations give
// 50000 items.
void RunLoop(benchmark::State& st, const char* name) {
    lua_State* L = State();
    for (auto _ : st) {
        lua_getglobal(L, name);
        lua_pushnumber(L, kLoop);
        if (lua_pcall(L, 1, 0, 0) != 0) st.SkipWithError(lua_tostring(L, -1));
    }
    st.SetItemsProcessed(st.iterations() * kLoop);
}

void BM_RawCFunction(benchmark::State& st) {
    RunLoop(st, "LoopRaw");
}
void BM_BoundMethod(benchmark::State& st) {
    RunLoop(st, "LoopBound");
}
void BM_RawVector3Function(benchmark::State& st) {
    RunLoop(st, "LoopRawProperty");
}
void BM_BoundVector3Property(benchmark::State& st) {
    RunLoop(st, "LoopProperty");
}

// Medians of several runs: the machine is shared and noisy.
BENCHMARK(BM_RawPcall)->Apply(bench::Trials);
BENCHMARK(BM_RawPcallChecked)->Apply(bench::Trials);
BENCHMARK(BM_RunLuaFunction)->Apply(bench::Trials);
BENCHMARK(BM_LuaFunctionCall)->Apply(bench::Trials);
BENCHMARK(BM_RawCFunction)->Apply(bench::Trials);
BENCHMARK(BM_BoundMethod)->Apply(bench::Trials);
BENCHMARK(BM_RawVector3Function)->Apply(bench::Trials);
BENCHMARK(BM_BoundVector3Property)->Apply(bench::Trials);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter r;
    benchmark::RunSpecifiedBenchmarks(&r);
    bench::PrintRatio("RunLuaFunction / raw lua_pcall doing the same checks",
                      r.Ratio("BM_RunLuaFunction", "BM_RawPcallChecked"), bench::AtMost(1.3));
    bench::PrintRatio("LuaFunction call / bare lua_getglobal + lua_pcall",
                      r.Ratio("BM_LuaFunctionCall", "BM_RawPcall"), bench::AtMost(1.5));
    bench::PrintRatio("bound method / raw lua_CFunction with the same checks",
                      r.Ratio("BM_BoundMethod", "BM_RawCFunction"), bench::AtMost(1.5));
    bench::PrintRatio("bound Vector3 property / raw lua_CFunction",
                      r.Ratio("BM_BoundVector3Property", "BM_RawVector3Function"), bench::AtMost(1.5));
    // Beside the table: the bare call, which skips the checks a call by name must make.
    std::printf("RunLuaFunction / bare lua_getglobal + lua_pcall = %.2f\n",
                r.Ratio("BM_RunLuaFunction", "BM_RawPcall").median);
    LuaManager::DestroyInstance();
    benchmark::Shutdown();
    return 0;
}
