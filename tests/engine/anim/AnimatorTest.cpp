/*
 * Checks how an animator plays the states of its controller: the passing of time, clip events,
 * cross-fades, parameters and error reports. SetUp parses one JSON controller and puts an EventLog
 * beside the Animator on the same object; tests then step a world of 0.1 s frames and read the log
 * or the state info. An event travels from the clip by its function name to the message registered
 * under that name, and so to EventLog::Hear. Expected values follow from the lengths, speeds and
 * event times in kController, so a change there shifts the numbers in the tests.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "support/TestWorld.hpp"

namespace {

using eng::Animator;
using eng::AnimatorController;

/// Records every animation event it hears, in order, as "function@time".
class EventLog : public eng::Behaviour {
  public:
    std::vector<std::string> heard;
    // Grows in step with `heard`, so one index fits both. These are pointers, not copies: they are
    // good only while the event records themselves exist.
    std::vector<eng::AnimationEvent*> records;
    // Runs inside the delivery of an event, after it was recorded, so a test can change the
    // animator's state between two events of one frame.
    std::function<void(const std::string&)> onEvent;
    void Hear(eng::AnimationEvent* e) {
        heard.push_back(e ? e->functionName : std::string("?"));
        records.push_back(e);
        if (onEvent && e) onEvent(e->functionName);
    }
};

// The registry outlives a single test while SetUp runs for each, hence the early return. A new
// event function in kController needs its name in this list to reach Hear.
void RegisterEventLog() {
    auto& registry = eng::TypeRegistry::Instance();
    if (registry.Find("AnimEventLog")) return;
    auto& info = registry.Register<EventLog>("AnimEventLog");
    for (const char* name : {"Hit", "End", "Loop", "First", "Second", "Start"})
        info.messages[name] = eng::MessageOf(&EventLog::Hear);
}

// The events of "pg1" are out of time order on purpose, and two share 0.25 s, so that sorting and
// ties can be tested. "Upper" names no default state.
const char* kController = R"({
  "name": "hero",
  "parameters": [{"name": "speed", "type": "float", "default": 0.5},
                 {"name": "grounded", "type": "bool", "default": true},
                 {"name": "combo", "type": "int"}, {"name": "jump", "type": "trigger"}],
  "layers": [{"name": "Base Layer", "defaultState": "stand", "states": [
      {"name": "stand", "length": 1.0, "loop": true, "events": [{"time": 0.5, "function": "Loop"}]},
      {"name": "pg1", "clip": "hero_pg1", "length": 0.6,
       "events": [{"time": 0.6, "function": "End"}, {"time": 0.25, "function": "Hit", "float": 1.5, "int": 7, "string": "s"},
                  {"time": 0.25, "function": "Second"}, {"time": 0.0, "function": "Start"}]},
      {"name": "pg2", "length": 0.5, "speed": 2, "events": [{"time": 0.5, "function": "End"}]}
  ]},
  {"name": "Upper", "states": [{"name": "wave", "length": 1.0}]}]
})";

class AnimatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::RegisterAnimationTypes();
        RegisterEventLog();
        std::string error;
        controller = AnimatorController::FromText("hero", kController, &error);
        ASSERT_TRUE(controller) << error;
        go = eng::GameObject::Create("hero");
        log = go->AddComponent<EventLog>();
        animator = go->AddComponent<Animator>();
        animator->SetController(controller);
    }
    // Named controllers are held statically, so one added by a test would otherwise still be there
    // for the next.
    void TearDown() override { AnimatorController::ClearNamed(); }

    // Declared first, so it exists before SetUp creates objects and is destroyed after the other
    // members.
    test::TestWorld world{0.1};
    std::shared_ptr<AnimatorController> controller;
    eng::GameObject* go = nullptr;
    EventLog* log = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, ControllerErrorsAreReported) {
    struct Case {
        const char* json;
        const char* expect;
    } cases[] = {
        {R"({"layers": []})", "at least one layer"},
        {R"({"layers": [{"states": [{"name": "a"}, {"name": "a"}]}]})", "twice"},
        {R"({"layers": [{"defaultState": "x", "states": [{"name": "a"}]}]})", "default state x"},
        {R"({"layers": [{"states": [{"name": "a", "events": [{"time": 1}]}]}]})", "function"},
        {R"({"parameters": [{"name": "p", "type": "vector"}], "layers": [{"states": []}]})", "unknown type"},
        {"not json", "x.controller: line 1, column 2: syntax error"},
        // Unknown keys name the file, the key and the nearest known key.
        {R"({"layer": []})", R"(x.controller: unknown key "layer" (did you mean "layers"?))"},
        {R"({"parameters": [{"name": "p", "typ": "int"}], "layers": [{"states": []}]})",
         R"(unknown key "typ" in a parameter (did you mean "type"?))"},
        {R"({"layers": [{"default": "a", "states": []}]})", R"(unknown key "default" in a layer)"},
        {R"({"layers": [{"states": [{"name": "a", "lenght": 2}]}]})", R"(did you mean "length"?)"},
        {R"({"layers": [{"states": [{"name": "a", "events": [{"time": 1, "fuction": "f"}]}]}]})",
         R"(unknown key "fuction" in an event of state a (did you mean "function"?))"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a message left from an earlier one cannot satisfy the search.
        std::string error;
        EXPECT_FALSE(AnimatorController::FromText("x", c.json, &error)) << c.json;
        EXPECT_NE(error.find(c.expect), std::string::npos) << c.json << " -> " << error;
    }
}

TEST_F(AnimatorTest, StartsInTheDefaultStateAndReportsStateInfo) {
    auto info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(info.shortName, "stand");
    EXPECT_TRUE(info.IsName("stand"));
    // A state answers to its short name and to the name with its layer in front.
    EXPECT_TRUE(info.IsName("Base Layer.stand"));
    EXPECT_TRUE(info.loop);
    EXPECT_EQ(animator->layerCount(), 2);
    EXPECT_TRUE(animator->HasState(0, "pg1"));
    EXPECT_FALSE(animator->HasState(1, "pg1"));
    EXPECT_TRUE(animator->HasState(0, Animator::StringToHash("pg2")));
    animator->Play("pg1", 0, 0);
    world.Step(3);  // 0.3 s of a 0.6 s clip
    info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(info.shortName, "pg1");
    EXPECT_NEAR(info.normalizedTime, 0.5, 1e-4);
    EXPECT_FLOAT_EQ(info.length, 0.6f);
    EXPECT_FALSE(info.loop);
}

TEST_F(AnimatorTest, ClipEventsFireOnceInTimeOrderWithTheirRecord) {
    animator->Play("pg1", 0, 0);
    world.Step(1);  // [0, 0.1]: the event at 0 is due on the first step
    EXPECT_EQ(log->heard, (std::vector<std::string>{"Start"}));
    world.Step(2);  // (0.1, 0.3]: two events at 0.25, in file order
    EXPECT_EQ(log->heard, (std::vector<std::string>{"Start", "Hit", "Second"}));
    ASSERT_EQ(log->records.size(), 3u);
    // Index 1 is "Hit", the event that carries parameters in the JSON.
    EXPECT_FLOAT_EQ(log->records[1]->floatParameter, 1.5f);
    EXPECT_EQ(log->records[1]->intParameter, 7);
    EXPECT_EQ(log->records[1]->stringParameter, "s");
    world.Step(10);  // the end at exactly the clip length fires once, then the clip holds
    EXPECT_EQ(log->heard.back(), "End");
    EXPECT_EQ(std::count(log->heard.begin(), log->heard.end(), "End"), 1);
}

TEST_F(AnimatorTest, LoopingStatesFireEveryLoopAndSpeedsMultiply) {
    world.Step(26);  // 2.6 s of stand: events at 0.5, 1.5, 2.5
    EXPECT_EQ(std::count(log->heard.begin(), log->heard.end(), "Loop"), 3);
    // Drops the three "Loop" entries, so that the checks below see the events of "pg2" alone.
    log->heard.clear();
    animator->speed = 0.5f;
    animator->Play("pg2", 0, 0);  // state speed 2 x animator 0.5: the 0.5 s clip takes 0.5 s
    world.Step(4);
    EXPECT_TRUE(log->heard.empty());
    world.Step(2);
    EXPECT_EQ(log->heard, (std::vector<std::string>{"End"}));
}

TEST_F(AnimatorTest, AReceiverThatStartsAnotherStateStopsTheRestOfTheEvents) {
    // "Hit" and "Second" fall due in the same step, the third, so this Play happens while "Second"
    // is still waiting.
    log->onEvent = [&](const std::string& name) {
        if (name == "Hit") animator->Play("pg2", 0, 0);
    };
    animator->Play("pg1", 0, 0);
    world.Step(3);
    // "Second" shares the time of "Hit" but belongs to the state that was left.
    EXPECT_EQ(log->heard, (std::vector<std::string>{"Start", "Hit"}));
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).shortName, "pg2");
}

TEST_F(AnimatorTest, PlayRulesForLayersTimesAndUnknownStates) {
    test::LogCapture logs;
    animator->Play("wave");  // layer -1: the first layer that has it
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).shortName, "wave");
    // The time is a fraction of the clip, not seconds: 0.5 starts "pg1" at 0.3 s of its 0.6 s.
    animator->Play("pg1", 0, 0.5f);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5, 1e-5);
    // Adds 0.1 / 0.6, about 0.17, to reach 0.67; a Play that restarted the state would fall back
    // below the 0.6 checked next.
    world.Step(1);
    animator->Play("pg1");  // keeps the time of a state already playing
    EXPECT_GT(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.6f);
    // An unknown state gives a warning and leaves the playing state as it is.
    animator->Play("nope", 0, 0);
    EXPECT_TRUE(logs.Contains(eng::LogType::Warning, "State could not be found"));
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).shortName, "pg1");
}

TEST_F(AnimatorTest, CrossFadeBlendsThenSwitches) {
    animator->Play("pg1", 0, 0);
    // The fade length is a fraction of the state being left: 0.5 * 0.6 s = 0.3 s, so it is over
    // after the four frames (0.4 s) below. Until then "pg1" stays current and "pg2" is reported as
    // next.
    animator->CrossFade("pg2", 0.5f, 0);  // half of pg1's 0.6 s
    EXPECT_TRUE(animator->IsInTransition(0));
    EXPECT_EQ(animator->GetNextAnimatorStateInfo(0).shortName, "pg2");
    world.Step(4);
    EXPECT_FALSE(animator->IsInTransition(0));
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).shortName, "pg2");
}

TEST_F(AnimatorTest, ParametersKeepTheirTypes) {
    test::LogCapture logs;
    EXPECT_FLOAT_EQ(animator->GetFloat("speed"), 0.5f);
    EXPECT_TRUE(animator->GetBool("grounded"));
    animator->SetInteger("combo", 3);
    EXPECT_EQ(animator->GetInteger("combo"), 3);
    // A trigger is read through GetBool and stays set until it is reset; no state uses it here.
    animator->SetTrigger("jump");
    EXPECT_TRUE(animator->GetBool("jump"));
    animator->ResetTrigger("jump");
    EXPECT_FALSE(animator->GetBool("jump"));
    // "combo" is an int, so the call is refused with the same message as a missing name. That
    // makes two messages in all, and "combo" keeps its 3.
    animator->SetFloat("combo", 1.f);  // wrong type
    animator->SetBool("missing", true);
    EXPECT_EQ(logs.Count("does not exist"), 2);
    EXPECT_EQ(animator->GetInteger("combo"), 3);
}

TEST_F(AnimatorTest, DisabledAnimatorsDoNotAdvance) {
    animator->SetEnabled(false);
    // One second would pass the "Loop" event at 0.5 s if time ran. The 0.6 s after enabling give
    // exactly one, so the missed second is not made up for either.
    world.Step(10);
    EXPECT_TRUE(log->heard.empty());
    animator->SetEnabled(true);
    world.Step(6);
    EXPECT_EQ(log->heard, (std::vector<std::string>{"Loop"}));
}

TEST_F(AnimatorTest, TemplatesNameOrEmbedTheirController) {
    // The first template refers to its controller by name, so it has to be registered before
    // Instantiate. The second carries its own and needs no registration.
    AnimatorController::AddNamed(controller);
    auto named = eng::Prefab::Instantiate(nlohmann::json::parse(
        R"({"name": "a", "components": [{"type": "Animator", "controller": "hero", "speed": 2}]})"));
    auto* a = named->GetComponent<Animator>();
    ASSERT_TRUE(a && a->GetController());
    EXPECT_EQ(a->GetController()->GetName(), "hero");
    EXPECT_FLOAT_EQ(a->speed, 2.f);
    auto inlined = eng::Prefab::Instantiate(nlohmann::json::parse(
        R"({"name": "b", "components": [{"type": "Animator", "controller":
             {"name": "tiny", "layers": [{"states": [{"name": "idle"}]}]}}]})"));
    ASSERT_TRUE(inlined->GetComponent<Animator>()->GetController());
    EXPECT_TRUE(inlined->GetComponent<Animator>()->HasState(0, "idle"));
}

}  // namespace
