// Script call costs against raw Lua C API baselines measured in the same run:
//  (a) RunLuaFunction and LuaFunction with two arguments vs lua_getglobal + lua_pcall;
//  (b) a bound method call and a Vector3 property read from Lua vs a raw lua_CFunction.
// Each figure is printed beside its baseline as a ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <lua.hpp>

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
BenchObject* TheObject() { return &g_object; }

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

lua_State* State() {
    static bool made = false;
    if (!made) {
        eng::Debug::SetConsoleEnabled(false);
        LuaManager::AddRegistrar(&RegisterBench);
        LuaManager::Instance().Create();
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
        lua_getglobal(L, "add");
        lua_pushnumber(L, 1);
        lua_pushnumber(L, 2);
        if (lua_pcall(L, 2, 1, 0) != 0) st.SkipWithError("pcall failed");
        sum += lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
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
    script::LuaFunction add = LuaManager::Instance().GetFunction("add");
    double sum = 0;
    for (auto _ : st) sum += add.Call({1.0, 2.0}).ToNumber();
    benchmark::DoNotOptimize(sum);
}

constexpr int kLoop = 1000;

void RunLoop(benchmark::State& st, const char* name) {
    lua_State* L = State();
    for (auto _ : st) {
        lua_getglobal(L, name);
        lua_pushnumber(L, kLoop);
        if (lua_pcall(L, 1, 0, 0) != 0) st.SkipWithError(lua_tostring(L, -1));
    }
    st.SetItemsProcessed(st.iterations() * kLoop);
}

void BM_RawCFunction(benchmark::State& st) { RunLoop(st, "LoopRaw"); }
void BM_BoundMethod(benchmark::State& st) { RunLoop(st, "LoopBound"); }
void BM_RawVector3Function(benchmark::State& st) { RunLoop(st, "LoopRawProperty"); }
void BM_BoundVector3Property(benchmark::State& st) { RunLoop(st, "LoopProperty"); }

BENCHMARK(BM_RawPcall);
BENCHMARK(BM_RunLuaFunction);
BENCHMARK(BM_LuaFunctionCall);
BENCHMARK(BM_RawCFunction);
BENCHMARK(BM_BoundMethod);
BENCHMARK(BM_RawVector3Function);
BENCHMARK(BM_BoundVector3Property);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

void PrintRatio(const RatioReporter& r, const char* what, const char* base, double goal) {
    auto a = r.times.find(what);
    auto b = r.times.find(base);
    if (a == r.times.end() || b == r.times.end() || b->second <= 0) return;
    const double ratio = a->second / b->second;
    std::printf("%-26s / %-22s = %.2f (goal <= %.1f)%s\n", what, base, ratio, goal, ratio <= goal ? "" : "  OVER");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio(reporter, "BM_RunLuaFunction", "BM_RawPcall", 1.3);
    PrintRatio(reporter, "BM_LuaFunctionCall", "BM_RawPcall", 1.5);
    PrintRatio(reporter, "BM_BoundMethod", "BM_RawCFunction", 1.5);
    PrintRatio(reporter, "BM_BoundVector3Property", "BM_RawVector3Function", 1.5);
    LuaManager::DestroyInstance();
    benchmark::Shutdown();
    return 0;
}
