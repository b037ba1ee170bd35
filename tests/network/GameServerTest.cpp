// The development game server, driven by the real connection.
#ifdef VOR_HAVE_VORDEV_GAME
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "NetworkFixture.hpp"
#include "network/AIMessage.pb.h"
#include "src/network/SynComp.hpp"
#include "tools/vordev/game/GameServer.hpp"

namespace {

// Runs the development server in the test process and connects the fixture's own connection to it
// in place of the loopback peer.
class GameServerTest : public test::NetworkFixture {
  protected:
    std::unique_ptr<vordev::GameServer> StartServer(const nlohmann::json& scenario) {
        vordev::GameServer::Options options;
        options.scenario = vordev::GameScenario::FromJson(scenario);
        options.log = [](const std::string&) {};
        auto server = std::make_unique<vordev::GameServer>(std::move(options));
        // The server must be started before its port is read for the connection. The caller has to
        // keep the returned pointer, since dropping it destroys the server.
        server->Start();
        net.SetIP("127.0.0.1");
        net.SetPort(server->Port());
        net.Connect();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(WaitFor([&] { return net.IsConnected(); }));
        return server;
    }
};

TEST_F(GameServerTest, PlaysItsEventsAndLogsTheClientsMessages) {
    auto server = StartServer(nlohmann::json::parse(R"({
      "events": [
        {"at": 0, "message": "SC_AI_POSITION", "body": {"EntityUID": "18446744073709551615", "DestX": 3, "IsStand": 1}},
        {"at": 0, "every": 0.001, "count": 2, "message": "SC_AI_TALK", "bodies": [{"TalkID": 1}, {"TalkID": 2}]}
      ]})"));
    // One position message plus two talk messages, the latter from "count": 2.
    ASSERT_TRUE(WaitFor([&] { return net.GetRecvMsgLength() == 3; }));
    std::vector<std::pair<int, std::string>> got;
    while (auto packet = net.PopPacket()) {
        // Popped packets no longer have the length field: serial at 0, endpoints at 1 and 2,
        // module at 3, action at 5, body from 7.
        ASSERT_GE(packet->size(), 7u);
        EXPECT_EQ(network::ReadInt16(packet->data() + 3), MSG_MODULEID_AI);
        got.emplace_back(network::ReadInt16(packet->data() + 5),
                         std::string(packet->begin() + 7, packet->end()));
    }
    ASSERT_EQ(got.size(), 3u);
    // Both events are due at time 0, so the test does not rely on their order; sorting by action
    // and then body gives fixed positions.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got[0].first, AIMessage::MSG_AI_POSITION);
    // In the protobuf encoding 0x10 is field 2 as a varint, followed by the value. The two talk
    // messages take one entry of "bodies" each.
    EXPECT_EQ(got[1], (std::pair<int, std::string>{AIMessage::MSG_AI_TALK, std::string("\x10\x01", 2)}));
    EXPECT_EQ(got[2], (std::pair<int, std::string>{AIMessage::MSG_AI_TALK, std::string("\x10\x02", 2)}));

    SynComp::SetNetworkSource([this] { return &net; });
    auto* hero = eng::GameObject::Create("hero");
    hero->AddComponent<SynComp>()->SyncRun({1.5f, 0, -2});
    // The source captures this fixture, so it is removed as soon as the message is sent.
    SynComp::SetNetworkSource(nullptr);
    ASSERT_TRUE(WaitFor([&] { return !server->ReceivedMessages().empty(); }));
    auto received = server->ReceivedMessages().at(0);
    EXPECT_EQ(received.message, "CS_AI_RUN");
    // The fixture's constructor resets the serial counter, so the first message sent carries 0.
    EXPECT_EQ(received.serial, 0);
    EXPECT_EQ(received.text, "DestX: 1.5 DestZ: -2");
}

TEST_F(GameServerTest, DropsTheFirstConnectionOnceWhenAsked) {
    // Long enough that a loaded machine still sees the first connection up before the drop.
    auto server = StartServer(nlohmann::json::parse(R"({"drop_after_seconds": 1.0})"));
    ASSERT_TRUE(WaitFor([&] { return !net.IsConnected(); }));
    net.Connect();
    ASSERT_TRUE(WaitFor([&] { return net.IsConnected(); }));
    // The count covers both connections, the dropped one and the new one.
    EXPECT_EQ(server->ConnectionsAccepted(), 2);
    // The second connection is left alone.
    ASSERT_TRUE(net.Send(ENDPOINT_GAMECLIENT, ENDPOINT_GAMESERVER, MSG_MODULEID_LUA, 1));
    ASSERT_TRUE(WaitFor([&] { return server->ReceivedMessages().size() == 1; }));
    EXPECT_TRUE(net.IsConnected());
}

TEST(GameScenario, RejectsWhatItCannotSend) {
    // In order: a message of the client's direction, an unknown message, an unknown body field, a
    // negative time, and events that are not a list.
    for (const char* text :
         {R"({"events": [{"message": "CS_AI_RUN"}]})", R"({"events": [{"message": "SC_AI_NOPE"}]})",
          R"({"events": [{"message": "SC_AI_RUN", "body": {"Nope": 1}}]})",
          R"({"events": [{"message": "SC_AI_RUN", "at": -1}]})", R"({"events": 3})"}) {
        EXPECT_THROW(vordev::GameScenario::FromJson(nlohmann::json::parse(text)), std::runtime_error) << text;
    }
}

TEST(GameScenario, TheDemoScenarioLoads) {
    const char* source = std::getenv("VOR_SOURCE_DIR");
    // The scenario is read from the source tree, so the variable must be set for this test.
    ASSERT_TRUE(source);
    auto scenario =
        vordev::GameScenario::FromFile(std::string(source) + "/tools/vordev/game/demo_scenario.json");
    EXPECT_GT(scenario.events.size(), 3u);
    EXPECT_GT(scenario.dropAfterSeconds, 0);
}

}  // namespace
#endif
