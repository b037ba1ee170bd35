/*
 * Drives a Network object over real loopback TCP connections through connecting, sending,
 * receiving, closing and the reconnect watcher, and checks its gzip helper separately. Connect
 * results come from another thread and are delivered while the test steps the world, so the tests
 * wait with WaitFor instead of checking at once. The watcher advances only when ReconnectUpdate is
 * called, and the stall limit is measured on a clock the tests can replace. Settings, that clock
 * and the serial counter are shared by the whole process and are reset around the tests.
 */
#include <gtest/gtest.h>
#include <netdb.h>
#include <zlib.h>

#include <thread>

#include "NetworkFixture.hpp"
#include "src/network/Frame.hpp"
#include "src/network/Network.hpp"
#include "src/script/LuaManager.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using test::LoopbackPeer;
using test::NetworkFixture;

// Counts up from the seed and wraps at 256, so a shifted or missing byte shows up in a comparison.
Bytes Body(std::size_t n, std::uint8_t seed = 0) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i);
    return b;
}

// A server frame whose body starts with a sequence number, so order can be checked.
Bytes ServerFrame(std::size_t bodyLength, std::uint16_t sequence) {
    // The sequence's low byte is also the seed, so a one-byte body still varies although it has no
    // room for the two-byte number.
    Bytes body = Body(bodyLength, static_cast<std::uint8_t>(sequence));
    if (bodyLength >= 2) network::WriteInt16(body.data(), sequence);
    return network::BuildServerFrame(MSG_MODULEID_AI, 1, body);
}

// Collects connect results along with the thread that delivered them. The subscription holds a
// pointer to this object, so it must stay in place and outlive any delivery.
struct Recorder {
    std::vector<NetResult> results;
    std::vector<std::thread::id> threads;
    void Attach(Network& net) {
        net.ConnectResult().Add([this](NetResult r) {
            results.push_back(r);
            threads.push_back(std::this_thread::get_id());
        });
    }
};

// ---- connecting ----

class NetworkConnect : public NetworkFixture {};

TEST_F(NetworkConnect, ToLiteralsAndHostNamesWithTheResultOnTheMainThread) {
    // localhost takes the family of its first address.
    addrinfo hints{};
    // Limits the lookup to stream sockets, so an address is not repeated for other socket types.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    ASSERT_EQ(getaddrinfo("localhost", nullptr, &hints, &list), 0);
    const int localhostFamily = list->ai_family;
    freeaddrinfo(list);

    struct Case {
        const char* ip;
        int family;
    };
    for (Case c : {Case{"127.0.0.1", AF_INET}, Case{"::1", AF_INET6}, Case{"localhost", localhostFamily}}) {
        SCOPED_TRACE(c.ip);
        std::unique_ptr<LoopbackPeer> server;
        try {
            server = std::make_unique<LoopbackPeer>(c.family);
        } catch (const std::system_error&) {
            continue;  // no IPv6 loopback on this machine
        }
        // A connection of its own for each case, so results and state from the previous address
        // cannot count for this one.
        Network connection;
        Recorder recorder;
        recorder.Attach(connection);
        connection.SetIP(c.ip);
        connection.SetPort(server->Port());
        connection.Connect();
        ASSERT_TRUE(server->Accept());
        ASSERT_TRUE(WaitFor([&] { return !recorder.results.empty(); }));
        EXPECT_TRUE(connection.IsConnected());
        EXPECT_EQ(connection.GetNetWorkResult(), NetResult::Success_ConnectedServer);
        ASSERT_EQ(recorder.results, std::vector<NetResult>{NetResult::Success_ConnectedServer});
        // The result must arrive on the thread that steps the world, not on the one that made the
        // connection.
        EXPECT_EQ(recorder.threads[0], std::this_thread::get_id());
        EXPECT_TRUE(world.Logs().Contains("开始服务器，IP[" + std::string(c.ip)));
        EXPECT_TRUE(world.Logs().Contains("服务器已接受连接请求"));
    }
}

