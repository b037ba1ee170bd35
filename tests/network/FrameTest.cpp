/*
 * Checks the byte layout of network frames and the scramble applied to them, first against bytes
 * worked out by hand and then by round trips. A frame starts with a two-byte little-endian length
 * that stays in the clear, and scrambling starts at index 2. The encode test changes the
 * process-wide settings, so it sets its key back to null at the end.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/core/Settings.hpp"
#include "src/network/Frame.hpp"
#include "src/network/Network.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Frame, ScrambleOfASmallFrameByHand) {
    // byte[i] ^= byte[i+1] for i = 2..n-2 with clear neighbours, then the last byte ^= key.
    Bytes frame = {0x05, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    network::Scramble(frame, 0xA5);
    const Bytes expected = {0x05, 0x00, 0x11 ^ 0x22, 0x22 ^ 0x33, 0x33 ^ 0x44, 0x44 ^ 0x55, 0x55 ^ 0xA5};
    EXPECT_EQ(frame, expected);
}

TEST(Frame, UndoingTheScrambleGivesTheClearFrameBack) {
    std::mt19937 random(7);
    for (std::size_t n : {2u, 3u, 4u, 9u, 10u, 100u, 4000u}) {
        Bytes clear(n);
        for (auto& b : clear) b = static_cast<std::uint8_t>(random());
        for (std::uint8_t key : {std::uint8_t{0}, std::uint8_t{0x5A}, std::uint8_t{0xFF}}) {
            Bytes frame = clear;
            network::Scramble(frame, key);
            EXPECT_EQ(frame[0], clear[0]);
            EXPECT_EQ(frame[1], clear[1]);
            // The undo written out step by step, independent of Unscramble.
            Bytes undo = frame;
            // A two-byte frame is only the length field, so there is nothing to undo and the key
            // must leave no trace.
            if (n > 2) {
                undo[n - 1] ^= key;
                // Runs from n-2 down to 2, because byte i was mixed with the clear value of byte
                // i+1, which must be restored first. For n = 4 the key step restores byte 3, then
                // the loop handles byte 2 alone.
                for (std::size_t i = n - 1; i-- > 2;) undo[i] ^= undo[i + 1];
            }
            EXPECT_EQ(undo, clear) << "n=" << n;
            network::Unscramble(frame, key);
            EXPECT_EQ(frame, clear) << "n=" << n;
        }
    }
}

TEST(Frame, EncodeUsesTheScrambleKeySettingWithItsDefault) {
    auto& settings = eng::Settings::Instance();
    settings.Set("scramble_key", nullptr);  // as good as absent
    Bytes frame = {0x01, 0x00, 0x00};
    Network::encodeWP_(frame);
    // The one byte past the length field is zero, so after the XOR it shows the key itself.
    EXPECT_EQ(frame[2], Network::kDefaultScrambleKey);
    settings.Set("scramble_key", 0x3C);
    frame = {0x01, 0x00, 0x00};
    EXPECT_EQ(&Network::encodeWP_(frame), &frame);
    EXPECT_EQ(frame[2], 0x3C);
    settings.Set("scramble_key", nullptr);
}

TEST(Frame, ClientFrameLayout) {
    const Bytes body = {0xAA, 0xBB};
    Bytes frame =
        network::BuildClientFrame(3, ENDPOINT_GAMECLIENT, ENDPOINT_GAMESERVER, MSG_MODULEID_AI, -2, body);
    // The length 9 is seven header bytes plus two of body, without the length field itself. The
    // action -2 is stored as 0xFFFE, low byte first.
    const Bytes expected = {9, 0, 3, 2, 1, 24, 0, 0xFE, 0xFF, 0xAA, 0xBB};
    EXPECT_EQ(frame, expected);
    auto packet = network::ParseClientPacket(std::span(frame).subspan(2));
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->serial, 3);
    EXPECT_EQ(packet->module, MSG_MODULEID_AI);
    EXPECT_EQ(packet->action, -2);
    EXPECT_EQ(Bytes(packet->body.begin(), packet->body.end()), body);
    // Six bytes are one short of the seven-byte header.
    EXPECT_FALSE(network::ParseClientPacket(std::span(frame).subspan(2, 6)));
}

TEST(Frame, ServerFrameLayout) {
    const Bytes body = {1, 2, 3};
    Bytes frame = network::BuildServerFrame(MSG_MODULEID_LUA, 300, body);
    // 300 is 0x012C, stored as 2C 01. The serial byte is 0, and the endpoints are in the reverse
    // order of the client frame.
    const Bytes expected = {10, 0, 0, 1, 2, 14, 0, 0x2C, 0x01, 1, 2, 3};
    EXPECT_EQ(frame, expected);
}

}  // namespace
