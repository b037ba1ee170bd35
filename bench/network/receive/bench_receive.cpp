// The game server's receive path in real time: 1 KB messages written by a server thread on
// loopback, read by the connection's receive thread, queued, and dispatched by the game core's
// drain to a script handler; against a raw C reader of the same stream on loopback (recv into a
// 64 KB buffer, walk the length prefixes). The rate ratio is printed beside its goal (>= 0.5).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <lua.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchRatio.hpp"
#include "engine/core/Log.hpp"
#include "src/core/Premier.hpp"
#include "src/network/Frame.hpp"
#include "src/script/LuaManager.hpp"

namespace {

constexpr int kMessages = 20000;
constexpr std::size_t kBody = 1024;
double clientNs = 0, rawNs = 0;

const std::vector<std::uint8_t>& Stream() {
    static const std::vector<std::uint8_t> stream = [] {
        std::vector<std::uint8_t> s;
        for (int i = 0; i < kMessages; ++i) {
            // Bodies differ, as real ones do (the script engine would share equal strings).
            std::vector<std::uint8_t> body(kBody, static_cast<std::uint8_t>(i * 7));
            for (int b = 0; b < 4; ++b)
                body[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(i >> (8 * b));
            const std::vector<std::uint8_t> frame = network::BuildServerFrame(MSG_MODULEID_AI, 1, body);
            s.insert(s.end(), frame.begin(), frame.end());
        }
        return s;
    }();
    return stream;
}

void WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

struct Listener {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    std::uint16_t port = 0;
    Listener() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 1);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
    int Accept() const {
        int c = ::accept(fd, nullptr, nullptr);
        int one = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return c;
    }
};

void BM_ClientReceiveToLua(benchmark::State& state) {
    eng::Debug::SetConsoleEnabled(false);
    Listener listener;
    Premier::DestroyInstance();
    Network& net = Premier::Instance().GetNetwork();
    net.SetIP("127.0.0.1");
    net.SetPort(listener.port);
    net.Connect();
    const int server = listener.Accept();
    while (net.GetNetWorkResult() != NetResult::Success_ConnectedServer)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    LuaManager::Instance().Create();
    LuaManager::Instance().DoString("n = 0 function OnAI(action, data) n = n + 1 end");
    Premier::Instance().RegisterLuaModule(MSG_MODULEID_AI, "OnAI");
    lua_State* L = LuaManager::Instance().LuaState_;
    const auto& stream = Stream();
    long long expected = 0;
    for (auto _ : state) {
        expected += kMessages;
        std::thread writer([&] { WriteAll(server, stream); });
        long long seen = 0;
        while (seen < expected) {
            Premier::Instance().ProcessNetMessage();
            lua_getglobal(L, "n");
            seen = static_cast<long long>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        writer.join();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
    LuaManager::DestroyInstance();
    Premier::DestroyInstance();
    ::close(server);
}

void BM_RawLoopbackReader(benchmark::State& state) {
    Listener listener;
    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(listener.port);
    ::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a);
    const int server = listener.Accept();
    const auto& stream = Stream();
    std::vector<std::uint8_t> buffer(65536);
    for (auto _ : state) {
        std::thread writer([&] { WriteAll(server, stream); });
        // Walks the length prefixes across reads; counts whole frames.
        int frames = 0;
        std::size_t need = 0;  // body bytes still to skip
        int lengthBytes = 0;
        std::size_t length = 0;
        while (frames < kMessages) {
            ssize_t n = ::recv(client, buffer.data(), buffer.size(), 0);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n;) {
                if (need > 0) {
                    const std::size_t skip = std::min<std::size_t>(need, static_cast<std::size_t>(n - i));
                    need -= skip;
                    i += static_cast<ssize_t>(skip);
                    if (need == 0) ++frames;
                    continue;
                }
                length |= static_cast<std::size_t>(buffer[static_cast<std::size_t>(i)]) << (8 * lengthBytes);
                ++i;
                if (++lengthBytes == 2) {
                    need = length;
                    lengthBytes = 0;
                    length = 0;
                    if (need == 0) ++frames;
                }
            }
        }
        benchmark::DoNotOptimize(frames);
        writer.join();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
    ::close(client);
    ::close(server);
}

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
            const std::string& name = run.run_name.function_name;
            if (name == "BM_ClientReceiveToLua") clientNs = run.GetAdjustedRealTime();
            if (name == "BM_RawLoopbackReader") rawNs = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_ClientReceiveToLua)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawLoopbackReader)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintRatio("1 KB messages to a Lua handler / a raw loopback reader's rate",
                      clientNs > 0 ? rawNs / clientNs : NAN, bench::AtLeast(0.5));
    benchmark::Shutdown();
    return 0;
}