TEST_F(NetworkConnect, DoesNothingWithoutAnAddressOrAPort) {
    // One case has no address and the other no port; either alone is enough for Connect to do
    // nothing.
    for (auto [ip, port] : {std::pair<std::string, int>{"", 1234}, {"127.0.0.1", 0}}) {
        net.SetIP(ip);
        net.SetPort(port);
        net.Connect();
        world.Step();
        EXPECT_EQ(net.GetNetWorkResult(), NetResult::Unknown);
        EXPECT_FALSE(net.IsConnected());
    }
    // The skipped attempt leaves no log entry either.
    EXPECT_TRUE(world.Logs().Entries().empty());
}

TEST_F(NetworkConnect, RefusedConnectIsAFailedResult) {
    Recorder recorder;
    recorder.Attach(net);
    net.SetIP("127.0.0.1");
    net.SetPort(test::UnusedPort());
    net.Connect();
    ASSERT_TRUE(WaitFor([&] { return !recorder.results.empty(); }));
    // Subscribers hear Failed_ConnectServer, while the connection's own result becomes
    // error_connect.
    EXPECT_EQ(recorder.results, std::vector<NetResult>{NetResult::Failed_ConnectServer});
    EXPECT_EQ(net.GetNetWorkResult(), NetResult::error_connect);
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, "NetWork::ConnectCallback not connect msg="));
    EXPECT_FALSE(net.IsConnected());
}

TEST_F(NetworkConnect, AResultOfAClosedAttemptIsNotDelivered) {
    Recorder recorder;
    recorder.Attach(net);
    net.SetIP("127.0.0.1");
    net.SetPort(test::UnusedPort());
    net.Connect();
    net.Close();  // whether the refusal was posted already or not, nobody hears of it
    // Three frames would deliver a result that was already posted when Close ran.
    world.Step(3);
    EXPECT_TRUE(recorder.results.empty());
    EXPECT_EQ(net.GetNetWorkResult(), NetResult::idle_connect);
}

TEST_F(NetworkConnect, AHostNameThatDoesNotResolveIsRaised) {
    // The .invalid domain is reserved and never resolves. The failure is thrown by Connect itself,
    // not delivered to the subscribers.
    net.SetIP("no-such-host.invalid");
    net.SetPort(4000);
    EXPECT_THROW(net.Connect(), std::runtime_error);
    EXPECT_FALSE(net.IsConnected());
}

// ---- sending ----

class NetworkSend : public NetworkFixture {};

TEST_F(NetworkSend, AMessageWithoutBodyIsANineByteFrameAndSerialsWrap) {
    ConnectToPeer();
    ASSERT_TRUE(net.Send(ENDPOINT_GAMECLIENT, ENDPOINT_GAMESERVER, MSG_MODULEID_AI, 3));
    auto raw = peer->ReadRawFrame();
    ASSERT_TRUE(raw);
    // Two bytes of length and seven of header: serial, two endpoints, and two bytes each for
    // module and action.
    ASSERT_EQ(raw->size(), 9u);
    EXPECT_EQ((*raw)[0], 7);  // the length field goes in the clear
    EXPECT_EQ((*raw)[1], 0);
    network::Unscramble(*raw, Key());
    EXPECT_EQ(*raw, (Bytes{7, 0, 0, ENDPOINT_GAMECLIENT, ENDPOINT_GAMESERVER, 24, 0, 3, 0}));

    // The first message took serial 0, so message i carries i & 0xFF: 255 is followed by 0 at i =
    // 256. Reading each frame before sending the next keeps the check in step.
    for (int i = 1; i <= 256; ++i) {
        const Bytes body = {static_cast<std::uint8_t>(i)};
        ASSERT_TRUE(net.Send(ENDPOINT_GAMECLIENT, ENDPOINT_GAMESERVER, MSG_MODULEID_LUA, -7, body));
        auto frame = peer->ReadFrame(Key());
        ASSERT_TRUE(frame);
        auto packet = network::ParseClientPacket(std::span(*frame).subspan(2));
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->serial, i & 0xFF) << "frame " << i;
        EXPECT_EQ(packet->module, MSG_MODULEID_LUA);
        EXPECT_EQ(packet->action, -7);
        EXPECT_EQ(Bytes(packet->body.begin(), packet->body.end()), body);
    }
}

