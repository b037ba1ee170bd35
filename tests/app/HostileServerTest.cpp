// A game server that sends garbage, or more than the game drains, against the composed client:
// the garbage is skipped within the frame's drain and the message behind it arrives in the same
// frame; a queue past its bound ends the connection as lost and the reconnect watcher comes back.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/storage/Prefs.hpp"
#include "src/network/Frame.hpp"
#include "src/network/NetTypes.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"
#include "tests/app/ScriptRun.hpp"
#include "tests/network/LoopbackPeer.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& stream, const Bytes& packet) {
    stream.push_back(static_cast<std::uint8_t>(packet.size() & 0xFF));
    stream.push_back(static_cast<std::uint8_t>(packet.size() >> 8));
    stream.insert(stream.end(), packet.begin(), packet.end());
}

// Main.lua connects to the peer and, before the hand-over (so before any drain), waits until
// `count` packets are queued or the connection is lost.
std::string Connecting(std::uint16_t port, int count) {
    return "local premier = Premier.Instance\nlocal net = premier:GetNetwork()\nnet:SetIP('127.0.0.1')\n"
           "net:SetPort(" +
           std::to_string(port) +
           ")\nnet:Connect()\nlocal t0 = os.clock()\n"
           "while net:GetRecvMsgLength() < " +
           std::to_string(count) +
           " and os.clock() - t0 < 10 do\n"
           "  if net:GetNetWorkResult() == NetResult.error_connect then break end\nend\n";
}

TEST(HostileServerTest, GarbageIsSkippedAndTheMessageBehindItArrivesInTheFirstDrain) {
    test::LogCapture logs;
    test::TempDir dir;
    test::LoopbackPeer peer;
    Bytes stream;
    for (int i = 0; i < 1000; ++i) {
        Append(stream, {});                     // zero length
        Append(stream, {1, 2, 3});              // 3 bytes
        Append(stream, {0, 0, 0, 9, 0, 1, 0});  // module 9: no handler
    }
    const Bytes real = network::BuildServerFrame(MSG_MODULEID_LUA, 5, Bytes{'h', 'i'});
    stream.insert(stream.end(), real.begin(), real.end());
    std::thread server([&] {
        if (peer.Accept()) peer.TryWrite(stream);
    });
    const std::string main = Connecting(peer.Port(), 3001) + R"(
        Prefs.SetInt("queued", net:GetRecvMsgLength())
        function OnLua(action, data)
            Prefs.SetString("got", action .. ":" .. data .. "@" .. Time.frameCount)
        end
        premier:RegisterLuaModule(MSG_MODULEID.MSG_MODULEID_LUA, "OnLua")
        Prefs.SetInt("first_frame", Time.frameCount)  -- the hand-over frame drains first
    )";
    EXPECT_EQ(test::RunMain(dir, main, 3), 0);
    server.join();
    ASSERT_TRUE(eng::Prefs::Open(dir / "data/prefs.sqlite"));
    EXPECT_EQ(eng::Prefs::GetInt("queued", -1), 3001);
    const long long first = eng::Prefs::GetInt("first_frame", -1);
    EXPECT_EQ(eng::Prefs::GetString("got"), "5:hi@" + std::to_string(first));
    eng::Prefs::Close();
    EXPECT_FALSE(logs.Contains("no handler for module"));
    EXPECT_LE(logs.Count("server packets skipped"), 1);
    EXPECT_TRUE(logs.Contains("after 3 frames"));
}

TEST(HostileServerTest, AQueuePastItsBoundIsALostConnectionThatTheWatcherRestores) {
    test::LogCapture logs;
    test::TempDir dir;
    test::LoopbackPeer peer;
    Bytes flood;
    const Bytes unhandled = network::BuildServerFrame(9, 1, Bytes(1000, 0x55));
    for (int i = 0; i < 300; ++i) flood.insert(flood.end(), unhandled.begin(), unhandled.end());
    bool second = false;
    std::thread server([&] {
        if (!peer.Accept()) return;
        peer.TryWrite(flood);
        second = peer.Accept();
    });
    const std::string main = Connecting(peer.Port(), 1000000) + R"(
        Prefs.SetString("state", tostring(net:GetNetWorkResult()))
        premier:RequestReconnet()
        function Main_Update()
            if net:IsConnected() then
                Prefs.SetInt("reconnected_at", Time.frameCount)
                Application.Quit(0)
            end
            -- The connect completes on the connection's thread, in real time: each frame of the
            -- manual clock gives it a millisecond.
            local t = os.clock()
            while os.clock() - t < 0.001 do end
        end
    )";
    EXPECT_EQ(test::RunMain(dir, main, 2000, {"receive_queue_max_bytes=100000"}), 0);
    server.join();
    EXPECT_TRUE(second) << "the client came back";
    ASSERT_TRUE(eng::Prefs::Open(dir / "data/prefs.sqlite"));
    EXPECT_EQ(eng::Prefs::GetString("state"), std::to_string(static_cast<int>(NetResult::error_connect)));
    // Frames of 0.05 s: the watcher waits 10 s, give or take its jitter, before it tries again
    // (the connect itself completes in real time, a number of frames later).
    EXPECT_GE(eng::Prefs::GetInt("reconnected_at", -1), 8 / 0.05);
    eng::Prefs::Close();
    EXPECT_TRUE(logs.Contains("receive_queue_max_bytes 100000 reached"));
}

}  // namespace
