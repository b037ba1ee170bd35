#pragma once
// A connection under test, a loopback game server for it, and the manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "LoopbackPeer.hpp"
#include "engine/core/Settings.hpp"
#include "src/network/Network.hpp"
#include "src/util/Helper.hpp"
#include "support/TestWorld.hpp"

namespace test {

class NetworkFixture : public ::testing::Test {
  protected:
    NetworkFixture() {
        Helper::tPackageSerialNumber = 0;
        eng::Settings::Instance().Set("scramble_key", nullptr);
        net.ConnectResult().Add(
            [this](NetResult r) { connects_ += r == NetResult::Success_ConnectedServer; });
    }

    /// Runs frames (which deliver results posted from the connection's thread) until the
    /// predicate holds; the limit is real time because the other side is another thread.
    template <class Pred>
    bool WaitFor(Pred&& pred, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void ConnectToPeer() {
        net.SetIP("127.0.0.1");
        net.SetPort(peer->Port());
        net.Connect();
        const int before = connects_;
        ASSERT_TRUE(peer->Accept());
        // Connected, and the result delivered: nothing of this connect is left in flight.
        ASSERT_TRUE(WaitFor([&] { return net.IsConnected() && connects_ > before; }));
    }

    std::uint8_t Key() const { return Network::kDefaultScrambleKey; }

    TestWorld world{0.5};
    std::unique_ptr<LoopbackPeer> peer = std::make_unique<LoopbackPeer>();
    Network net;

  private:
    int connects_ = 0;
};

}  // namespace test

namespace test {

/// A deployment setting for the length of a test.
class ScopedSetting {
  public:
    ScopedSetting(std::string key, nlohmann::json value) : key_(std::move(key)) {
        eng::Settings::Instance().Set(key_, std::move(value));
    }
    ~ScopedSetting() { eng::Settings::Instance().Set(key_, nullptr); }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

  private:
    std::string key_;
};

}  // namespace test