TEST_F(NetworkSend, ABodyOf3991BytesFillsTheFrameAnd3992IsRefused) {
    ConnectToPeer();
    // 3991 bytes of body plus nine of length and header make exactly 4000, the largest frame
    // accepted.
    const Bytes largest = Body(3991);
    ASSERT_TRUE(net.Send(ENDPOINT_GAMECLIENT, ENDPOINT_GAMESERVER, MSG_MODULEID_CHAT, 1, largest));
    auto frame = peer->ReadFrame(Key());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), 4000u);
    EXPECT_EQ(Bytes(frame->begin() + 9, frame->end()), largest);

    // One byte more would make a frame of 4001. It is refused as a whole, and the connection stays
    // up.
    EXPECT_FALSE(net.Send(ENDPOINT_GAMECLIENT, ENDPOINT_GAMESERVER, MSG_MODULEID_CHAT, 1, Body(3992)));
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error,
                                      "failed to send socket data! reason:net message is too long!!"));
    // The refused frame used up serial 1.
    ASSERT_TRUE(net.Send(ENDPOINT_GAMECLIENT, ENDPOINT_GAMESERVER, MSG_MODULEID_CHAT, 1));
    frame = peer->ReadFrame(Key());
    ASSERT_TRUE(frame);
    EXPECT_EQ((*frame)[2], 2);
    EXPECT_TRUE(net.IsConnected());
}

TEST_F(NetworkSend, NotConnectedReturnsFalseSilently) {
    EXPECT_FALSE(net.Send(ENDPOINT_GAMECLIENT, ENDPOINT_GAMESERVER, MSG_MODULEID_AI, 1));
    EXPECT_FALSE(net.SendFromLua(2, 1, 24, 1, "abc"));
    EXPECT_TRUE(world.Logs().Entries().empty());
    // Unlike a message that is too long, a send without a connection uses up no serial.
    EXPECT_EQ(Helper::tPackageSerialNumber, 0);
}

TEST_F(NetworkSend, ScriptEntryTakesTheBodyAsAByteString) {
    ConnectToPeer();
    // The length 3 is given explicitly because the body starts with a zero byte, where a C string
    // would end.
    ASSERT_TRUE(net.SendFromLua(ENDPOINT_GAMECLIENT, ENDPOINT_GAMESERVER, MSG_MODULEID_WORLD, 9,
                                std::string("\0x\xff", 3)));
    auto frame = peer->ReadFrame(Key());
    ASSERT_TRUE(frame);
    // Here the length is 10, seven bytes of header and three of body, and the zero byte arrives
    // intact.
    EXPECT_EQ(*frame, (Bytes{10, 0, 0, 2, 1, 12, 0, 9, 0, 0, 'x', 0xFF}));
}

// A peer that reads nothing: the client must go on without waiting for it.
class NetworkSendStall : public NetworkFixture {
  protected:
    ~NetworkSendStall() override {
        // The clock is static and its function captures this fixture, so it must be removed before
        // the fixture is gone.
        Network::stallClock = nullptr;
        eng::Settings::Instance().Set("send_stall_seconds", nullptr);
    }
    /// Sends full frames until the kernel's buffers are full and bytes wait in the client.
    int FillTheBuffers() {
        // The count includes the frame that first left bytes unsent, so it is also the number of
        // serials used. The cap ends the loop if the buffers never fill.
        int sent = 0;
        for (; net.GetUnsentBytes() == 0 && sent < 100000; ++sent)
            EXPECT_TRUE(net.Send(ENDPOINT_GAMECLIENT, ENDPOINT_GAMESERVER, MSG_MODULEID_CHAT, 1, Body(3991)));
        EXPECT_GT(net.GetUnsentBytes(), 0u);
        return sent;
    }
    // Seconds on the replaced stall clock; time passes only when a test adds to it.
    double now = 1000;
};

