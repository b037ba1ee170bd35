// The hero's accepted run destinations reach the game server as CS_AI_RUN, through its sync
// component, over a real loopback connection.
#include <gtest/gtest.h>

#include "engine/nav/NavMeshAgent.hpp"
#include "engine/nav/NavTestSurface.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "network/AIMessage.pb.h"
#include "src/actions/AvartarStateManager.hpp"
#include "src/navigation/NavigationComp.hpp"
#include "src/navigation/NavigationComponentTypes.hpp"
#include "src/network/Frame.hpp"
#include "src/network/SynComp.hpp"
#include "tests/network/NetworkFixture.hpp"

namespace {

// The navigation mask, the helper fields, the active surface and the network source are static
// state shared by tests, so SetUp and TearDown both put them back.
class HeroRunSyncTest : public test::NetworkFixture {
  protected:
    void SetUp() override {
        RegisterNavigationComponentTypes();
        NavigationComp::m_navLayer = 0;
        Helper::ResetFields();
        test::ActivateTestSurface();
        terrain = eng::GameObject::Create("terrain");
        // Two triangles form a flat rectangle at height 0, from x -10 to 45 and z -10 to 30.
        terrain->AddComponent<eng::MeshCollider>()->SetMesh(
            {{-10, 0, -10}, {-10, 0, 30}, {45, 0, 30}, {45, 0, -10}}, {0, 1, 2, 0, 2, 3});
        Helper::tTerrainGeometry_ = terrain;
        ConnectToPeer();
        // The lambda captures this fixture and hands out its own connection, so TearDown has to
        // clear the source before the fixture goes away.
        SynComp::SetNetworkSource([this] { return &net; });
    }
    void TearDown() override {
        SynComp::SetNetworkSource(nullptr);
        Helper::ResetFields();
        NavigationComp::m_navLayer = 0;
        eng::NavMesh::Reset();
    }

    NavigationComp* MakeCharacter(const char* name, const char* tag, eng::Vector3 at) {
        auto* go = eng::GameObject::Create(name);
        go->SetTag(tag);
        go->transform()->SetPosition(at);
        go->AddComponent<eng::NavMeshAgent>()->stoppingDistance = 0.1f;
        auto* nav = go->AddComponent<NavigationComp>();
        go->AddComponent<AvartarStateManager>();
        go->AddComponent<SynComp>();
        world.Step();
        return nav;
    }

    // Failures are reported with EXPECT and an early return because ASSERT needs a function
    // returning void. A missing frame or packet therefore yields an empty message.
    AIMessage::CS_AI_RUN ReadRun() {
        AIMessage::CS_AI_RUN run;
        auto frame = peer->ReadFrame(Key());
        EXPECT_TRUE(frame);
        if (!frame) return run;
        // The parser takes the frame without its first two bytes.
        auto packet = network::ParseClientPacket(std::span(*frame).subspan(2));
        EXPECT_TRUE(packet);
        if (!packet) return run;
        EXPECT_EQ(packet->module, MSG_MODULEID_AI);
        EXPECT_EQ(packet->action, AIMessage::MSG_AI_RUN);
        EXPECT_TRUE(run.ParseFromArray(packet->body.data(), static_cast<int>(packet->body.size())));
        return run;
    }

    eng::GameObject* terrain = nullptr;
};

TEST_F(HeroRunSyncTest, OnlyTheHerosRequestsWithSyncAreSent) {
    NavigationComp* monster = MakeCharacter("monster", "Monster", {4, 0, 12});
    NavigationComp* hero = MakeCharacter("hero", "Hero", {3, 0, 10});

    // The monster's synchronised request and the hero's unsynchronised one come first on purpose.
    // If either were sent, ReadRun would return it and the check on x would see 5 or 6 instead of
    // 16.
    ASSERT_TRUE(monster->SetNavDestination({5, 0, 14}, true));
    ASSERT_TRUE(hero->SetNavDestination({6, 0, 11}, false));
    ASSERT_TRUE(hero->SetNavDestination({16, 0.5f, 17}, true));

    // The first message on the wire is the hero's synchronised request, snapped to the surface.
    AIMessage::CS_AI_RUN run = ReadRun();
    EXPECT_FLOAT_EQ(run.destx(), hero->destination_.x);
    EXPECT_FLOAT_EQ(run.desty(), hero->destination_.y);
    EXPECT_FLOAT_EQ(run.destz(), hero->destination_.z);
    // The request asked for height 0.5, so a y near 0 shows that the snapped point was sent and
    // not the raw one.
    EXPECT_NEAR(run.destx(), 16, 0.01);
    EXPECT_NEAR(run.desty(), 0, test::kHeightSlack);
}

}  // namespace
