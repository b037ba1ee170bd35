#pragma once
// Reassembles the server's stream into packets: each frame is a 2-byte little-endian length L
// followed by L bytes. The splitter keeps its state between reads, so any split of the stream
// into reads (inside the length field, inside a body, several frames in one read) yields the same
// packets in the same order.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace network {

class FrameSplitter {
  public:
    /// Gets each complete packet (the L bytes after the length field). The bytes are only valid
    /// during the call: they may point into the read passed to Feed.
    using Sink = std::function<void(std::span<const std::uint8_t> packet)>;

    /// Size of the reassembly buffer before any longer frame grows it.
    static constexpr std::size_t kInitialCapacity = 8192;
    /// A 2-byte length cannot announce more.
    static constexpr std::size_t kMaxPacketLength = 65535;

    FrameSplitter();

    /// Walks one read of the stream; calls `sink` for every packet it completes, in order.
    void Feed(std::span<const std::uint8_t> bytes, const Sink& sink);
    /// Forgets any partly received frame (the connection was closed).
    void Reset();

    /// Length announced by the frame being received.
    std::int32_t CurrentPacketLength() const { return cur_packet_len_; }
    /// -2: expecting the low length byte; -1: expecting the high one; 0 or more: packet bytes so far.
    std::int32_t CurrentReceivedLength() const { return cur_recv_len_; }
    std::size_t Capacity() const { return packet_buff_.size(); }

  private:
    void Complete(const Sink& sink);

    std::vector<std::uint8_t> packet_buff_;
    std::int32_t cur_packet_len_ = 0;
    std::int32_t cur_recv_len_ = -2;
};

}  // namespace network
