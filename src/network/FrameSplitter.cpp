#include "src/network/FrameSplitter.hpp"

#include <algorithm>
#include <cstring>

namespace network {

FrameSplitter::FrameSplitter() : packet_buff_(kInitialCapacity) {}

void FrameSplitter::Reset() {
    cur_packet_len_ = 0;
    cur_recv_len_ = -2;
}

void FrameSplitter::Complete(const Sink& sink) {
    sink(std::span<const std::uint8_t>(packet_buff_.data(), static_cast<std::size_t>(cur_packet_len_)));
    Reset();
}

void FrameSplitter::Feed(std::span<const std::uint8_t> bytes, const Sink& sink) {
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        if (cur_recv_len_ == -2) {
            if (left == 1) {
                cur_packet_len_ = p[0];
                cur_recv_len_ = -1;
                return;
            }
            cur_packet_len_ = p[0] | (p[1] << 8);
            p += 2;
            left -= 2;
            // A frame that lies whole in this read goes out without a copy into the buffer.
            const auto len = static_cast<std::size_t>(cur_packet_len_);
            if (left >= len) {
                sink(std::span<const std::uint8_t>(p, len));
                p += len;
                left -= len;
                Reset();
                continue;
            }
            cur_recv_len_ = 0;
        } else if (cur_recv_len_ == -1) {
            cur_packet_len_ += p[0] << 8;
            ++p;
            --left;
            cur_recv_len_ = 0;
            // A zero-length frame is complete as soon as its length is.
            if (cur_packet_len_ == 0) {
                Complete(sink);
                continue;
            }
        }
        const auto len = static_cast<std::size_t>(cur_packet_len_);
        if (packet_buff_.size() < len)
            packet_buff_.resize(std::min(std::max(len, packet_buff_.size() * 2), kMaxPacketLength));
        const auto have = static_cast<std::size_t>(cur_recv_len_);
        const std::size_t take = std::min(len - have, left);
        std::memcpy(packet_buff_.data() + have, p, take);
        p += take;
        left -= take;
        cur_recv_len_ += static_cast<std::int32_t>(take);
        if (cur_recv_len_ == cur_packet_len_) Complete(sink);
    }
}

}  // namespace network
