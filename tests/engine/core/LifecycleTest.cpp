/*
 * Checks the order in which a behaviour's callbacks run, and when they are held back, by letting a
 * recording component write a line for each callback it gets. The lines of all recorders go into
 * one list, so order between objects shows as well as order within one. A test builds objects,
 * steps a world of known frame length and compares the list, clearing it between stages so that
 * the next comparison covers just the new calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/TypeRegistry.hpp"
#include "support/TestWorld.hpp"

using namespace eng;

namespace {

// Outlives a single test, so the fixture's SetUp has to empty it or lines from the previous test
// would be compared too.
std::vector<std::string> calls;

class Recorder : public Behaviour {
  public:
    // Awake and OnEnable run inside AddComponent on an active object, so a tag passed here shows
    // in them, while one assigned afterwards leaves those two lines under "r".
    explicit Recorder(std::string t = "r") : tag(std::move(t)) {}
    std::string tag;
    // A hook runs after its callback has been noted, so a hook that throws still leaves the line
    // behind.
    std::function<void(Recorder&)> onStart, onUpdate, onAwake;

  protected:
    void Awake() override {
        Note("Awake");
        if (onAwake) onAwake(*this);
    }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override {
        Note("Start");
        if (onStart) onStart(*this);
    }
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Note(const char* what) { calls.push_back(tag + "." + what); }
};

struct LifecycleTest : ::testing::Test {
    // At 0.02 s a frame holds exactly one fixed step, which is why the lists below show one
    // FixedUpdate per frame.
    test::TestWorld world{0.02};
    void SetUp() override { calls.clear(); }
};

TEST_F(LifecycleTest, FirstFramesRunInPlatformOrder) {
    GameObject* go = GameObject::Create("a");
    go->AddComponent<Recorder>();
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    calls.clear();
    world.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
    calls.clear();
    world.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"r.FixedUpdate", "r.Update", "r.LateUpdate"}));
}

// The child is itself active and waits only because of its parent. Deactivating the parent later
// sends OnDisable but leaves the component's own enabled flag true.
TEST_F(LifecycleTest, InactiveObjectWaitsForActivationBeforeAwake) {
    GameObject* parent = GameObject::Create("p");
    parent->SetActive(false);
    GameObject* child = GameObject::Create("c");
    child->transform()->SetParent(parent->transform());
    auto* r = child->AddComponent<Recorder>();
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    world.Step();
    EXPECT_TRUE(calls.empty());
    parent->SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    calls.clear();
    parent->SetActive(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"r.OnDisable"}));
    EXPECT_TRUE(r->GetEnabled());
}

TEST_F(LifecycleTest, DisabledBehaviourIsAwokenButNotStartedUntilEnabled) {
    GameObject* go = GameObject::Create("a");
    // Adding the component while the object is inactive leaves time to disable it before Awake; on
    // an active object OnEnable would already have run.
    go->SetActive(false);
    auto* r = go->AddComponent<Recorder>();
    r->SetEnabled(false);
    go->SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake"}));
    world.Step(2);
    EXPECT_EQ(calls.size(), 1u);
    r->SetEnabled(true);
    world.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.FixedUpdate",
                                               "r.Update", "r.LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    GameObject* go = GameObject::Create("a");
    auto* r = go->AddComponent<Recorder>();
    r->onUpdate = [](Recorder& self) {
        // Without this guard another component would be added on each later frame.
        if (self.gameObject()->GetComponents<Recorder>().size() == 1) {
            self.gameObject()->AddComponent<Recorder>("n");
        }
    };
    world.Step();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "n.Awake"), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "n.Update"), calls.end());
    calls.clear();
    world.Step();
    // The first recorder had its Start in the frame before, so the newcomer's Start opens this
    // frame, ahead of the updates.
    EXPECT_EQ(calls[0], "n.Start");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "n.Update"), calls.end());
}

TEST_F(LifecycleTest, DestroyIsDeferredToEndOfFrameAndHandlesTurnFalse) {
    GameObject* go = GameObject::Create("a");
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(go->transform());
    auto* r = go->AddComponent<Recorder>();
    auto* c = child->AddComponent<Recorder>();
    c->tag = "c";
    Ref<GameObject> handle = go;
    Ref<Recorder> childRef = c;
    world.Step();
    calls.clear();
    // Destroy is called in the middle of the frame, from the parent's Update, so the child's
    // LateUpdate in the same frame proves the delay.
    r->onUpdate = [](Recorder& self) { GameObject::Destroy(self.gameObject()); };
    world.Step();
    // Still alive through the frame, gone after it.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "c.LateUpdate"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "r.OnDestroy"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "c.OnDestroy"), calls.end());
    EXPECT_FALSE(handle);
    EXPECT_FALSE(childRef);
    // A handle whose object is gone tests false, yet still differs from one that was never given
    // an object.
    EXPECT_TRUE(childRef.WasSet());
    EXPECT_EQ(GameObject::Find("child"), nullptr);
    calls.clear();
    world.Step();
    EXPECT_TRUE(calls.empty());
}

TEST_F(LifecycleTest, ExceptionEndsOnlyThatStepForThatFrame) {
    GameObject* go = GameObject::Create("a");
    auto* bad = go->AddComponent<Recorder>();
    bad->tag = "bad";
    bad->onUpdate = [](Recorder&) { throw std::runtime_error("boom"); };
    go->AddComponent<Recorder>()->tag = "good";
    world.Step();
    world.Step();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "good.Update"), 2);
    // The throw ends Update alone: the same component still gets its LateUpdate, in both frames.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "bad.LateUpdate"), 2);
    EXPECT_TRUE(world.Logs().Contains(LogType::Exception, "boom"));
}

TEST_F(LifecycleTest, FixedStepsFollowGameTime) {
    test::TestWorld slow(0.05);  // 2.5 fixed steps a frame on average
    calls.clear();
    GameObject::Create("a")->AddComponent<Recorder>();
    calls.clear();
    slow.Step(4);  // 0.2 s of game time
    // With a fixed step of 0.02 s, 0.2 s of game time gives 0.2 / 0.02 = 10 steps, spread unevenly
    // over the four frames.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "r.FixedUpdate"), 10);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "r.Update"), 4);
}

TEST_F(LifecycleTest, ComponentDestroyLeavesObject) {
    GameObject* go = GameObject::Create("a");
    auto* r = go->AddComponent<Recorder>();
    world.Step();
    calls.clear();
    GameObject::Destroy(r);
    // OnDisable and the removal from lookups happen at once; OnDestroy waits for the end of the
    // next frame stepped.
    EXPECT_EQ(calls, (std::vector<std::string>{"r.OnDisable"}));
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    world.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"}));
    // The object was given nothing but the recorder, so the one component left is the one it was
    // created with.
    EXPECT_EQ(go->Components().size(), 1u);
}

TEST_F(LifecycleTest, SceneLoadKeepsOnlyMarkedRoots) {
    GameObject* kept = GameObject::Create("host");
    GameObject::DontDestroyOnLoad(kept);
    GameObject::Create("scenery");
    // The swap is complete when LoadScene returns: the lookups below succeed without a frame being
    // stepped.
    World::Instance().LoadScene(nlohmann::json::parse(R"({"name":"town","roots":[{"name":"tree"}]})"));
    EXPECT_NE(GameObject::Find("host"), nullptr);
    EXPECT_EQ(GameObject::Find("scenery"), nullptr);
    EXPECT_NE(GameObject::Find("tree"), nullptr);
    EXPECT_EQ(World::Instance().ActiveSceneName(), "town");
}

}  // namespace
