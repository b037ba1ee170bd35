// Clients dropped together by a game server restart come back spread out, not in one burst:
// many connections on loopback, the server restarted on its port, every watcher armed in the
// same frame, on the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "NetworkFixture.hpp"
#include "src/network/Network.hpp"
#include "src/network/TcpSocket.hpp"
#include "support/TestWorld.hpp"

namespace {

using Status = Network::ReconnectStatus;

class GameServerStandIn {
  public:
    explicit GameServerStandIn(std::uint16_t port = 0) : listener_(AF_INET) {
        auto error = listener_.Listen(network::SocketAddress::Loopback(port), 512);
        if (error) throw std::system_error(error, "listen");
    }
    std::uint16_t Port() const { return listener_.LocalPort(); }
    /// Takes every connection that waits, without waiting for more.
    void AcceptWaiting() {
        while (true) {
            network::TcpSocket client;
            if (listener_.Accept(client, 0)) return;
            clients_.push_back(std::move(client));
        }
    }
    std::size_t Accepted() const { return clients_.size(); }

  private:
    network::TcpSocket listener_;
    std::vector<network::TcpSocket> clients_;
};

struct Spread {
    double first = 0, last = 0;
    std::size_t attempts = 0, reconnected = 0;
};

// Connects `count` clients, restarts the server and returns when the watchers made their
// attempts: the game time of each one's first attempt.
Spread RestartWith(std::size_t count) {
    test::TestWorld world(0.05);
    std::vector<std::unique_ptr<Network>> clients;
    auto server = std::make_unique<GameServerStandIn>();
    const std::uint16_t port = server->Port();
    auto until = [&](auto&& pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pred() && std::chrono::steady_clock::now() < deadline) {
            if (server) server->AcceptWaiting();
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    };
    auto all = [&](bool connected) {
        return std::all_of(clients.begin(), clients.end(),
                           [&](const auto& c) { return c->IsConnected() == connected; });
    };
    for (std::size_t i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<Network>());
        clients.back()->SetIP("127.0.0.1");
        clients.back()->SetPort(port);
        clients.back()->Connect();
    }
    EXPECT_TRUE(until([&] { return server->Accepted() == count && all(true); }));

    server.reset();  // every connection ends at once
    EXPECT_TRUE(until([&] { return all(false); }));
    server = std::make_unique<GameServerStandIn>(port);
    for (auto& c : clients) c->StartCheckReconnect();
    const double armed = eng::Time::time;

    Spread spread;
    std::vector<double> attempted(count, -1);
    // Waits are 10 s give or take 20%: 13 s of game time covers every first attempt.
    for (int frame = 0; frame < 260; ++frame) {
        world.Step();
        for (std::size_t i = 0; i < count; ++i) {
            clients[i]->ReconnectUpdate();
            if (attempted[i] < 0 && clients[i]->GetReconnectStatus() == Status::WaitConnect)
                attempted[i] = eng::Time::time - armed;
        }
        server->AcceptWaiting();
    }
    for (double t : attempted) spread.attempts += t >= 0;
    spread.first = *std::min_element(attempted.begin(), attempted.end());
    spread.last = *std::max_element(attempted.begin(), attempted.end());
    until([&] { return server->Accepted() == count && all(true); });
    spread.reconnected = server->Accepted();
    return spread;
}

TEST(ReconnectSpread, TwoHundredClientsComeBackOverMoreThanTwoSeconds) {
    const Spread s = RestartWith(200);
    EXPECT_EQ(s.attempts, 200u);
    EXPECT_EQ(s.reconnected, 200u);
    EXPECT_GE(s.last - s.first, 2.0);
    // No wait is shorter or longer than 10 s by more than its 20%, give or take the frames of
    // the steps around it (a close before, an attempt after: 0.1 s without jitter, below).
    EXPECT_GE(s.first, 8.0);
    EXPECT_LE(s.last, 12.0 + 0.15 + 1e-9);
}

TEST(ReconnectSpread, WithoutJitterTheyComeBackInTheSameFrame) {
    test::ScopedSetting exact("reconnect_jitter", 0);
    const Spread s = RestartWith(20);
    EXPECT_EQ(s.attempts, 20u);
    EXPECT_EQ(s.reconnected, 20u);
    EXPECT_EQ(s.first, s.last);
    // The first frame closes; the wait counts from the next one and ends once past 10 s.
    EXPECT_NEAR(s.first, 10.1, 0.051);
}

}  // namespace
