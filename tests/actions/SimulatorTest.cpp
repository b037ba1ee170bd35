/*
 * Checks how AnimationEventSimulator picks a model's event rows, fires them as time passes and
 * gives its maps back for reuse. The fixture fills a small table and builds a character with the
 * Animator on a child object. The tests then call Play and step the world, and EventEar records
 * the events that reach it, in order. A step is 0.05 s, so an event at 0.1 is heard on the second
 * step after Play.
 */
#include "ActionsTestSupport.hpp"

namespace actions_test {
namespace {

/// Hears the animation events by name, as "name@life".
class EventEar : public eng::Behaviour {
  public:
    std::vector<std::string> heard;
    std::function<void(const std::string&)> onEvent;
    void Hear(eng::AnimationEvent* e) {
        // An entry is the function name, plus a colon and the string parameter if there is one, as
        // in "B:first".
        heard.push_back(e->functionName + (e->stringParameter.empty() ? "" : ":" + e->stringParameter));
        // The callback runs inside the delivery, after the entry is stored, so it can call Play
        // while events are still being sent.
        if (onEvent) onEvent(e->functionName);
    }
};

class SimulatorTest : public ActionsTest {
  protected:
    void BuildTables() override {
        ActionsTest::BuildTables();
        // Drops any rows the base tables added, so the expected counts depend only on the rows
        // below.
        events.Clear();
        AddEvent(events, "Goblin", "pg1", "A", 0.0f);
        // Two rows share a name and a time; their parameters show whether table order is kept.
        AddEvent(events, "Goblin", "pg1", "B", 0.1f, "first");
        AddEvent(events, "Goblin", "pg1", "B", 0.1f, "second");
        AddEvent(events, "Goblin", "pg1", "C", 0.3f);
        AddEvent(events, "Goblin", "atk11", "A", 0.0f, "atk");
        AddEvent(events, "goblin", "run", "C", 0.05f);
        auto& registry = eng::TypeRegistry::Instance();
        // The registry is a single instance that outlives the fixture, so the type is registered
        // only once. Only the names listed here lead to Hear.
        if (!registry.Find("EventEar")) {
            auto& info = registry.Register<EventEar>("EventEar");
            for (const char* n : {"A", "B", "C"}) info.messages[n] = eng::MessageOf(&EventEar::Hear);
        }
    }
    // The Animator has to be in place before the step, because the simulator reads the controller
    // when it starts. Each call overwrites go and ear.
    AnimationEventSimulator* MakeGoblin(const char* controllerName = "goblin") {
        go = eng::GameObject::Create("goblin");
        auto* model = eng::GameObject::Create("model");
        model->transform()->SetParent(go->transform(), false);
        model->AddComponent<eng::Animator>()->SetController(Controller(controllerName));
        ear = go->AddComponent<EventEar>();
        auto* aes = go->AddComponent<AnimationEventSimulator>();
        world.Step();  // its start loads the model
        return aes;
    }
    eng::GameObject* go = nullptr;
    EventEar* ear = nullptr;
};

TEST_F(SimulatorTest, EventsFireOncePerPlayingInTableOrder) {
    AnimationEventSimulator* aes = MakeGoblin();
    EXPECT_EQ(aes->curModelName, "goblin");  // the table's "Goblin" and "goblin" both match
    ASSERT_TRUE(aes->events_);
    EXPECT_EQ(aes->events_->size(), 3u);
    aes->Play("pg1");
    world.Step();  // time 0 fires at the first step after Play
    EXPECT_EQ(ear->heard, (std::vector<std::string>{"A"}));
    world.Step();
    EXPECT_EQ(ear->heard, (std::vector<std::string>{"A", "B:first", "B:second"}));
    // C at 0.3 is due within these steps and makes the fourth entry; the clip does not fire its
    // list again.
    world.Step(10);
    EXPECT_EQ(ear->heard.size(), 4u);
    aes->Play("pg1");  // playing again rewinds
    world.Step(10);
    EXPECT_EQ(ear->heard.size(), 8u);
}

TEST_F(SimulatorTest, NamesEndingInADigitFallBackToTheirFirstStep) {
    AnimationEventSimulator* aes = MakeGoblin();
    aes->Play("pg3");
    EXPECT_EQ(aes->current_animation_, "pg1");
    // Both digits change: atk22 becomes atk11, not atk21.
    aes->Play("atk22");
    EXPECT_EQ(aes->current_animation_, "atk11");
    world.Step();
    EXPECT_EQ(ear->heard, (std::vector<std::string>{"A:atk"}));
    // No events and no digit: nothing runs, and the previous events stop.
    aes->Play("pg1");
    // No step separates the two Play calls, so even pg1's event at time 0 is never heard.
    aes->Play("stand");
    EXPECT_EQ(aes->current_animation_, "stand");
    world.Step(10);
    EXPECT_EQ(ear->heard.size(), 1u);
    aes->Play("skill9");  // neither skill9 nor skill1 has events
    EXPECT_EQ(aes->current_animation_, "skill1");
}

TEST_F(SimulatorTest, AReceiverStartingAnotherAnimationLetsTheListFinish) {
    AnimationEventSimulator* aes = MakeGoblin();
    ear->onEvent = [&](const std::string& name) {
        if (name == "A") aes->Play("run");
    };
    aes->Play("pg1");
    world.Step();
    EXPECT_EQ(ear->heard, (std::vector<std::string>{"A"}));
    world.Step();  // run's event at 0.05 counts from the next frame
    EXPECT_EQ(ear->heard, (std::vector<std::string>{"A", "C"}));
}

TEST_F(SimulatorTest, ModelsAreLoadedOnceAndTheirMapsRecycled) {
    AnimationEventSimulator* aes = MakeGoblin();
    AnimationEventMap* first = &*aes->events_;
    auto firstWrapper = (*aes->events_)["pg1"].front();
    aes->SetModel();  // the same controller: nothing happens
    EXPECT_EQ(&*aes->events_, first);
    aes->Reset();
    EXPECT_FALSE(aes->events_);
    EXPECT_EQ(aes->current_animation_, "idle");
    EXPECT_EQ(Premier::Instance().aniEventObjCache["goblin"].size(), 1u);
    // The next character of that model takes the cached maps.
    eng::GameObject* keep = go;
    AnimationEventSimulator* second = MakeGoblin();
    // The same wrapper object shows that the map was taken from the cache and not built again from
    // the table.
    EXPECT_EQ((*second->events_)["pg1"].front(), firstWrapper);
    EXPECT_TRUE(Premier::Instance().aniEventObjCache["goblin"].empty());
    (void)keep;
    // A model without rows gets an empty map; playing delivers nothing.
    AnimationEventSimulator* plain = MakeGoblin("statue");
    ASSERT_TRUE(plain->events_);
    EXPECT_TRUE(plain->events_->empty());
}

TEST_F(SimulatorTest, WithoutAControllerOnlyAScriptCallSpeaks) {
    test::LogCapture logs;
    go = eng::GameObject::Create("bare");
    auto* aes = go->AddComponent<AnimationEventSimulator>();
    world.Step();
    EXPECT_FALSE(logs.Contains("没有动画控制器"));
    aes->SetModel();
    EXPECT_TRUE(logs.Contains("没有动画控制器bare"));
    // Without the table nothing is looked at.
    Premier::Instance().animation_events_.Clear();
    Premier::Instance().IndexAnimationEvents();
    logs.Clear();
    aes->SetModel();
    EXPECT_FALSE(logs.Contains("没有动画控制器"));
}

TEST_F(SimulatorTest, AnEventNobodyHandlesIsReportedAndTheFrameGoesOn) {
    AnimationEventSimulator* aes = MakeGoblin();
    test::LogCapture logs;
    auto* list = &(*aes->events_)["pg1"];
    // No message is registered under this name, so the event at time 0 fails, while both B events
    // still arrive on the second step.
    list->front()->event_.functionName = "Nobody";
    aes->Play("pg1");
    world.Step(2);
    EXPECT_TRUE(logs.Contains(eng::LogType::Error, "SendMessage Nobody has no receiver"));
    EXPECT_EQ(ear->heard.size(), 2u);
}

}  // namespace
}  // namespace actions_test
