/*
 * Checks that a stream of length-prefixed packets yields the same packets however it is cut into
 * reads. Test packets are joined into one stream, fed piece by piece to a splitter, and the
 * packets reaching its sink are compared with the originals. A splitter keeps its state between
 * feeds, so the runs over different cuts each start with a fresh one.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "src/network/FrameSplitter.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes rise by 7 modulo 256, so a value returns only after 256 bytes and a shifted or swapped
// piece shows up. Packet(3, 1) is 1, 8, 15.
Bytes Packet(std::size_t length, std::uint8_t seed) {
    Bytes p(length);
    for (std::size_t i = 0; i < length; ++i) p[i] = static_cast<std::uint8_t>(seed + i * 7);
    return p;
}

// Puts a two-byte length, low byte first, before each packet: 300 becomes 2c 01. The length does
// not count the header itself, and a packet may have at most 65535 bytes.
Bytes Stream(const std::vector<Bytes>& packets) {
    Bytes s;
    for (const Bytes& p : packets) {
        s.push_back(static_cast<std::uint8_t>(p.size() & 0xFF));
        s.push_back(static_cast<std::uint8_t>(p.size() >> 8));
        s.insert(s.end(), p.begin(), p.end());
    }
    return s;
}

// Feeds the stream cut at the given offsets (ascending) and returns the packets that came out.
std::vector<Bytes> Split(network::FrameSplitter& splitter, const Bytes& stream,
                         const std::vector<std::size_t>& cuts) {
    std::vector<Bytes> out;
    network::FrameSplitter::Sink sink = [&](std::span<const std::uint8_t> p) {
        out.emplace_back(p.begin(), p.end());
    };
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        // Equal cuts, or a cut at 0, give an empty read. A descending cut would make the unsigned
        // difference wrap.
        splitter.Feed(std::span(stream).subspan(from, cut - from), sink);
        from = cut;
    }
    splitter.Feed(std::span(stream).subspan(from), sink);
    return out;
}

// Frames of the lengths that matter: empty, one byte, one whose length has a high byte, and the
// client's 7-byte minimum, back to back.
const std::vector<Bytes> kMixed = {Packet(7, 1), Packet(0, 0), Packet(1, 9), Packet(300, 3),
                                   Packet(0, 0), Packet(2, 5), Packet(12, 8)};

TEST(FrameSplitter, AnySingleOrDoubleCutYieldsTheSamePackets) {
    const Bytes stream = Stream(kMixed);
    for (std::size_t a = 0; a <= stream.size(); ++a) {
        network::FrameSplitter splitter;
        ASSERT_EQ(Split(splitter, stream, {a}), kMixed) << "cut at " << a;
        // -2 is the value between frames, when neither length byte has arrived.
        EXPECT_EQ(splitter.CurrentReceivedLength(), -2);
    }
    // Two cuts around the header of every frame and across the 300-byte body.
    for (std::size_t a = 0; a <= 40; ++a) {
        // The first headers start at offsets 0, 9, 11 and 14 and the 300-byte body at 16, so `a`
        // passes through all of these.
        for (std::size_t b = a; b <= stream.size(); b += 3) {
            network::FrameSplitter splitter;
            ASSERT_EQ(Split(splitter, stream, {a, b}), kMixed) << "cuts at " << a << " and " << b;
        }
    }
}

TEST(FrameSplitter, OneByteReadsAndOneWholeRead) {
    const Bytes stream = Stream(kMixed);
    std::vector<std::size_t> everyByte(stream.size());
    std::iota(everyByte.begin(), everyByte.end(), std::size_t{1});
    // The last cut would lie at the end of the stream; without it the closing feed in Split
    // delivers the final byte.
    everyByte.pop_back();
    network::FrameSplitter bytewise;
    EXPECT_EQ(Split(bytewise, stream, everyByte), kMixed);
    network::FrameSplitter whole;
    EXPECT_EQ(Split(whole, stream, {}), kMixed);
}

TEST(FrameSplitter, ZeroLengthFrameCompletesWithItsLength) {
    // The empty packet must not wait for the next read.
    const Bytes stream = Stream({Packet(0, 0)});
    // One read with both length bytes, then one read for each of them.
    for (std::vector<std::size_t> cuts : {std::vector<std::size_t>{}, {1}}) {
        network::FrameSplitter splitter;
        auto packets = Split(splitter, stream, cuts);
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_TRUE(packets[0].empty());
        EXPECT_EQ(splitter.CurrentReceivedLength(), -2);
    }
}

TEST(FrameSplitter, FramesAboveTheInitialBufferGrowItUpToTheLargestLength) {
    const std::vector<Bytes> packets = {Packet(9000, 2), Packet(5, 1), Packet(65535, 4), Packet(8192, 6)};
    const Bytes stream = Stream(packets);
    // Reads of the size the connection uses, and cuts inside the long headers and bodies.
    std::vector<std::size_t> reads;
    for (std::size_t at = 8192; at < stream.size(); at += 8192) reads.push_back(at);
    // Cuts 1, 9003 and 9010 fall between the two length bytes of the first three frames; 9002 lies
    // on a frame boundary and 9011 just before the 65535-byte body.
    for (const auto& cuts : {reads, std::vector<std::size_t>{1, 2, 3, 9001, 9002, 9003, 9010, 9011, 40000}}) {
        network::FrameSplitter splitter;
        EXPECT_EQ(Split(splitter, stream, cuts), packets);
        // The smaller frame after the largest one does not shrink the buffer again.
        EXPECT_EQ(splitter.Capacity(), network::FrameSplitter::kMaxPacketLength);
    }
}

TEST(FrameSplitter, ResetDropsAPartlyReceivedFrame) {
    network::FrameSplitter splitter;
    std::vector<Bytes> out;
    network::FrameSplitter::Sink sink = [&](std::span<const std::uint8_t> p) {
        out.emplace_back(p.begin(), p.end());
    };
    const Bytes half = {10, 0, 1, 2, 3};
    splitter.Feed(half, sink);
    EXPECT_EQ(splitter.CurrentPacketLength(), 10);
    EXPECT_EQ(splitter.CurrentReceivedLength(), 3);
    splitter.Reset();
    const Bytes next = Stream({Packet(4, 7)});
    // Without the reset these six bytes would continue the old body, making 9 of its 10 bytes, and
    // no packet would come out.
    splitter.Feed(next, sink);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], Packet(4, 7));
}

}  // namespace
