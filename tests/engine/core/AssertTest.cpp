// The invariants checked in the dev build: the frame loop and the world belong to the main
// thread, and a handle is used only while its object lives. Each breach ends the process with a
// message that names it; the same calls on the main thread, or on a live handle, go through.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Assert.hpp"
#include "engine/core/MainThread.hpp"
#include "support/TestWorld.hpp"

namespace {

#if defined(VOR_ASSERTIONS) && VOR_ASSERTIONS
constexpr bool kAssertionsOn = true;
#else
constexpr bool kAssertionsOn = false;
#endif

template <class F>
void OnAnotherThread(F f) {
    std::thread(f).join();
}

class AssertTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!kAssertionsOn) GTEST_SKIP() << "assertions are off in this build";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(AssertTest, TheFrameLoopAndTheWorldBelongToTheMainThread) {
    test::TestWorld world;
    world.Step();
    eng::GameObject* go = eng::GameObject::Create("made on the main thread");
    EXPECT_TRUE(go);
    EXPECT_DEATH(OnAnotherThread([] { eng::Engine::Instance().Step(); }),
                 "Engine::Step runs on the main thread only");
    EXPECT_DEATH(OnAnotherThread([] { eng::GameObject::Create("from a worker"); }),
                 "creating a scene object runs on the main thread only");
    EXPECT_DEATH(OnAnotherThread([go] { eng::World::Instance().Destroy(go); }),
                 "Destroy runs on the main thread only");
    EXPECT_DEATH(OnAnotherThread([] { eng::MainThread::RunPending(); }),
                 "the main-thread queue's consumer runs on the main thread only");
    // Posting from another thread is what the queue is for.
    bool ran = false;
    OnAnotherThread([&] { eng::MainThread::Post([&] { ran = true; }); });
    world.Step();
    EXPECT_TRUE(ran);
}

TEST_F(AssertTest, AHandleIsUsedOnlyWhileItsObjectLives) {
    test::TestWorld world;
    eng::Ref<eng::GameObject> ref = eng::GameObject::Create("short-lived");
    EXPECT_EQ(ref->GetName(), "short-lived");
    eng::World::Instance().DestroyImmediate(ref.Get());
    EXPECT_FALSE(ref);  // asking is always fine
    EXPECT_DEATH((void)ref->GetName(), "a destroyed or unset object used through eng::Ref");
    EXPECT_DEATH((void)eng::Ref<eng::GameObject>()->GetName(),
                 "a destroyed or unset object used through eng::Ref");
}

}  // namespace
