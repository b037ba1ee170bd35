#include "src/network/Frame.hpp"

#include <cstring>
#include <stdexcept>

#include "src/network/NetTypes.hpp"

namespace network {

void Scramble(std::span<std::uint8_t> frame, std::uint8_t key) {
    const std::size_t n = frame.size();
    if (n <= kPacketHeadLength) return;
    // Must run upwards, so that frame[i + 1] is still clear when used. With key 5, the bytes 1, 2,
    // 3 after the length become 3, 1, 6.
    for (std::size_t i = kPacketHeadLength; i + 1 < n; ++i) frame[i] ^= frame[i + 1];
    frame[n - 1] ^= key;
}

void Unscramble(std::span<std::uint8_t> frame, std::uint8_t key) {
    const std::size_t n = frame.size();
    if (n <= kPacketHeadLength) return;
    frame[n - 1] ^= key;
    // Runs downwards from the restored last byte, since each byte needs its neighbour already
    // clear: 3, 1, 6 gives 3, then 2, then 1.
    for (std::size_t i = n - 1; i-- > kPacketHeadLength;) frame[i] ^= frame[i + 1];
}

std::vector<std::uint8_t> BuildClientFrame(std::uint8_t serial, std::uint8_t source, std::uint8_t destination,
                                           std::int16_t module, std::int16_t action,
                                           std::span<const std::uint8_t> body) {
    // The length leaves out its own two bytes: a 10-byte body gives length 17 and a 19-byte frame.
    const std::size_t length = kClientHeaderLength - kPacketHeadLength + body.size();
    if (length > 0xFFFF) throw std::length_error("frame body does not fit a 16-bit length");
    std::vector<std::uint8_t> frame(kPacketHeadLength + length);
    WriteInt16(frame.data(), static_cast<std::int32_t>(length));
    frame[2] = serial;
    frame[3] = source;
    frame[4] = destination;
    WriteInt16(frame.data() + 5, module);
    WriteInt16(frame.data() + 7, action);
    if (!body.empty()) std::memcpy(frame.data() + kClientHeaderLength, body.data(), body.size());
    return frame;
}

std::optional<ClientPacket> ParseClientPacket(std::span<const std::uint8_t> packet) {
    constexpr std::size_t header = kClientHeaderLength - kPacketHeadLength;
    if (packet.size() < header) return std::nullopt;
    ClientPacket out;
    out.serial = packet[0];
    out.source = packet[1];
    out.destination = packet[2];
    out.module = ReadInt16(packet.data() + 3);
    out.action = ReadInt16(packet.data() + 5);
    // A view, not a copy: the packet's bytes must outlive the result.
    out.body = packet.subspan(header);
    return out;
}

std::vector<std::uint8_t> BuildServerFrame(std::int16_t module, std::int16_t action,
                                           std::span<const std::uint8_t> body) {
    const std::size_t length = kServerPacketHeaderLength + body.size();
    if (length > 0xFFFF) throw std::length_error("frame body does not fit a 16-bit length");
    std::vector<std::uint8_t> frame(kPacketHeadLength + length);
    WriteInt16(frame.data(), static_cast<std::int32_t>(length));
    frame[2] = 0;
    frame[3] = static_cast<std::uint8_t>(ENDPOINT_GAMESERVER);
    frame[4] = static_cast<std::uint8_t>(ENDPOINT_GAMECLIENT);
    WriteInt16(frame.data() + 5, module);
    WriteInt16(frame.data() + 7, action);
    if (!body.empty())
        std::memcpy(frame.data() + kPacketHeadLength + kServerPacketHeaderLength, body.data(), body.size());
    return frame;
}

}  // namespace network
