/*
 * Tests the parts that the hero, monster and dummy components put on their objects, and the hero's
 * guide arrow. Adding the character component triggers the set-up, which supplies missing parts,
 * keeps those the template brought and writes shared settings to the agent. Switching an object
 * off and on stands for reuse from a pool and must not double anything. The hero also takes over
 * the audio listener from the logic object, so that object and the main camera are created before
 * any character.
 */
#include <gtest/gtest.h>

#include "NavigationFixture.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/render/Camera.hpp"
#include "src/core/TimerManagerComp.hpp"
#include "src/navigation/DummyComp.hpp"
#include "src/navigation/HeroComp.hpp"
#include "src/navigation/MonsterComp.hpp"
#include "src/network/SynComp.hpp"

namespace {

using eng::Vector3;

// The camera side is reached by type name; these stand in for it here.
class StandInCameraController : public eng::Behaviour {};
class StandInSphereShake : public eng::Behaviour {};

class CharacterSetupTest : public test::NavigationFixture {
  protected:
    CharacterSetupTest() {
        auto& registry = eng::TypeRegistry::Instance();
        if (!registry.Find("CameraController"))
            registry.Register<StandInCameraController>("CameraController");
        if (!registry.Find("ShakeCameraSphereComp"))
            registry.Register<StandInSphereShake>("ShakeCameraSphereComp");
        camera = eng::GameObject::Create("Main Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<eng::Camera>();
        logic = eng::GameObject::Create("logic");
        logic->AddComponent<eng::AudioListener>();
        Helper::mainLogicObj = logic;
    }

    template <class T>
    static std::size_t Count(const eng::GameObject* go) {
        return go->GetComponents<T>().size();
    }
    // Counts by type name, for components known only through the registry. Components queued for
    // destruction are skipped, because they stay on the object until they are really removed.
    static std::size_t Count(const eng::GameObject* go, std::string_view type) {
        std::size_t n = 0;
        for (const auto& c : go->Components())
            if (!c->IsDestroyQueued() && c->IsA(type)) ++n;
        return n;
    }
    // Speed is left out because it differs between characters. A failed assertion in here ends
    // only this helper, and the calling test goes on.
    static void ExpectSharedAgentSettings(const eng::NavMeshAgent* agent) {
        ASSERT_TRUE(agent);
        EXPECT_EQ(agent->radius, 0);
        EXPECT_FLOAT_EQ(agent->stoppingDistance, 0.1f);
        EXPECT_EQ(agent->acceleration, 300);
        EXPECT_EQ(agent->angularSpeed, 1200);
    }

    // The position is set before the component is added, so that the agent starts on the
    // navigation surface. The step lets the set-up finish before the caller looks at the parts.
    eng::GameObject* MakeHero() {
        eng::GameObject* hero = eng::GameObject::Create("hero");
        hero->SetTag("Hero");
        hero->transform()->SetPosition({3, 0, 10});
        hero->AddComponent<HeroComp>();
        world.Step();
        return hero;
    }

    eng::GameObject* camera = nullptr;
    eng::GameObject* logic = nullptr;
};

TEST_F(CharacterSetupTest, HeroSetUpAddsEachPartOnceAndRewritesOnlyTheAgent) {
    eng::GameObject* hero = MakeHero();

    auto* timers = hero->GetComponent<TimerManagerComp>();
    ASSERT_TRUE(timers);
    ASSERT_EQ(timers->timers_.count(eTimer_SynPosition), 1u);
    EXPECT_FLOAT_EQ(timers->timers_[eTimer_SynPosition].interval_, 0.75f);
    auto* sound = hero->GetComponent<eng::AudioSource>();
    ASSERT_TRUE(sound);
    EXPECT_FALSE(sound->playOnAwake);
    EXPECT_EQ(Count<eng::AudioListener>(hero), 1u);
    EXPECT_EQ(Count<eng::AudioListener>(logic), 0u) << "the hero hears the world instead";
    EXPECT_TRUE(hero->GetComponent<NavigationComp>());
    auto* agent = hero->GetComponent<eng::NavMeshAgent>();
    ExpectSharedAgentSettings(agent);
    EXPECT_FLOAT_EQ(agent->speed, 5.5f);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_TRUE(hero->GetComponent<AvartarStateManager>());
    EXPECT_EQ(Count(camera, "CameraController"), 1u);
    EXPECT_EQ(Count(hero, "ShakeCameraSphereComp"), 1u);
    EXPECT_TRUE(hero->GetComponent<SynComp>());

    // Reuse from the pool: enabled again.
    agent->speed = 1;
    agent->radius = 2;
    timers->timers_[eTimer_SynPosition].interval_ = 2;
    hero->SetActive(false);
    hero->SetActive(true);
    world.Step();
    EXPECT_EQ(Count<TimerManagerComp>(hero), 1u);
    EXPECT_FLOAT_EQ(timers->timers_[eTimer_SynPosition].interval_, 2) << "no second sync timer";
    EXPECT_EQ(Count<eng::AudioSource>(hero), 1u);
    EXPECT_EQ(Count<eng::AudioListener>(hero), 1u);
    EXPECT_EQ(Count<NavigationComp>(hero), 1u);
    EXPECT_EQ(Count<eng::NavMeshAgent>(hero), 1u);
    EXPECT_EQ(Count<AvartarStateManager>(hero), 1u);
    EXPECT_EQ(Count(camera, "CameraController"), 1u);
    EXPECT_EQ(Count(hero, "ShakeCameraSphereComp"), 1u);
    EXPECT_EQ(Count<SynComp>(hero), 1u);
    EXPECT_FLOAT_EQ(agent->speed, 5.5f);
    EXPECT_EQ(agent->radius, 0);
}

TEST_F(CharacterSetupTest, DestroyingTheHeroGivesTheListenerBack) {
    eng::GameObject* hero = MakeHero();
    world.Step();
    // The listener has to be gone from the logic object first, or its presence after the hero's
    // destruction would prove nothing.
    ASSERT_EQ(Count<eng::AudioListener>(logic), 0u);
    eng::GameObject::Destroy(hero);
    world.Step();
    EXPECT_EQ(Count<eng::AudioListener>(logic), 1u);
}

// One arrow case. A target object is used if there is one, otherwise the bare point; shown tells
// whether the arrow should be visible after a step.
struct ArrowCase {
    const char* name;
    bool withTarget;
    Vector3 aim;  // target object position, or targetPos
    bool shown;
};

class GuideArrowTest : public CharacterSetupTest, public ::testing::WithParamInterface<ArrowCase> {};

// Distance counts from the arrow at (0, 1, 0), not from the hero at (3, 0, 10): the target at (0,
// 1, 16) is only about 6.8 units from the hero, yet the arrow shows.
TEST_P(GuideArrowTest, ShowsOnlyBeyondFifteenUnits) {
    const ArrowCase& c = GetParam();
    eng::GameObject* hero = MakeHero();
    auto* guide = hero->GetComponent<HeroComp>();
    eng::GameObject* arrow = eng::GameObject::Create("arrow");
    arrow->transform()->SetPosition({0, 1, 0});
    guide->arrowObj = arrow;
    guide->arrowType = 1;
    if (c.withTarget) {
        eng::GameObject* target = eng::GameObject::Create("target");
        target->transform()->SetPosition(c.aim);
        guide->arrowTarget = target;
        // This point lies directly below the arrow and would hide it, so the case at 16 units
        // passes only if the target object is preferred.
        guide->targetPos = {0, 0, 0};  // the object wins
    } else {
        guide->targetPos = c.aim;
    }
    world.Step();
    EXPECT_EQ(arrow->activeSelf(), c.shown) << c.name;
    // The direction is compared only for a visible arrow. Towards an object it includes the height
    // difference from the arrow's y = 1, while towards a bare point it stays level. A dot product
    // above 0.9999 allows about 0.8 degrees of error.
    if (c.shown) {
        const Vector3 expected =
            eng::Math::Normalize(Vector3(c.aim.x, c.withTarget ? c.aim.y - 1 : 0, c.aim.z));
        EXPECT_GT(glm::dot(arrow->transform()->GetForward(), expected), 0.9999f) << c.name;
    }
}

// The cases sit one unit to either side of the limit of 15. For bare points the height does not
// count towards the distance, so 50 up still measures 16. The last point is 42.4 units away on the
// ground but stays hidden because of its height of 20000. The case name becomes part of the test
// name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GuideArrowTest,
                         ::testing::Values(ArrowCase{"target_at_14", true, {14, 1, 0}, false},
                                           ArrowCase{"target_at_16", true, {0, 1, 16}, true},
                                           ArrowCase{"point_at_16_any_height", false, {16, 50, 0}, true},
                                           ArrowCase{"point_at_14", false, {0, 0, 14}, false},
                                           ArrowCase{"no_point", false, {30, 20000, 30}, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(CharacterSetupTest, WithoutArrowTypeTheArrowIsLeftAlone) {
    eng::GameObject* hero = MakeHero();
    auto* guide = hero->GetComponent<HeroComp>();
    eng::GameObject* arrow = eng::GameObject::Create("arrow");
    guide->arrowObj = arrow;
    // This height hides the arrow once an arrow type is set, so an arrow that stays active shows
    // that it was not handled at all.
    guide->targetPos = {0, 20000, 0};
    world.Step();
    EXPECT_TRUE(arrow->activeSelf());
}

TEST_F(CharacterSetupTest, MonsterKeepsItsTemplateSpeed) {
    eng::GameObject* monster = eng::GameObject::Create("monster");
    monster->SetTag("Monster");
    monster->transform()->SetPosition({4, 0, 12});
    // The agent is added first, as a template would bring it, so its speed has to survive the
    // monster's set-up.
    monster->AddComponent<eng::NavMeshAgent>()->speed = 2.25f;
    ASSERT_TRUE(monster->AddComponent("MonsterComp"));
    // Toggled before the first step, so the set-up meets a repeated activation early on; the
    // counts below must still be one.
    monster->SetActive(false);
    monster->SetActive(true);
    world.Step();

    auto* agent = monster->GetComponent<eng::NavMeshAgent>();
    ExpectSharedAgentSettings(agent);
    EXPECT_FLOAT_EQ(agent->speed, 2.25f);
    ASSERT_EQ(Count<eng::AudioSource>(monster), 1u);
    EXPECT_FALSE(monster->GetComponent<eng::AudioSource>()->playOnAwake);
    EXPECT_EQ(Count<NavigationComp>(monster), 1u);
    EXPECT_EQ(Count<AvartarStateManager>(monster), 1u);
    // A monster gets neither the timers nor the sync component that the hero carries.
    EXPECT_EQ(Count<TimerManagerComp>(monster), 0u);
    EXPECT_EQ(Count<SynComp>(monster), 0u);
}

TEST_F(CharacterSetupTest, DummyRunsAtPlayerSpeedAndNeverPlaysOnActivation) {
    eng::GameObject* dummy = eng::GameObject::Create("dummy");
    dummy->SetTag("Dummy");
    dummy->transform()->SetPosition({4, 0, 12});
    dummy->AddComponent<eng::AudioSource>();  // the template's, playing on activation
    dummy->AddComponent<eng::NavMeshAgent>()->speed = 2.25f;
    dummy->AddComponent<DummyComp>();
    world.Step();

    auto* agent = dummy->GetComponent<eng::NavMeshAgent>();
    ExpectSharedAgentSettings(agent);
    // Unlike the monster, the dummy has its template speed of 2.25 replaced by the hero's 5.5.
    EXPECT_FLOAT_EQ(agent->speed, 5.5f);
    // The template's audio source is reused rather than joined by a second one, and its play on
    // activation is switched off.
    ASSERT_EQ(Count<eng::AudioSource>(dummy), 1u);
    EXPECT_FALSE(dummy->GetComponent<eng::AudioSource>()->playOnAwake);
    EXPECT_EQ(Count<NavigationComp>(dummy), 1u);
    EXPECT_EQ(Count<AvartarStateManager>(dummy), 1u);
}

}  // namespace