TEST_F(NetworkSendStall, APeerThatTakesNothingForTheStallTimeLosesTheConnectionAndTheWatcherReconnects) {
    struct Case {
        const char* setting;  // send_stall_seconds, or none for the default of 10
        double idle;          // seconds without the peer taking a byte
        bool lost;
    };
    // The limit itself counts as lost: 9.5 s holds under the default of 10 while 10.0 does not,
    // and likewise 1.5 and 2.0 with a setting of 2.
    const Case cases[] = {
        {nullptr, 9.5, false}, {nullptr, 10.0, true}, {nullptr, 10.5, true},
        {"2", 1.5, false},     {"2", 2.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.setting ? c.setting : "default") << " idle " << c.idle);
        Network::stallClock = [this] { return now; };
        eng::Settings::Instance().Set("send_stall_seconds", nullptr);
        // Goes through the key=value text form, so the number is parsed from text here.
        if (c.setting) eng::Settings::Instance().SetFromText(std::string("send_stall_seconds=") + c.setting);
        // A new peer gives each case empty socket buffers, and Close drops the bytes left waiting
        // by the case before.
        peer = std::make_unique<LoopbackPeer>();
        net.Close();
        ConnectToPeer();
        // On a healthy connection one step of the armed watcher ends the check, so the status is
        // None before the stall begins.
        net.StartCheckReconnect();
        net.ReconnectUpdate();
        ASSERT_EQ(net.GetReconnectStatus(), Network::ReconnectStatus::None);

        FillTheBuffers();
        // FillTheBuffers left the clock alone, so the idle time is exactly this amount when
        // FlushSend compares it.
        now += c.idle;
        net.FlushSend();
        EXPECT_EQ(net.IsConnected(), !c.lost);
        EXPECT_EQ(net.GetNetWorkResult() == NetResult::error_connect, c.lost);
        EXPECT_EQ(world.Logs().Contains(eng::LogType::Error, "took nothing"), c.lost);
        // While the connection holds, Send succeeds even though the peer takes nothing: the frame
        // joins the bytes already waiting.
        EXPECT_EQ(net.Send(ENDPOINT_GAMECLIENT, ENDPOINT_GAMESERVER, MSG_MODULEID_CHAT, 1), !c.lost);
        // The watcher is armed again. One step takes a lost connection to StartConnect and a live
        // one back to None.
        net.StartCheckReconnect();
        net.ReconnectUpdate();
        EXPECT_EQ(net.GetReconnectStatus(),
                  c.lost ? Network::ReconnectStatus::StartConnect : Network::ReconnectStatus::None);
        // Cleared so that the "took nothing" of a lost case is not found by the next one.
        world.Logs().Clear();
    }
}

