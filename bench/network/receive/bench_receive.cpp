// The game server's receive path in real time: 1 KB messages written by a server thread on
// loopback, read by the connection's receive thread, queued, and dispatched by the game core's
// drain to a script handler; against a raw C reader of the same stream on loopback (recv into a
// 64 KB buffer, walk the length prefixes). The rate ratio is printed beside its goal (>= 0.6), as
// the median of trials that alternate the two.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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

// The client's path, connected once: each Round writes the stream and drains it to the handler.
class ClientPath {
  public:
    ClientPath() {
        eng::Debug::SetConsoleEnabled(false);
        Premier::DestroyInstance();
        Network& net = Premier::Instance().GetNetwork();
        net.SetIP("127.0.0.1");
        net.SetPort(listener_.port);
        net.Connect();
        server_ = listener_.Accept();
        while (net.GetNetWorkResult() != NetResult::Success_ConnectedServer)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        LuaManager::Instance().Create();
        LuaManager::Instance().DoString("n = 0 function OnAI(action, data) n = n + 1 end");
        Premier::Instance().RegisterLuaModule(MSG_MODULEID_AI, "OnAI");
        L_ = LuaManager::Instance().LuaState_;
    }
    ~ClientPath() {
        LuaManager::DestroyInstance();
        Premier::DestroyInstance();
        ::close(server_);
    }
    void Round() {
        expected_ += kMessages;
        std::thread writer([&] { WriteAll(server_, Stream()); });
        long long seen = 0;
        while (seen < expected_) {
            Premier::Instance().ProcessNetMessage();
            lua_getglobal(L_, "n");
            seen = static_cast<long long>(lua_tonumber(L_, -1));
            lua_pop(L_, 1);
        }
        writer.join();
    }

  private:
    Listener listener_;
    int server_ = -1;
    lua_State* L_ = nullptr;
    long long expected_ = 0;
};

// A raw C reader of the same stream: recv into a 64 KB buffer, walk the length prefixes.
class RawPath {
  public:
    RawPath() : buffer_(65536) {
        client_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(listener_.port);
        ::connect(client_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        server_ = listener_.Accept();
    }
    ~RawPath() {
        ::close(client_);
        ::close(server_);
    }
    void Round() {
        std::thread writer([&] { WriteAll(server_, Stream()); });
        // Walks the length prefixes across reads; counts whole frames.
        int frames = 0;
        std::size_t need = 0;  // body bytes still to skip
        int lengthBytes = 0;
        std::size_t length = 0;
        while (frames < kMessages) {
            ssize_t n = ::recv(client_, buffer_.data(), buffer_.size(), 0);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n;) {
                if (need > 0) {
                    const std::size_t skip = std::min<std::size_t>(need, static_cast<std::size_t>(n - i));
                    need -= skip;
                    i += static_cast<ssize_t>(skip);
                    if (need == 0) ++frames;
                    continue;
                }
                length |= static_cast<std::size_t>(buffer_[static_cast<std::size_t>(i)]) << (8 * lengthBytes);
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

  private:
    Listener listener_;
    int client_ = -1, server_ = -1;
    std::vector<std::uint8_t> buffer_;
};

void BM_ClientReceiveToLua(benchmark::State& state) {
    ClientPath path;
    for (auto _ : state) path.Round();
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Stream().size()));
}

void BM_RawLoopbackReader(benchmark::State& state) {
    RawPath path;
    for (auto _ : state) path.Round();
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Stream().size()));
}

template <class Path>
double SecondsFor(Path& path, int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) path.Round();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

BENCHMARK(BM_ClientReceiveToLua)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawLoopbackReader)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Trials that alternate the two paths, so that a busy moment of the machine weighs on both:
    // the rate ratio of each trial, and their min, median and max.
    constexpr int kTrials = 7, kRounds = 10;
    std::vector<double> ratios;
    {
        ClientPath client;
        RawPath raw;
        SecondsFor(client, 2);  // warm: the compiler, the socket buffers
        SecondsFor(raw, 2);
        for (int t = 0; t < kTrials; ++t) {
            const double c = SecondsFor(client, kRounds);
            const double r = SecondsFor(raw, kRounds);
            ratios.push_back(r / c);
        }
    }
    bench::PrintRatio("1 KB messages to a Lua handler / a raw loopback reader's rate, trials alternating",
                      bench::SpreadOf(ratios), bench::AtLeast(0.6));
    benchmark::Shutdown();
    return 0;
}
