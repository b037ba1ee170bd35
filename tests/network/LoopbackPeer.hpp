#pragma once
// A game server stand-in on the loopback interface for the connection's tests: accepts one
// client, reads its frames (descrambled) and writes whatever bytes a test wants, split as it
// likes. Every wait has a limit, so a broken client fails a test instead of hanging it.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "src/network/Frame.hpp"
#include "src/network/TcpSocket.hpp"

namespace test {

class LoopbackPeer {
  public:
    static constexpr int kWaitMs = 5000;

    explicit LoopbackPeer(int family = AF_INET) : listener_(family) {
        auto error = listener_.Listen(network::SocketAddress::Loopback(0, family));
        if (error) throw std::system_error(error, "listen");
    }
    std::uint16_t Port() const { return listener_.LocalPort(); }

    /// Waits for the client; false when none came in time.
    bool Accept() { return !listener_.Accept(client_, kWaitMs); }

    /// Reads one whole client frame (length field included, still scrambled); none on a timeout
    /// or the end of the stream.
    std::optional<std::vector<std::uint8_t>> ReadRawFrame() {
        std::vector<std::uint8_t> frame(2);
        if (!ReadExactly(frame.data(), 2)) return std::nullopt;
        const std::size_t length = frame[0] | (frame[1] << 8);
        frame.resize(2 + length);
        if (!ReadExactly(frame.data() + 2, length)) return std::nullopt;
        return frame;
    }
    /// The same, descrambled with `key`.
    std::optional<std::vector<std::uint8_t>> ReadFrame(std::uint8_t key) {
        auto frame = ReadRawFrame();
        if (frame) network::Unscramble(*frame, key);
        return frame;
    }

    void Write(std::span<const std::uint8_t> bytes) {
        auto error = client_.SendAll(bytes);
        ASSERT_FALSE(error) << error.message();
    }
    /// The same for a peer that may find the stream closed midway (the client dropped it).
    bool TryWrite(std::span<const std::uint8_t> bytes) { return !client_.SendAll(bytes); }
    /// Ends the stream as the server would.
    void Disconnect() {
        client_.ShutdownBoth();
        client_.Close();
    }
    /// True when the client has closed its side (a read sees the end of the stream).
    bool SeesEndOfStream() {
        std::uint8_t byte;
        std::size_t n = 0;
        auto error = client_.Receive({&byte, 1}, n, kWaitMs);
        // A close with bytes still unread on the client's side ends the stream with a reset.
        return (!error && n == 0) || error == std::errc::connection_reset;
    }

  private:
    bool ReadExactly(std::uint8_t* out, std::size_t count) {
        while (count > 0) {
            std::size_t n = 0;
            if (client_.Receive({out, count}, n, kWaitMs) || n == 0) return false;
            out += n;
            count -= n;
        }
        return true;
    }

    network::TcpSocket listener_;
    network::TcpSocket client_;
};

/// A port on which nothing listens (bound once, then released).
inline std::uint16_t UnusedPort() {
    network::TcpSocket s(AF_INET);
    auto error = s.Listen(network::SocketAddress::Loopback(0));
    if (error) throw std::system_error(error, "listen");
    return s.LocalPort();
}

}  // namespace test