TEST_F(NetworkSendStall, FramesWaitingForASlowPeerArriveWholeAndInOrder) {
    Network::stallClock = [this] { return now; };
    ConnectToPeer();
    // Nothing has been read yet, so the messages that follow must queue behind a frame that is
    // already partly sent.
    int sent = FillTheBuffers();
    // Actions 100 to 102 mark the last three messages, which were sent while bytes were waiting;
    // sent keeps counting them.
    for (std::int32_t action = 100; action < 103; ++action, ++sent)
        ASSERT_TRUE(net.Send(ENDPOINT_GAMECLIENT, ENDPOINT_GAMESERVER, MSG_MODULEID_AI, action, Body(5)));

    // The peer starts reading late; the client keeps flushing once a frame.
    std::vector<int> serials, actions;
    // The peer needs its own thread because this one must keep flushing. A read that times out
    // ends the loop early, and the count check below then fails.
    std::thread reader([&] {
        for (int i = 0; i < sent; ++i) {
            auto frame = peer->ReadFrame(Key());
            if (!frame) return;
            auto packet = network::ParseClientPacket(std::span(*frame).subspan(2));
            if (!packet) return;
            serials.push_back(packet->serial);
            actions.push_back(packet->action);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (net.GetUnsentBytes() > 0 && std::chrono::steady_clock::now() < deadline) {
        net.FlushSend();
        // Moves the stall clock by about one frame per pass, so the stall limit stays in force
        // while the peer reads slowly.
        now += 0.033;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The reader fills both vectors without a lock, so they may be looked at only after the join.
    // It ends even if flushing gave up, since the peer's reads have a time limit.
    reader.join();
    EXPECT_TRUE(net.IsConnected());
    ASSERT_EQ(static_cast<int>(serials.size()), sent);
    // The serial is one byte and more than 256 frames may be sent, hence the mask.
    for (int i = 0; i < sent; ++i) ASSERT_EQ(serials[i], i & 0xFF) << "frame " << i;
    EXPECT_EQ(std::vector<int>(actions.end() - 3, actions.end()), (std::vector<int>{100, 101, 102}));
}

// ---- receiving ----

class NetworkReceive : public NetworkFixture {};

TEST_F(NetworkReceive, PacketsComeOutInArrivalOrderWhateverTheReads) {
    ConnectToPeer();
    // Sizes around the read buffer, an empty packet and one far above 8192 bytes.
    const std::size_t sizes[] = {2, 0, 100, 8183, 8184, 20000, 3, 65528, 7, 1};
    Bytes stream;
    std::vector<Bytes> expected;
    for (int round = 0; round < 30; ++round) {
        for (std::size_t size : sizes) {
            // The nine bytes of length and header turn a body of 8183 into a frame of 8192, and
            // 8184 into one byte more. With 65528 the packet is 65535 bytes, the most a 16-bit
            // length can state.
            Bytes frame = ServerFrame(size, static_cast<std::uint16_t>(expected.size()));
            // Packets are handed out without the length field, so it is cut from the expected
            // bytes.
            expected.emplace_back(frame.begin() + 2, frame.end());
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
    }
    // Written in uneven pieces: the socket splits and joins them as it likes.
    for (std::size_t at = 0, step = 1; at < stream.size(); at += step, step = step * 7 % 10007 + 1) {
        // The steps run 1, 8, 57, 400, 2801, 9601 and so on, so cuts fall inside length fields,
        // headers and bodies. The last piece is shortened to what is left.
        std::size_t n = std::min(step, stream.size() - at);
        peer->Write(std::span(stream).subspan(at, n));
    }
    ASSERT_TRUE(
        WaitFor([&] { return net.GetRecvMsgLength() == static_cast<std::int32_t>(expected.size()); }));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        auto packet = net.PopPacket();
        ASSERT_TRUE(packet) << i;
        ASSERT_EQ(*packet, expected[i]) << "packet " << i;
    }
    EXPECT_FALSE(net.PopPacket());
    EXPECT_EQ(net.GetRecvMsgLength(), 0);
}

TEST_F(NetworkReceive, AZeroLengthFrameIsAnEmptyPacket) {
    ConnectToPeer();
    peer->Write(Bytes{0, 0});
    ASSERT_TRUE(WaitFor([&] { return net.GetRecvMsgLength() == 1; }));
    auto packet = net.PopPacket();
    ASSERT_TRUE(packet);
    EXPECT_TRUE(packet->empty());
}

TEST_F(NetworkReceive, CloseDiscardsQueuedPacketsAndAPartFrame) {
    ConnectToPeer();
    for (std::uint16_t i = 0; i < 3; ++i) peer->Write(ServerFrame(10, i));
    // Announces 20 bytes but brings only three, so the splitter is left holding an unfinished
    // packet.
    const Bytes part = {20, 0, 1, 2, 3};
    peer->Write(part);
    // Three, not four: the unfinished packet does not count.
    ASSERT_TRUE(WaitFor([&] { return net.GetRecvMsgLength() == 3; }));
    net.Close();
    EXPECT_EQ(net.GetNetWorkResult(), NetResult::idle_connect);
    EXPECT_EQ(net.GetRecvMsgLength(), 0);
    EXPECT_FALSE(net.PopPacket());
    EXPECT_FALSE(net.IsConnected());
    EXPECT_TRUE(peer->SeesEndOfStream());

    // A new connection starts from a clean splitter.
    ConnectToPeer();
    const Bytes frame = ServerFrame(12, 77);
    peer->Write(frame);
    ASSERT_TRUE(WaitFor([&] { return net.GetRecvMsgLength() == 1; }));
    // Had the old part frame survived Close, the first 17 bytes of this stream would have been
    // taken to complete it.
    EXPECT_EQ(*net.PopPacket(), Bytes(frame.begin() + 2, frame.end()));
}

TEST_F(NetworkReceive, TheServerClosingTheStreamEndsReceivingAfterThePacketsBeforeIt) {
    ConnectToPeer();
    peer->Write(ServerFrame(8, 1));
    peer->Write(ServerFrame(8, 2));
    peer->Disconnect();
    // The connection counts as down once the end of the stream is seen, even though packets are
    // still queued.
    ASSERT_TRUE(WaitFor([&] { return !net.IsConnected(); }));
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Warning, "the server closed the connection"));
    // What arrived before the end is still handed out; then the result shows the loss.
    EXPECT_EQ(net.GetNetWorkResult(), NetResult::Success_ConnectedServer);
    ASSERT_TRUE(WaitFor([&] { return net.GetRecvMsgLength() == 2; }));
    EXPECT_TRUE(net.PopPacket());
    EXPECT_TRUE(net.PopPacket());
    EXPECT_FALSE(net.PopPacket());
    // The result changes only after the queue has been emptied, so a caller that polls it handles
    // the last packets first.
    EXPECT_EQ(net.GetNetWorkResult(), NetResult::error_connect);
    EXPECT_FALSE(net.Send(ENDPOINT_GAMECLIENT, ENDPOINT_GAMESERVER, MSG_MODULEID_AI, 1));
    net.Close();  // the receive thread is gone already; closing must not wait for it
    EXPECT_EQ(net.GetNetWorkResult(), NetResult::idle_connect);
}

// A server that sends faster than the game drains: at the bound the queue holds, past it the
// connection ends as lost, its packets dropped, and the watcher brings it back.
TEST_F(NetworkReceive, AQueuePastItsBoundEndsTheConnectionAsLost) {
    test::ScopedSetting bound("receive_queue_max_bytes", 4104), exact("reconnect_jitter", 0);
    ConnectToPeer();
    auto raw = [](std::size_t n) {  // a frame holding a packet of n bytes
        Bytes frame(2 + n, 0xAB);
        // The length goes low byte first: 4088 is 0x0FF8, stored as F8 0F.
        frame[0] = static_cast<std::uint8_t>(n & 0xFF);
        frame[1] = static_cast<std::uint8_t>(n >> 8);
        return frame;
    };
    // 4088 bytes and one place (8 bytes), then an empty packet: 4104, the bound itself.
    peer->Write(raw(4088));
    ASSERT_TRUE(WaitFor([&] { return net.GetRecvMsgLength() == 1; }));
    // 4088 bytes plus 8 for the place in the queue.
    EXPECT_EQ(net.GetRecvQueueBytes(), 4096u);
    peer->Write(raw(0));
    ASSERT_TRUE(WaitFor([&] { return net.GetRecvMsgLength() == 2; }));
    // An empty packet still costs its 8 bytes, so empty frames cannot pile up without reaching the
    // bound.
    EXPECT_EQ(net.GetRecvQueueBytes(), 4104u);
    EXPECT_TRUE(net.IsConnected());
    // One byte more than the bound.
    peer->Write(raw(1));
    ASSERT_TRUE(WaitFor([&] { return !net.IsConnected(); }));
    EXPECT_EQ(net.GetNetWorkResult(), NetResult::error_connect);
    // Unlike a close by the server, this loss also throws away the packets already queued.
    EXPECT_EQ(net.GetRecvMsgLength(), 0);
    EXPECT_EQ(net.GetRecvQueueBytes(), 0u);
    EXPECT_FALSE(net.PopPacket());
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, "receive_queue_max_bytes 4104 reached"));
    EXPECT_TRUE(peer->SeesEndOfStream());

    net.StartCheckReconnect();
    // A step is 0.5 s, so 30 frames cover the 10 s wait before the attempt. The loop stops at
    // WaitConnect, when the attempt has started and the peer can accept it.
    for (int i = 0; i < 30 && net.GetReconnectStatus() != Network::ReconnectStatus::WaitConnect; ++i) {
        world.Step();
        net.ReconnectUpdate();
    }
    ASSERT_TRUE(peer->Accept()) << "the watcher connects again";
    ASSERT_TRUE(WaitFor([&] { return net.IsConnected(); }));
    // Popping gives the room back.
    peer->Write(raw(4088));
    ASSERT_TRUE(WaitFor([&] { return net.GetRecvMsgLength() == 1; }));
    EXPECT_TRUE(net.PopPacket());
    EXPECT_EQ(net.GetRecvQueueBytes(), 0u);
    // A second packet of this size fits only if the first one's bytes were given back: two at once
    // would count as 8192, above the bound of 4104.
    peer->Write(raw(4088));
    ASSERT_TRUE(WaitFor([&] { return net.GetRecvMsgLength() == 1; }));
    EXPECT_TRUE(net.IsConnected());
}

