#pragma once
// The game server frame.
//
// Client to server: length L (2 bytes, little-endian, counting what follows), serial, source
// endpoint, destination endpoint, module id (2), action id (2), body. Everything after the length
// field is scrambled. At most 4000 bytes in all.
//
// Server to client: length L (2 bytes) and an L-byte packet in the clear; the packet holds three
// header bytes the client does not read, the module id at 3-4, the action id at 5-6, then the body.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace network {

constexpr std::size_t kPacketHeadLength = 2;    ///< width of the length field
constexpr std::size_t kClientHeaderLength = 9;  ///< length field to action id, client frames
constexpr std::size_t kMaxSendLength = 4000;    ///< largest client frame, length field included
constexpr std::size_t kMaxBodyLength = kMaxSendLength - kClientHeaderLength;
constexpr std::size_t kServerPacketHeaderLength = 7;  ///< header bytes inside a server packet

/// Scrambles a whole frame in place: byte[i] ^= byte[i+1] for i = 2..n-2 (each with the clear
/// value of its neighbour), then the last byte ^= key. The length field is left alone.
void Scramble(std::span<std::uint8_t> frame, std::uint8_t key);
/// Undoes Scramble (the game server's side).
void Unscramble(std::span<std::uint8_t> frame, std::uint8_t key);

/// Builds a client frame in the clear; the body may be longer than a frame allows (the caller
/// checks the size), but not longer than the length field can count.
std::vector<std::uint8_t> BuildClientFrame(std::uint8_t serial, std::uint8_t source, std::uint8_t destination,
                                           std::int16_t module, std::int16_t action,
                                           std::span<const std::uint8_t> body);

/// A client packet (the bytes after the length field), descrambled.
struct ClientPacket {
    std::uint8_t serial = 0;
    std::uint8_t source = 0;
    std::uint8_t destination = 0;
    std::int16_t module = 0;
    std::int16_t action = 0;
    std::span<const std::uint8_t> body;
};
/// None when the packet is shorter than its header.
std::optional<ClientPacket> ParseClientPacket(std::span<const std::uint8_t> packet);

/// A server frame: length field and packet (header bytes 0-2 carry serial 0, the game server as
/// source and the client as destination).
std::vector<std::uint8_t> BuildServerFrame(std::int16_t module, std::int16_t action,
                                           std::span<const std::uint8_t> body);

inline std::int16_t ReadInt16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}
inline void WriteInt16(std::uint8_t* p, std::int32_t value) {
    p[0] = static_cast<std::uint8_t>(value & 0xFF);
    p[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

}  // namespace network
