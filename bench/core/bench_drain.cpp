// The game core's message drain: cost per packet dispatched to an empty script handler, against
// a raw lua_getglobal + lua_pcall of the same function with the same arguments.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <lua.hpp>
#include <thread>

#include "bench/support/BenchRatio.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"
#include "src/core/Premier.hpp"
#include "src/script/LuaManager.hpp"

namespace {

constexpr int kBatch = 1000;
// Despite the suffix, both hold the time of one iteration in microseconds, the unit set at
// registration. Each iteration handles kBatch packets in both benchmarks, so unit and batch size
// cancel out in the ratio.
double drainNs = 0, rawNs = 0;

// Seven leading bytes and 24 bytes of filler, 31 in all. The raw benchmark skips the same seven,
// so its handler receives a 24-byte string.
std::vector<std::uint8_t> Packet() {
    std::vector<std::uint8_t> p = {0, 0, 0, 24, 0, 1, 0};
    p.resize(7 + 24, 0x42);
    return p;
}

void BM_Drain(benchmark::State& state) {
    eng::Debug::SetConsoleEnabled(false);
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 1);
    // The port was left at zero, so bind picked a free one; getsockname reads it back for SetPort
    // below.
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);

    Premier::DestroyInstance();
    Network& net = Premier::Instance().GetNetwork();
    net.SetIP("127.0.0.1");
    net.SetPort(ntohs(a.sin_port));
    // Nothing here calls accept: the kernel completes the handshake from the listen backlog, which
    // is enough for the client to count as connected.
    net.Connect();
    while (net.GetNetWorkResult() != NetResult::Success_ConnectedServer)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    LuaManager::Instance().Create();
    LuaManager::Instance().DoString("function OnAI(action, data) end");
    // The handler must be defined in the script state before packets are drained, or the timing
    // would not cover a real call.
    Premier::Instance().RegisterLuaModule(24, "OnAI");
    const auto packet = Packet();
    for (auto _ : state) {
        // Filling the queue is not timed. The loop after ResumeTiming empties it, so each
        // iteration starts with no packets left over and measures dispatch alone.
        state.PauseTiming();
        for (int i = 0; i < kBatch; ++i)
            net.PushPacket(packet.data(), static_cast<std::int32_t>(packet.size()));
        state.ResumeTiming();
        while (net.GetRecvMsgLength() > 0) Premier::Instance().ProcessNetMessage();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    LuaManager::DestroyInstance();
    Premier::DestroyInstance();
    ::close(listener);
}

// The baseline uses a bare state with the same empty handler and looks the global up by name for
// every call, so that lookup is part of the cost compared.
void BM_RawPcall(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, "function OnAI(action, data) end");
    const auto packet = Packet();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            lua_getglobal(L, "OnAI");
            lua_pushnumber(L, 1);
            lua_pushlstring(L, reinterpret_cast<const char*>(packet.data()) + 7, packet.size() - 7);
            lua_pcall(L, 2, 0, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    lua_close(L);
}

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Keeps the two times while the console output goes on as usual. The names must equal the
    // registered ones exactly; a repeated run overwrites the earlier value.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.benchmark_name() == "BM_Drain") drainNs = run.GetAdjustedRealTime();
            if (run.benchmark_name() == "BM_RawPcall") rawNs = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_Drain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawPcall)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // The connection's thread may post before the script state is made: the main thread is this one.
    eng::MainThread::BindToCurrentThread();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // rawNs stays zero when a filter leaves the baseline out, and then no ratio is printed, which
    // also avoids dividing by zero.
    if (rawNs > 0)
        bench::PrintRatio("drain per packet / a raw lua_pcall of the same handler", drainNs / rawNs,
                          bench::AtMost(2));
    benchmark::Shutdown();
    return 0;
}