// ---- closing ----

TEST_F(NetworkFixture, OnConnectCloseCallsTheScriptOnlyWithAConnection) {
    LuaManager::Instance().Create();
    // The script counts its own calls in a global, which the lambda below reads back.
    LuaManager::Instance().DoString("closes = 0 function Main_OnConnectClose() closes = closes + 1 end");
    auto closes = [] { return LuaManager::Instance().DoString("return closes").at(0).ToInt(); };

    net.OnConnectClose();
    EXPECT_EQ(closes(), 0);

    ConnectToPeer();
    net.OnConnectClose();
    EXPECT_EQ(closes(), 1);
    EXPECT_EQ(net.GetNetWorkResult(), NetResult::idle_connect);
    // The call before closed the connection, so this one finds none and the script is not told
    // again.
    net.OnConnectClose();
    EXPECT_EQ(closes(), 1);
    LuaManager::DestroyInstance();
}

// ---- the reconnect watcher ----

class NetworkWatcher : public NetworkFixture {
  protected:
    using Status = Network::ReconnectStatus;

    // Random variation of the wait would make the frame counts below differ between runs. The
    // setting is cleared when the fixture is destroyed.
    test::ScopedSetting exact_{"reconnect_jitter", 0};  // these cases count exact waits

    // One frame of the game core: the frame, then the watcher's step.
    Status Frame() {
        // The step comes first, so the watcher sees the time of the current frame and any results
        // delivered in it.
        world.Step();
        net.ReconnectUpdate();
        return net.GetReconnectStatus();
    }
    void LoseTheConnection() {
        // Disconnect closes only the accepted socket. The peer goes on listening, so a later
        // attempt can succeed unless the test destroys the peer.
        ConnectToPeer();
        peer->Disconnect();
        ASSERT_TRUE(WaitFor([&] { return !net.IsConnected(); }));
    }
};

