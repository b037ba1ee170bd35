// The frame loop itself: no allocation in a steady frame, and systems that change the system
// list while they run.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "support/TestWorld.hpp"

namespace {
// Allocations made on this thread while counting is on.
thread_local bool counting = false;
thread_local long allocations = 0;
}  // namespace

// Both halves are replaced so that a sanitizer sees matching pairs; GCC takes the free inside the
// replaced delete for a mismatch with the replaced new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) {
    if (counting) ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (counting) ++allocations;
    return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

using namespace eng;

namespace {

struct Beats : Behaviour {
    int updates = 0, lates = 0, fixeds = 0;

  protected:
    void Update() override { ++updates; }
    void LateUpdate() override { ++lates; }
    void FixedUpdate() override { ++fixeds; }
};
struct NoBeats : Behaviour {};

TEST(FrameStep, SteadyFrameAllocatesNothing) {
    test::TestWorld world(0.02);
    std::vector<Beats*> beats;
    for (int i = 0; i < 50; ++i) {
        GameObject* go = GameObject::Create("obj");
        beats.push_back(go->AddComponent<Beats>());
        go->AddComponent<NoBeats>();
    }
    // A system whose callable is too big for std::function's own small buffer.
    std::array<long, 8> big{};
    long runs = 0;
    const int token =
        Engine::Instance().AddSystem(FramePhase::AfterUpdate, [big, &runs] { runs += 1 + big[0]; });
    world.Step(3);  // Start, and the beats learn which types take part
    counting = true;
    allocations = 0;
    world.Step(10);
    counting = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(runs, 13);
    EXPECT_EQ(beats[0]->updates, 13);
    EXPECT_EQ(beats[0]->lates, 13);
    EXPECT_EQ(beats[0]->fixeds, 13);
    Engine::Instance().RemoveSystem(token);
}

TEST(FrameStep, SystemsChangeTheListWhileTheyRun) {
    test::TestWorld world(0.02);
    std::vector<std::string> calls;
    Engine& engine = Engine::Instance();
    int self = 0, later = 0;
    self = engine.AddSystem(FramePhase::AfterUpdate, [&] {
        calls.push_back("self");
        engine.RemoveSystem(self);  // its own callable must survive until it returns
        std::string big(64, 'x');   // touches the stack of the running callable
        later = engine.AddSystem(FramePhase::AfterUpdate, [&calls, big] { calls.push_back("later"); });
        for (int i = 0; i < 32; ++i) engine.AddSystem(FramePhase::FrameEnd, [] {});  // moves the list
    });
    const int other = engine.AddSystem(FramePhase::AfterUpdate, [&] { calls.push_back("other"); });
    world.Step(2);
    // Frame 1: self, other, then the system it added (same phase, added during it); frame 2 without self.
    const std::vector<std::string> expected{"self", "other", "later", "other", "later"};
    EXPECT_EQ(calls, expected);
    engine.RemoveSystem(other);
    engine.RemoveSystem(later);
    world.Step(1);
    EXPECT_EQ(calls.size(), expected.size());
}

}  // namespace
