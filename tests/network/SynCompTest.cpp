#include <gtest/gtest.h>

#include "NetworkFixture.hpp"
#include "engine/core/GameObject.hpp"
#include "network/AIMessage.pb.h"
#include "src/network/Frame.hpp"
#include "src/network/SynComp.hpp"
#include "src/script/LuaManager.hpp"

namespace {

class SynCompTest : public test::NetworkFixture {
  protected:
    // The connection is up before the component exists, so a test can send at once.
    void SetUp() override {
        ConnectToPeer();
        SynComp::SetNetworkSource([this] { return &net; });
        hero = eng::GameObject::Create("hero");
        hero->SetTag("Hero");
        sync = hero->AddComponent<SynComp>();
    }
    // The source is static and its lambda captures this fixture; left set, it would point at a
    // destroyed object in the next test.
    void TearDown() override { SynComp::SetNetworkSource(nullptr); }

    struct Sent {
        std::int16_t module = 0;
        std::int16_t action = 0;
        std::uint8_t source = 0;
        std::uint8_t destination = 0;
        std::string body;
    };
    // Takes the next frame from the peer, descrambled and without its length field. If none comes
    // in time the test is marked as failed and a zeroed Sent is returned, so callers go on without
    // a frame.
    Sent Read() {
        Sent out;
        auto frame = peer->ReadFrame(Key());
        EXPECT_TRUE(frame);
        if (!frame) return out;
        auto packet = network::ParseClientPacket(std::span(*frame).subspan(2));
        EXPECT_TRUE(packet);
        out.module = packet->module;
        out.action = packet->action;
        out.source = packet->source;
        out.destination = packet->destination;
        out.body.assign(packet->body.begin(), packet->body.end());
        return out;
    }
    void FaceYaw(float yaw) { hero->transform()->SetEulerAngles({0, yaw, 0}); }

    eng::GameObject* hero = nullptr;
    SynComp* sync = nullptr;
};

TEST_F(SynCompTest, EachOperationSendsItsMessageFromClientToServer) {
    FaceYaw(45);
    sync->SyncRun({1, 2, 3});
    sync->SyncPosition({4, 5, 6});
    sync->SyncOrientation();
    sync->SyncAttack(7, "12");
    sync->SyncAttackPos(8, 9, 10, 11);
    // This must list the actions in the order of the calls above, as each Read is matched with the
    // entry at the same position.
    const AIMessage::MSG_AI_ACTIONID actions[] = {AIMessage::MSG_AI_RUN, AIMessage::MSG_AI_POSITION,
                                                  AIMessage::MSG_AI_TURNFACE, AIMessage::MSG_AI_ATTACK,
                                                  AIMessage::MSG_AI_ATTACK_POS};
    std::vector<Sent> sent;
    for (auto action : actions) {
        sent.push_back(Read());
        EXPECT_EQ(sent.back().module, MSG_MODULEID_AI);
        EXPECT_EQ(sent.back().action, action);
        EXPECT_EQ(sent.back().source, ENDPOINT_GAMECLIENT);
        EXPECT_EQ(sent.back().destination, ENDPOINT_GAMESERVER);
    }
    AIMessage::CS_AI_RUN run;
    ASSERT_TRUE(run.ParseFromString(sent[0].body));
    EXPECT_EQ(run.destx(), 1);
    EXPECT_EQ(run.desty(), 2);
    EXPECT_EQ(run.destz(), 3);
    AIMessage::CS_AI_POSITION position;
    ASSERT_TRUE(position.ParseFromString(sent[1].body));
    EXPECT_EQ(position.destz(), 6);
    EXPECT_EQ(position.sceneid(), 0);  // no script state
    AIMessage::CS_AI_TURNFACE turn;
    ASSERT_TRUE(turn.ParseFromString(sent[2].body));
    EXPECT_NEAR(turn.orientation(), 45, 1e-3);
    AIMessage::CS_AI_ATTACK attack;
    ASSERT_TRUE(attack.ParseFromString(sent[3].body));
    EXPECT_EQ(attack.id(), 7);
    // The target was given as the text "12" and travels as a number.
    EXPECT_EQ(attack.targetuid(), 12u);
    EXPECT_NEAR(attack.orientation(), 45, 1e-3);
    AIMessage::CS_AI_ATTACK_POS attackPos;
    ASSERT_TRUE(attackPos.ParseFromString(sent[4].body));
    EXPECT_EQ(attackPos.id(), 8);
    EXPECT_EQ(attackPos.destx(), 9);
    EXPECT_EQ(attackPos.destz(), 11);
}

TEST_F(SynCompTest, AZeroYawTurnIsSentAsAThousandthAndOtherYawsAsTheyAre) {
    FaceYaw(0);
    sync->SyncOrientation();
    AIMessage::CS_AI_TURNFACE turn;
    ASSERT_TRUE(turn.ParseFromString(Read().body));
    // A turn to 0 goes out as 0.001, while an attack leaves a zero yaw out of its body altogether.
    EXPECT_EQ(turn.orientation(), 0.001f);
    FaceYaw(90);
    sync->SyncOrientation();
    ASSERT_TRUE(turn.ParseFromString(Read().body));
    EXPECT_NEAR(turn.orientation(), 90, 1e-3);
}

TEST_F(SynCompTest, AttackTargetsAreDecimalUint64AndAZeroYawIsLeftOut) {
    FaceYaw(0);
    struct Case {
        const char* uid;
        std::uint64_t expected;
    };
    for (Case c :
         {Case{"abc", 0}, Case{"", 0}, Case{"-1", 0}, Case{"12x", 0}, Case{"18446744073709551616", 0},
          Case{"18446744073709551615", 18446744073709551615ull}, Case{" 42 ", 42}}) {
        sync->SyncAttack(5, c.uid);
        const std::string body = Read().body;
        AIMessage::CS_AI_ATTACK attack;
        ASSERT_TRUE(attack.ParseFromString(body));
        EXPECT_EQ(attack.targetuid(), c.expected) << c.uid;
        if (c.expected == 0) {
            EXPECT_EQ(body, std::string("\x08\x05", 2)) << c.uid << ": only the skill id";
        }
    }
}

TEST_F(SynCompTest, PositionCarriesTheScriptsSceneId) {
    LuaManager::Instance().Create();
    sync->SyncPosition({1, 0, 1});
    AIMessage::CS_AI_POSITION position;
    ASSERT_TRUE(position.ParseFromString(Read().body));
    EXPECT_EQ(position.sceneid(), 0);  // WorldModule not there

    // The state already exists and an earlier message was sent without the table, so this shows
    // that the scene id is looked up at each send and not kept from the first.
    LuaManager::Instance().DoString("WorldModule = { sceneId = 3 }");
    sync->SyncPosition({1, 0, 1});
    ASSERT_TRUE(position.ParseFromString(Read().body));
    EXPECT_EQ(position.sceneid(), 3);
    LuaManager::DestroyInstance();
}

TEST_F(SynCompTest, NothingIsSentWithoutAConnection) {
    SynComp::SetNetworkSource(nullptr);
    // With no source there is no connection to ask for, and the call must simply return.
    sync->SyncRun({1, 1, 1});
    net.Close();
    SynComp::SetNetworkSource([this] { return &net; });
    sync->SyncRun({1, 1, 1});  // down: lost without a word
    // The peer's first read has to meet the end of the stream. A frame from either call would give
    // it a byte instead and fail the check.
    EXPECT_TRUE(peer->SeesEndOfStream());
    EXPECT_EQ(Helper::tPackageSerialNumber, 0);
}

}  // namespace