TEST_F(NetworkWatcher, IdleUntilArmed) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Frame(), Status::None);
}

TEST_F(NetworkWatcher, ADeadSocketIsClosedAtOnceRetriedAfterTenSecondsAndCheckedTenSecondsLater) {
    LoseTheConnection();
    peer.reset();  // the server stays away
    net.StartCheckReconnect();
    ASSERT_EQ(net.GetReconnectStatus(), Status::Check);

    // Frames of 0.5 s: the first closes; 21 frames pass 10 s; one frame starts the attempt;
    // 21 frames pass 10 s of waiting; then the next check.
    std::vector<Status> expected = {Status::StartConnect};
    // These twenty frames reach exactly 10.0 s after the first one and still wait; the next, at
    // 10.5 s, moves on.
    for (int i = 0; i < 20; ++i) expected.push_back(Status::StartConnect);
    expected.push_back(Status::Reconnect);
    // The first of the 21 is the frame that starts the attempt; the other twenty again reach 10.0
    // s without leaving the state.
    for (int i = 0; i < 21; ++i) expected.push_back(Status::WaitConnect);
    // Check lasts a single frame: with the connection still dead, the following step returns to
    // StartConnect and the cycle repeats.
    expected.push_back(Status::Check);
    expected.push_back(Status::StartConnect);

    std::vector<Status> seen;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        seen.push_back(Frame());
        if (i == 0) {
            EXPECT_EQ(net.GetNetWorkResult(), NetResult::idle_connect) << "closed on the first frame";
            EXPECT_EQ(world.Logs().Count("重新连接服务器"), 0);
        }
        // Index 22 is the first WaitConnect frame: one closing frame, twenty of waiting and one in
        // Reconnect come before it.
        if (i == 22) {
            EXPECT_EQ(world.Logs().Count("重新连接服务器"), 1) << "one attempt after 10 s";
        }
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(world.Logs().Count("重新连接服务器"), 1);
}

