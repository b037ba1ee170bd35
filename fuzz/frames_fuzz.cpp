// The game server's stream: packets read whole and packets read in two parts, cut anywhere,
// must be the same packets in the same order.
#include <cstdlib>
#include <vector>

#include "FuzzSupport.hpp"
#include "src/network/FrameSplitter.hpp"

namespace {

using Packets = std::vector<std::vector<std::uint8_t>>;

Packets Split(std::span<const std::uint8_t> stream, std::size_t cut) {
    network::FrameSplitter splitter;
    Packets packets;
    auto sink = [&](std::span<const std::uint8_t> p) { packets.emplace_back(p.begin(), p.end()); };
    splitter.Feed(stream.first(cut), sink);
    splitter.Feed(stream.subspan(cut), sink);
    return packets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> stream(data, size);
    const Packets whole = Split(stream, size);
    // Every cut of a short stream; a spread of cuts of a long one.
    const std::size_t step = size <= 1024 ? 1 : size / 512;
    for (std::size_t cut = 0; cut <= size; cut += step)
        if (Split(stream, cut) != whole) std::abort();
    // One byte at a time.
    network::FrameSplitter splitter;
    Packets bytewise;
    for (std::size_t i = 0; i < size; ++i)
        splitter.Feed(stream.subspan(i, 1),
                      [&](std::span<const std::uint8_t> p) { bytewise.emplace_back(p.begin(), p.end()); });
    if (bytewise != whole) std::abort();
    return 0;
}