TEST_F(NetworkWatcher, AReconnectIsConfirmedByTheNotificationAndTheNextCheck) {
    LoseTheConnection();
    net.StartCheckReconnect();
    // Thirty frames of 0.5 s are more than the 23 it takes to reach WaitConnect, so a watcher that
    // never tries fails the next assertion instead of looping on.
    for (int i = 0; i < 30 && net.GetReconnectStatus() != Status::WaitConnect; ++i) Frame();
    ASSERT_EQ(net.GetReconnectStatus(), Status::WaitConnect) << "no attempt";
    ASSERT_TRUE(peer->Accept());
    // Frames without watcher steps: only the notification moves the state on.
    ASSERT_TRUE(WaitFor([&] { return net.GetReconnectStatus() == Status::SendReconnect; }));
    net.ReconnectUpdate();
    EXPECT_EQ(net.GetReconnectStatus(), Status::Check);
    EXPECT_TRUE(world.Logs().Contains("连接成功，发送重连数据完成，进入CKECK状态"));
    // This check finds a live connection, so the watcher goes back to rest.
    net.ReconnectUpdate();
    EXPECT_EQ(net.GetReconnectStatus(), Status::None);
    EXPECT_TRUE(net.IsConnected());
}

TEST_F(NetworkWatcher, HearsSuccessAgainWhenRearmedAfterTheScriptsReplacedTheSubscribers) {
    // Arming also subscribes the watcher to the connect results. This test calls the subscribers
    // directly and needs no socket.
    net.StartCheckReconnect();
    net.ConnectResult().Clear();  // the scripts replaced the subscribers
    net.ConnectResult().Invoke(NetResult::Success_ConnectedServer);
    // With its subscription cleared, the watcher hears nothing and its status stays as it was.
    EXPECT_EQ(net.GetReconnectStatus(), Status::Check);
    // Arming again restores the subscription, even though the watcher was already in Check.
    net.StartCheckReconnect();
    net.ConnectResult().Invoke(NetResult::Failed_ConnectServer);
    // A failed result reaches the watcher but does not move it on; only success does.
    EXPECT_EQ(net.GetReconnectStatus(), Status::Check);
    net.ConnectResult().Invoke(NetResult::Success_ConnectedServer);
    EXPECT_EQ(net.GetReconnectStatus(), Status::SendReconnect);
}

// ---- compress ----

TEST(NetworkCompress, CountThenGzip) {
    for (std::size_t n : {0u, 1u, 5000u}) {
        Bytes input = Body(n, 3);
        Bytes out = Network::compress(input);
        // Four bytes of count and at least 18 of gzip, ten for the header and eight for the
        // trailer, even for empty input.
        ASSERT_GE(out.size(), 4u + 18u);
        // The count is the uncompressed size, low byte first: 5000 is 0x1388, stored as 88 13 00
        // 00.
        EXPECT_EQ(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24), static_cast<int>(n));
        EXPECT_EQ(out[4], 0x1F);  // gzip magic
        EXPECT_EQ(out[5], 0x8B);

        z_stream z{};
        // Adding 16 makes zlib accept only the gzip format, and 15 is the largest window.
        ASSERT_EQ(inflateInit2(&z, 16 + 15), Z_OK);
        // The spare byte keeps the buffer from being empty when n is 0, and gives room for output
        // that is longer than it should be.
        Bytes back(n + 1);
        z.next_in = out.data() + 4;
        z.avail_in = static_cast<uInt>(out.size() - 4);
        z.next_out = back.data();
        z.avail_out = static_cast<uInt>(back.size());
        // Z_STREAM_END in a single call means the stream is complete and its checksum and length
        // in the trailer match.
        EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
        back.resize(z.total_out);
        inflateEnd(&z);
        EXPECT_EQ(back, input);
    }
}

}  // namespace
